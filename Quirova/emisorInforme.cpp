// Quirova.emisorInforme: writes the official energy-performance certificate
// of a building as an XML file through the host's XML document.
//
// This file defines the module: the host services it binds at import, its
// constants, and the registration of each area's functions.  The driver and
// the section builders live in src/emisorInforme/, one file per area of the
// certificate (comun.h says how to add one).
//
// Host names are bound as module attributes at import and read from the
// module at call time, like a Python module's globals, so a host may replace
// one.  The driver finds the builders the same way; a section whose builder
// is not in the module fails under its guard.
#include "pyutil/binding.h"

#include "emisorInforme/comun.h"
#include "pyutil/module.h"

namespace nb = nanobind;
namespace qp = quirova::py;
namespace emisor = quirova::emisor;

namespace {

// Host element type -> what it touches -> the certificate's element type.
nb::dict dicc_tipo_cerramiento() {
  auto fila = [](std::initializer_list<std::pair<const char*, const char*>> pares) {
    nb::dict d;
    for (const auto& [contacto, tipo] : pares) d[contacto] = nb::str(tipo);
    return d;
  };
  nb::dict t;
  t["Fachada"] = fila({{"aire", "Fachada"}, {"edificio", "Adiabatico"}, {"terreno", "Fachada"}});
  t["Cubierta"] = fila({{"aire", "Cubierta"}, {"terreno", "Cubierta"}});
  t["Suelo"] = fila({{"aire", "Suelo"}, {"terreno", "Suelo"}});
  t["Partición Interior"] = fila({{"vertical", "ParticionInteriorVertical"},
                                  {"horizontal inferior", "ParticionInteriorHorizontal"},
                                  {"horizontal superior", "ParticionInteriorHorizontal"}});
  return t;
}

constexpr const char kDocModulo[] = R"(Writer of the official energy-performance certificate (XML).

emisorInforme(...) fills the host's XML document section by section,
saves it next to the project file and returns it; the Spanish messages
of the sections that failed are in its logErrores list.

valorVacio: the empty-value sentinel 99999999.99 (float).
programaVersion: the host's program name and version (Calculos.listados,
cp1252 bytes), written decoded as the certificate's Procedimiento.
DirectorioDoc: the host's documents folder (fallback output folder).
diccTipoCerramiento: host element type -> contact -> certificate type.)";

}  // namespace

QUIROVA_MODULE(emisorInforme, m) {
  emisor::inicia_globales(m);
  m.doc() = kDocModulo;

  // Host services, bound by name now (a missing one fails the import) and
  // read from the module at call time.
  m.attr("listadosWeb") = qp::from_import("Calculos", "listadosWeb");
  m.attr("coeficienteDePasoEnergiaPrimaria") =
      qp::from_import("Calculos.funcionesCalculo", "coeficienteDePasoEnergiaPrimaria");
  m.attr("coeficienteDePasoEmisiones") =
      qp::from_import("Calculos.funcionesCalculo", "coeficienteDePasoEmisiones");
  m.attr("programaVersion") = qp::from_import("Calculos.listados", "programaVersion");
  m.attr("Localizacion") = qp::from_import("Calculos.listados", "Localizacion");
  m.attr("getFechaActualConFormatoAdecuado") =
      qp::from_import("Calculos.coeficientesZona", "getFechaActualConFormatoAdecuado");
  m.attr("datosEdificioGlobales") = qp::from_import("datosEdificio", "datosEdificioGlobales");
  m.attr("datosEdificioResultados") = qp::from_import("datosEdificio", "datosEdificioResultados");
  m.attr("BuscaDirectorios") = qp::from_import("directorios", "BuscaDirectorios");
  m.attr("ArchivoXML") = qp::from_import("moduloXML.archivoXML", "ArchivoXML");
  m.attr("funcionesXML") = qp::from_import("moduloXML", "funcionesXML");
  for (const char* name : {"calculoVolumenEspacioHabitable", "calculoPorcentajeCubiertoInstalacion",
                           "calculoCompacidad", "calculoSuperficieAcristalada",
                           "calculoDemandaConjunta", "getValorVariable"})
    m.attr(name) = qp::from_import("moduloXML.funcionesXML", name);

  // Constants.
  m.attr("valorVacio") = emisor::valor_vacio();
  m.attr("DirectorioDoc") = qp::attr(qp::call(m.attr("BuscaDirectorios")), "DirectorioDoc");
  m.attr("diccTipoCerramiento") = dicc_tipo_cerramiento();

  // The functions, area by area in certificate order.
  emisor::registra_driver(m);
  emisor::registra_administrativo(m);
  emisor::registra_geometria(m);
  emisor::registra_envolvente(m);
  emisor::registra_instalaciones(m);
  emisor::registra_iluminacion(m);
  emisor::registra_contribuciones(m);
  emisor::registra_resultados(m);
  emisor::registra_calificacion(m);
  emisor::registra_medidas(m);
}
