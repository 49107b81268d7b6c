#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "clima/archivo_met.h"

namespace cl = quirova::clima;

namespace {

constexpr int kDiasMes[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The hourly lines of a valid file, as the reference files write them.
std::vector<std::string> lineas_validas() {
  std::vector<std::string> l = {"zonaPrueba.met", "40.683331 -4.133333 667.000000 15.000000"};
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= kDiasMes[m - 1]; ++d)
      for (int h = 1; h <= 24; ++h) {
        const bool dia = h >= 8 && h <= 17;
        l.push_back("  " + std::to_string(m) + "\t  " + std::to_string(d) + "\t  " +
                    std::to_string(h) + "\t  10.0\t  -2.9\t  " + (dia ? "300" : "0") + "\t  " +
                    (dia ? "100" : "0") + "\t0.00572\t    75\t   1.1\t   218\t" +
                    (dia ? " -20.4" : "   0.0") + "\t" + (dia ? "  45.0" : "  90.0"));
      }
  return l;
}

std::string une(const std::vector<std::string>& l, const char* fin = "\r\n") {
  std::string r;
  for (const auto& s : l) r += s + fin;
  return r;
}

std::string mensaje_de_error(const std::string& contenido) {
  try {
    cl::lee_met(contenido, "prueba.met");
  } catch (const cl::FormatoClimaInvalido& e) {
    return e.what();
  }
  return "(no error)";
}

std::filesystem::path carpeta_climas() {
  const char* s = std::getenv("QUIROVA_SHARED");
  const std::filesystem::path shared = s ? s : QUIROVA_SOURCE_DIR "/../shared";
  return shared / "climate" / "cte2019";
}

}  // namespace

TEST(ArchivoMet, ReadsAValidFileWithEitherLineEnd) {
  for (const char* fin : {"\r\n", "\n"}) {
    const auto a = cl::lee_met(une(lineas_validas(), fin) + fin, "prueba.met");
    EXPECT_EQ(a.nombre, "zonaPrueba.met");
    EXPECT_DOUBLE_EQ(a.latitud, 40.683331);
    EXPECT_DOUBLE_EQ(a.longitud, -4.133333);
    EXPECT_DOUBLE_EQ(a.altitud, 667.0);
    EXPECT_DOUBLE_EQ(a.longitud_referencia, 15.0);
    ASSERT_EQ(a.horas.size(), 8760u);
    const auto& h = a.horas[7];  // 1 January, hour 8
    EXPECT_EQ(h.mes, 1);
    EXPECT_EQ(h.hora, 8);
    EXPECT_EQ(h.directa_horizontal, 300.0);
    EXPECT_EQ(h.difusa_horizontal, 100.0);
    EXPECT_EQ(h.humedad_especifica, 0.00572);
    EXPECT_EQ(h.acimut_solar, -20.4);
    EXPECT_EQ(h.cenit_solar, 45.0);
    EXPECT_EQ(a.horas.back().mes, 12);
    EXPECT_EQ(a.horas.back().dia, 31);
    EXPECT_EQ(a.horas.back().hora, 24);

    const auto r = cl::horas_radiacion(a);
    ASSERT_EQ(r.size(), 8760u);
    EXPECT_EQ(r[7].directa_horizontal, 300.0);
    EXPECT_EQ(r[7].cenit, 45.0);
  }
}

TEST(ArchivoMet, RefusesFilesThatDoNotFollowTheLayout) {
  struct Caso {
    const char* que;
    std::vector<std::string> (*cambia)(std::vector<std::string>);
    const char* mensaje;
  };
  const Caso casos[] = {
      {"short line", [](auto l) { l[6] = l[6].substr(0, l[6].rfind('\t')); return l; },
       "prueba.met: line 7: expected 13 fields, found 12"},
      {"extra field", [](auto l) { l[6] += "\t1"; return l; },
       "line 7: expected 13 fields, found 14"},
      {"malformed number", [](auto l) { l[9].replace(l[9].find("10.0"), 4, "1O.0"); return l; },
       "line 10: dry-bulb temperature is not a number: '1O.0'"},
      {"not finite", [](auto l) { l[9].replace(l[9].find("10.0"), 4, "nan"); return l; },
       "line 10: dry-bulb temperature is not a number: 'nan'"},
      {"hour not whole", [](auto l) { l[2].replace(l[2].find("  1\t  10.0"), 3, "1.0"); return l; },
       "line 3: hour is not a whole number: '1.0'"},
      {"missing hour", [](auto l) { l.erase(l.begin() + 30); return l; },
       "line 31: expected month 1 day 2 hour 5, found month 1 day 2 hour 6"},
      {"repeated hour", [](auto l) { l.insert(l.begin() + 30, l[30]); l.pop_back(); return l; },
       "line 32: expected month 1 day 2 hour 6, found month 1 day 2 hour 5"},
      {"short year", [](auto l) { l.pop_back(); return l; },
       "prueba.met: 8759 hourly lines, expected 8760 (the file ends before month 12 day 31 hour 24)"},
      {"long year", [](auto l) { l.push_back(l.back()); return l; },
       "line 8763: more than 8760 hourly lines"},
      {"negative irradiance", [](auto l) { l[10].replace(l[10].find("\t  300\t"), 7, "\t  -3\t"); return l; },
       "line 11: negative irradiance"},
      {"zenith", [](auto l) { l[10].replace(l[10].rfind("45.0"), 4, "190"); return l; },
       "line 11: solar zenith out of 0..180"},
      {"location", [](auto l) { l[1] = "40.68 -4.13 667"; return l; },
       "line 2: expected latitude, longitude, altitude and reference longitude, found 3 fields"},
      {"latitude", [](auto l) { l[1] = "95 -4.13 667 15"; return l; },
       "line 2: latitude out of -90..90"},
      {"no location", [](auto l) { l.resize(1); return l; },
       "prueba.met: the location line (line 2) is missing"},
  };
  for (const auto& c : casos) {
    const std::string m = mensaje_de_error(une(c.cambia(lineas_validas())));
    EXPECT_NE(m.find(c.mensaje), std::string::npos) << c.que << ": " << m;
  }
  EXPECT_EQ(mensaje_de_error(""), "prueba.met: empty file");
}

TEST(ArchivoMet, ReadingFailuresCarryTheSystemError) {
  const auto tmp = std::filesystem::temp_directory_path();
  const std::string falta = (tmp / "quirova-no-existe.met").string();
  try {
    cl::lee_archivo_met(falta);
    FAIL() << "no error for a missing file";
  } catch (const cl::ErrorLecturaClima& e) {
    EXPECT_EQ(e.codigo(), ENOENT);
    EXPECT_EQ(e.ruta(), falta);
    EXPECT_NE(std::string(e.what()).find(falta), std::string::npos);
  }
  try {
    cl::lee_archivo_met(tmp.string());
    FAIL() << "no error for a folder";
  } catch (const cl::ErrorLecturaClima& e) {
    EXPECT_EQ(e.codigo(), EISDIR);
  }
}

TEST(ArchivoMet, ReadsAReferenceFile) {
  const auto ruta = carpeta_climas() / "zonaD3.met";
  if (!std::filesystem::exists(ruta)) GTEST_SKIP() << "no reference climate files at " << ruta;
  const auto a = cl::lee_archivo_met(ruta.string());
  EXPECT_EQ(a.nombre, "zonaD3.met");
  EXPECT_DOUBLE_EQ(a.latitud, 40.683331);
  EXPECT_DOUBLE_EQ(a.longitud_referencia, 15.0);
  ASSERT_EQ(a.horas.size(), 8760u);
  // 15 July: hours 12 and 13 lie symmetric about solar noon.
  const auto& h12 = a.horas[(195 * 24) + 11];
  const auto& h13 = a.horas[(195 * 24) + 12];
  EXPECT_EQ(h12.mes, 7);
  EXPECT_EQ(h12.dia, 15);
  EXPECT_EQ(h12.cenit_solar, h13.cenit_solar);
  EXPECT_EQ(h12.acimut_solar, -h13.acimut_solar);
}
