// Energy contributions: what the renewable and heat-recovery systems save
// (the building recomputed without them on a private copy) and one thermal
// and one electrical element per system.
#include "emisorInforme/comun.h"
#include "emisorInforme/arithmetic.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

// v > 0.0
bool positivo(nb::handle v) { return greater_than(v, nb::float_(0.0)); }

constexpr const char kDocGetContribucionesEnergeticas[] = R"(Writes the renewable energy and heat recovery of the building.  When
listadoContribuciones.listado is not empty, what its systems save:
a copy.deepcopy of objEdificio loses its systems
(datosIniciales.sistemasContribuciones = [], contribuciones =
getListadoContribuciones()), is reloaded with
recargarBD(datosIniciales=...) unless programa == 'Residencial' and
recomputed with the host's datosEdificioGlobales and
datosEdificioResultados; then
    reduction = value of the copy - value of objEdificio
for datosResultados.enPrimNoRenMostrar (kWh/m2 year) and
emisionesMostrar (kg CO2/m2 year).  objEdificio is never modified.
Each system's values are read with getValorVariable(variable=...);
numbers are '%0.2f' texts.

Document calls: xml.EnergiaRenovable
(ReduccionGlobalEnergiaPrimariaNoRenovable, ReduccionGlobalEmisionesCO2)
when there are systems; per system, xml.EnergiaRenovableTermica (Nombre,
ConsumoFinalCalefaccion = porcCal, ConsumoFinalRefrigeracion = porcRef,
ConsumoFinalACS = DemandaACS = porcACS, percent) when porcACS, porcCal
or porcRef is > 0, and xml.EnergiaRenovableElectrica (Nombre,
EnergiaGeneradaAutoconsumida = electricidadGen, kWh/year) when
calorRecupACS, calorRecupCal, calorRecupRef, electricidadGen or
enConsum is > 0.

Arguments:
  xml                    the host XML document
  listadoContribuciones  the host's contribution list (default None)
  objEdificio            the host building object (default None)
Returns: None.
Raises: the errors of the copy, of the host's recalculation and of
getValorVariable; TypeError for values that cannot be compared or
subtracted; ValueError for a value that is not finite; the elements
written before stay.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (EnergiasRenovables).)";

// The handler belongs to the function itself, so a Python error from any statement of the body
// passes through QUIROVA_FRAME. The savings element is written first, then the elements of each
// system in list order; nothing already written is taken back when a later step throws.
void getContribucionesEnergeticas(nb::handle xml, nb::handle listadoContribuciones,
                                  nb::handle objEdificio) try {
  if (qp::truth(qp::attr(listadoContribuciones, "listado"))) {
    // What the systems save: the building recomputed without them, on a
    // private copy; the building passed in is never modified.
    nb::object copia = qp::call(qp::from_import("copy", "deepcopy"), {objEdificio});
    // Reads the attribute afresh from the copy at each use, so if a host call puts another object
    // in its place the later steps work on the current one.
    auto iniciales = [&]() { return qp::attr(copia, "datosIniciales"); };
    // The systems have to be emptied before getListadoContribuciones runs on the same object; in
    // the reverse order it would be called while they are still there.
    qp::set_attr(iniciales(), "sistemasContribuciones", nb::list());
    qp::set_attr(iniciales(), "contribuciones",
                 qp::call(qp::attr(iniciales(), "getListadoContribuciones")));
    // The reload comes before both recalculations, so that they start from the reloaded copy. The
    // building's use is read from the original.
    if (!es_residencial(qp::attr(objEdificio, "programa")))
      qp::call(qp::attr(copia, "recargarBD"), {}, {{"datosIniciales", iniciales()}});
    // Stored on the copy first because the next call reads it back as its datosGlobales argument.
    qp::set_attr(copia, "datosGlobales",
                 qp::call(global("datosEdificioGlobales"), {copia},
                          {{"datosIniciales", iniciales()}}));
    qp::set_attr(copia, "datosResultados",
                 qp::call(global("datosEdificioResultados"), {copia},
                          {{"datosIniciales", iniciales()},
                           {"datosGlobales", qp::attr(copia, "datosGlobales")}}));
    nb::object sin = qp::attr(copia, "datosResultados");
    nb::object con = qp::attr(objEdificio, "datosResultados");
    // Without minus with, so a saving is positive: 120.5 on the copy and 100.25 on the building
    // give "20.25". Nothing is clamped, and a copy that needs less gives a negative text.
    nb::object energia =
        subtract(qp::attr(sin, "enPrimNoRenMostrar"), qp::attr(con, "enPrimNoRenMostrar"));
    nb::object emisiones =
        subtract(qp::attr(sin, "emisionesMostrar"), qp::attr(con, "emisionesMostrar"));
    // The method is fetched before the numbers are formatted, so a document lacking it fails on
    // that first. Formatting in turn precedes the call, so a value that is not finite leaves this
    // element unwritten.
    nb::object metodo = qp::attr(xml, "EnergiaRenovable");
    qp::call(metodo, {},
             {{"ReduccionGlobalEnergiaPrimariaNoRenovable", dos_decimales(energia)},
              {"ReduccionGlobalEmisionesCO2", dos_decimales(emisiones)}});
  }

  // Looked up once for all systems, and also when the list is empty.
  nb::object getValorVariable = global("getValorVariable");
  for (nb::handle s : qp::iterate(qp::attr(listadoContribuciones, "listado"))) {
    auto valor = [&](qp::Literal miembro) {
      return qp::call(getValorVariable, {}, {{"variable", qp::attr(s, miembro)}});
    };
    // All three are read before the test, so an error in the last one stops the system even if the
    // first is already positive.
    nb::object porcACS = valor("porcACS");
    nb::object porcCal = valor("porcCal");
    nb::object porcRef = valor("porcRef");
    // One positive value is enough, and the others are then written as they are: porcCal 35 with
    // the other two at 0 gives "35.00" for heating and "0.00" in the remaining fields. With all
    // three at zero or below there is no thermal element.
    if (positivo(porcACS) || positivo(porcCal) || positivo(porcRef)) {
      nb::object metodo = qp::attr(xml, "EnergiaRenovableTermica");
      qp::call(metodo, {},
               {{"Nombre", qp::attr(s, "nombre")},
                {"ConsumoFinalCalefaccion", dos_decimales(porcCal)},
                {"ConsumoFinalRefrigeracion", dos_decimales(porcRef)},
                {"ConsumoFinalACS", dos_decimales(porcACS)},
                {"DemandaACS", dos_decimales(porcACS)}});
    }
    // Read only after the thermal element is out, so a failure here leaves that element in the
    // document without its electrical counterpart.
    nb::object calorACS = valor("calorRecupACS");
    nb::object calorCal = valor("calorRecupCal");
    nb::object calorRef = valor("calorRecupRef");
    nb::object generada = valor("electricidadGen");
    nb::object consumida = valor("enConsum");
    // Five values can open the element but only generada is written: a system with recovered heat
    // and no generation still appears, with "0.00".
    if (positivo(calorACS) || positivo(calorCal) || positivo(calorRef) || positivo(generada) ||
        positivo(consumida)) {
      nb::object metodo = qp::attr(xml, "EnergiaRenovableElectrica");
      qp::call(metodo, {},
               {{"Nombre", qp::attr(s, "nombre")},
                {"EnergiaGeneradaAutoconsumida", dos_decimales(generada)}});
    }
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

void registra_contribuciones(nb::module_& m) {
  // The driver finds the builder by this string and passes listadoContribuciones and objEdificio
  // by keyword, so these names must change together with the call in driver.cpp.
  m.def("getContribucionesEnergeticas", &getContribucionesEnergeticas, nb::arg("xml").none(),
        nb::arg("listadoContribuciones").none() = nb::none(),
        nb::arg("objEdificio").none() = nb::none(),
        kDocGetContribucionesEnergeticas);
}

}  // namespace quirova::emisor
