// Quirova.rutasFijas: the add-on's folders inside the host's plug-in
// directory and the developer-mode flag, fixed at import.
#include "pyutil/binding.h"

#include "pyutil/host.h"
#include "pyutil/module.h"

namespace nb = nanobind;
namespace qp = quirova::py;

namespace {

constexpr const char kDocModulo[] = R"(Folders of the add-on, fixed at import.

modoDesarrollador: the host's built-in flag of that name, or False.
nombreCarpetaPlugins: "Plugins", or "Plugins_Quirovas" in developer mode.
Directorio: the host's base folder (its directory finder).
DirectorioImagenes: Directorio/nombreCarpetaPlugins/Quirova/imagenes.)";

}  // namespace

QUIROVA_MODULE(rutasFijas, m) {
  m.doc() = kDocModulo;

  nb::object modo = qp::builtin_or("modoDesarrollador", Py_False);
  m.attr("modoDesarrollador") = modo;

  // Equality, not identity: a flag of 0 counts as false.
  const bool normal = qp::equal(modo, Py_False);
  // Plain text (byte text on CPython 2), so the joined folder keeps the
  // kind of the host's Directorio.
  nb::object carpeta = normal ? qp::text("Plugins") : qp::text("Plugins_Quirovas");
  m.attr("nombreCarpetaPlugins") = carpeta;

  nb::object finder = qp::call(qp::attr(qp::import_module("directorios"), "BuscaDirectorios"));
  nb::object directorio = qp::attr(finder, "Directorio");
  m.attr("Directorio") = directorio;
  m.attr("DirectorioImagenes") =
      qp::path_join({directorio, carpeta, qp::text("Quirova"), qp::text("imagenes")});
}
