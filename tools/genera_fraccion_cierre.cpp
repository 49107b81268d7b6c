// genera_fraccion_cierre: writes the blinds-down time fraction table of the
// module fraccionCierre (data/fraccionCierre.txt), computed from the
// building code's hourly reference climate files.
//
//   genera_fraccion_cierre CARPETA_CLIMAS [SALIDA]
//
// CARPETA_CLIMAS holds zonaA3.met ... zonaE1c.met and zonaAlfa1c.met ...
// zonaAlfa4c.met.  The table goes to SALIDA, or to standard output.  Exit
// status 0 on success, 1 for a file that cannot be read or used, 2 for a
// wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "clima/tabla_fraccion_cierre.h"

namespace {

int uso(std::FILE* f) {
  std::fprintf(f,
               "usage: genera_fraccion_cierre CARPETA_CLIMAS [SALIDA]\n"
               "  Computes the blinds-down time fraction table (846 rows) from the\n"
               "  reference climate files zona*.met in CARPETA_CLIMAS and writes it to\n"
               "  SALIDA, or to standard output.\n");
  return f == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))
    return uso(stdout);
  if (argc < 2 || argc > 3) return uso(stderr);
  std::string tabla;
  try {
    tabla = quirova::clima::genera_tabla_fraccion_cierre(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "genera_fraccion_cierre: %s\n", e.what());
    return 1;
  }
  std::FILE* f = argc == 3 ? std::fopen(argv[2], "wb") : stdout;
  if (!f) {
    std::fprintf(stderr, "genera_fraccion_cierre: %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  const bool escrito = std::fwrite(tabla.data(), 1, tabla.size(), f) == tabla.size();
  const bool cerrado = (f == stdout ? std::fflush(f) : std::fclose(f)) == 0;
  if (!escrito || !cerrado) {
    std::fprintf(stderr, "genera_fraccion_cierre: %s: write failed\n",
                 argc == 3 ? argv[2] : "standard output");
    return 1;
  }
  return 0;
}
