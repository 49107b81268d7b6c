// General data and geometry of the building.
#include "emisorInforme/comun.h"
#include "emisorInforme/arithmetic.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

constexpr const char kDocGetDatosGeneralesYGeometria[] = R"(Writes the general data and geometry of the certificate: habitable
area (m2), volume (m3), compactness (m3/m2), heated, cooled and glazed
shares (whole percent), internal loads, ventilation and daily hot-water
demand as the host gives them, from the host's functions:

  VolumenEspacioHabitable = calculoVolumenEspacioHabitable(area, altura)
  VentilacionTotal = datosGlobales.renh / altura   (true division)
  PorcentajeSuperficieAcristalada[o] = calculoSuperficieAcristalada(o)

Numbers are written as '%0.2f' texts, shares rounded to whole percents
(halves away from zero); the storeys are the empty-value sentinel.

Document calls: xml.DatosGeneralesyGeometria (VentilacionUsoResidencial
only for programa 'Residencial'), then
xml.PorcentajeSuperficieAcristalada with N, NE, E, SE, S, SO, O, NO.

Arguments:
  xml          the host XML document
  objEdificio  the host building object
Returns: None.
Raises: AttributeError for a missing field, TypeError for a value that
is not a number, ValueError for one that is not finite,
ZeroDivisionError for altura 0, and the host functions' errors; each
before the document call that needs the value.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0.)";

// Works in two stages: the general data are computed, formatted and written in one call, then the
// glazed shares are computed and written in a second one. An error in the second stage leaves the
// first call in the document.
void getDatosGeneralesYGeometria(nb::handle xml, nb::handle objEdificio) try {
  // Reads datosIniciales anew on each use instead of keeping a reference, so a host function that
  // replaced it would be noticed by the reads that follow.
  auto datos = [&]() { return qp::attr(objEdificio, "datosIniciales"); };
  auto inicial = [&](qp::Literal name) { return qp::attr(datos(), name); };

  // Kept as the host's own number and not yet as text, because the compactness below needs it
  // unrounded.
  nb::object volumen = qp::call(global("calculoVolumenEspacioHabitable"), {},
                                {{"superficie", inicial("area")}, {"altura", inicial("altura")}});
  // The same host function serves heating and cooling. Only the list of installations differs, and
  // both shares refer to the same habitable area.
  nb::object calefactada = qp::call(global("calculoPorcentajeCubiertoInstalacion"), {},
                                    {{"listadoInstalaciones", inicial("calefaccion")},
                                     {"superficie", inicial("area")}});
  nb::object refrigerada = qp::call(global("calculoPorcentajeCubiertoInstalacion"), {},
                                    {{"listadoInstalaciones", inicial("refrigeracion")},
                                     {"superficie", inicial("area")}});
  // Has to follow the volume, which it receives as an argument at full precision rather than in
  // its two-decimal form.
  nb::object compacidad = qp::call(global("calculoCompacidad"), {},
                                   {{"listadoCerramientos", inicial("listadoCerramientos")},
                                    {"volumenEspacioHabitable", volumen}});

  // Tested once and used twice: to decide whether the residential ventilation rate is read, and
  // whether its argument is passed.
  const bool residencial = es_residencial(qp::attr(objEdificio, "programa"));
  nb::object metodo = qp::attr(xml, "DatosGeneralesyGeometria");

  // Every value is computed before the document is called.
  nb::str plantasSobre = qp::text(kValorVacioTexto);
  // The two storey counts carry the empty-value sentinel in different types, text for the one
  // above ground and an integer for the one below.
  nb::int_ plantasBajo(kValorVacioEntero);
  nb::str superficie = dos_decimales(inicial("area"));
  nb::str volumenTxt = dos_decimales(volumen);
  nb::str compacidadTxt = dos_decimales(compacidad);
  // Rounds to a whole percent with halves going away from zero, so 62.5 becomes 63, where Python's
  // own round would give 62.
  nb::object pctCal = porcentaje_entero(calefactada);
  nb::object pctRef = porcentaje_entero(refrigerada);
  nb::object imagen = inicial("imagen");
  nb::object plano = inicial("plano");
  nb::str densidad = dos_decimales(inicial("cargasInternas"));
  // Stays a null object for non-residential buildings. That is harmless only because the flag
  // beside the argument below leaves it out, and it also means such a building needs no
  // tasaVentilacion.
  nb::object ventilacionResidencial;
  if (residencial) ventilacionResidencial = inicial("tasaVentilacion");
  // True division keeps the fraction of integer inputs: renh 3 with altura 2 gives '1.50', not 1.
  // A height of 0 raises here, before anything is written.
  nb::str ventilacionTotal = dos_decimales(
      true_divide(qp::attr(qp::attr(objEdificio, "datosGlobales"), "renh"), inicial("altura")));
  nb::str acs = dos_decimales(inicial("Q_ACS"));

  // The third member in the VentilacionUsoResidencial entry is its condition: when false, the
  // keyword is not passed at all.
  qp::call(metodo, {},
           {{"NumeroDePlantasSobreRasante", plantasSobre},
            {"NumeroDePlantasBajoRasante", plantasBajo},
            {"SuperficieHabitable", superficie},
            {"VolumenEspacioHabitable", volumenTxt},
            {"Compacidad", compacidadTxt},
            {"PorcentajeSuperficieHabitableCalefactada", pctCal},
            {"PorcentajeSuperficieHabitableRefrigerada", pctRef},
            {"Imagen", imagen},
            {"Plano", plano},
            {"DensidadFuentesInternas", densidad},
            {"VentilacionUsoResidencial", ventilacionResidencial, residencial},
            {"VentilacionTotal", ventilacionTotal},
            {"DemandaDiariaACS", acs}});

  // The first text of each pair is the keyword of the document call, the second the name the host
  // function expects. They differ only for the four main points, as in 'O' and 'Oeste'. The row
  // order must match the indices used in the call at the end.
  static const qp::Literal orientaciones[8][2] = {{"N", "Norte"}, {"NE", "NE"},   {"E", "Este"},
                                                   {"SE", "SE"},   {"S", "Sur"},   {"SO", "SO"},
                                                   {"O", "Oeste"}, {"NO", "NO"}};
  // Read once, so the eight calls below work on the same list.
  nb::object cerramientos = inicial("listadoCerramientos");
  nb::object pct[8];
  for (int i = 0; i < 8; ++i) {
    pct[i] = qp::call(global("calculoSuperficieAcristalada"), {},
                      {{"listadoCerramientos", cerramientos},
                       {"orientacion", qp::text(orientaciones[i][1])}});
  }
  // Rounding starts only when all eight host calls have succeeded. Each share is rounded by
  // itself, so totals can shift: two shares of 12.5 are written as 13 and 13, 26 instead of 25.
  nb::object enteros[8];
  for (int i = 0; i < 8; ++i) enteros[i] = porcentaje_entero(pct[i]);
  qp::method(xml, "PorcentajeSuperficieAcristalada")(
      {}, {{orientaciones[0][0], enteros[0]},
           {orientaciones[1][0], enteros[1]},
           {orientaciones[2][0], enteros[2]},
           {orientaciones[3][0], enteros[3]},
           {orientaciones[4][0], enteros[4]},
           {orientaciones[5][0], enteros[5]},
           {orientaciones[6][0], enteros[6]},
           {orientaciones[7][0], enteros[7]}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

// Neither argument has a default, so the caller must give both, although None is accepted at the
// call.
void registra_geometria(nb::module_& m) {
  m.def("getDatosGeneralesYGeometria", &getDatosGeneralesYGeometria, nb::arg("xml").none(),
        nb::arg("objEdificio").none(),
        kDocGetDatosGeneralesYGeometria);
}

}  // namespace quirova::emisor
