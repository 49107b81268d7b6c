// The building's energy rating: the letters of demand, non-renewable
// primary energy and CO2 emissions, and the limits of their scales, as
// the host rated them.
#include "emisorInforme/comun.h"
#include "emisorInforme/arithmetic.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

constexpr const char kDocGetNotasCalificacion[] = R"(Writes the rating letters (A to G) and the letter scales of the
building as the host rated them in datosResultados.  A letter is written
when it is not the text 'No calificable'; an unrated global letter is
written 'A'.  A scale is A..F = the limits AB..FG of the indicator (the
upper bound of each letter) as '%0.2f' texts.  Every letter and limit is
read from the building at each test and use.

Document calls: one keyword per rating call; xml.CalificacionDemanda
(Calefaccion, Refrigeracion; one call without keywords when neither is
rated) and xml.EscalaDemandaCalefaccion / xml.EscalaDemandaRefrigeracion
for each rated one; xml.CalificacionEnergiaPrimariaNoRenovable
(Calefaccion, Refrigeracion, ACS, Iluminacion only for a programa other
than 'Residencial', then Global) and xml.EscalaEnPrimNoRen always;
xml.CalificacionEmisionesCO2 (Calefaccion, Refrigeracion, Iluminacion as
above, ACS, Global) and xml.EscalaEmisiones always.

Arguments:
  xml          the host XML document
  objEdificio  the host building (default None)
Returns: None.
Raises: AttributeError for a missing attribute, TypeError for a limit that
is not a number, ValueError for one that is not finite.  Calls already
made stay.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (Calificacion).)";

// Each indicator follows the same path: test a letter, write it, then write the scale. The
// document is called along the way, so the order of the statements is the order of the calls it
// receives.
void getNotasCalificacion(nb::handle xml, nb::handle objEdificio) try {
  // Every letter and limit is read from the building at each test and use.
  auto lee = [&](qp::Literal nombre) {
    return qp::attr(qp::attr(objEdificio, "datosResultados"), nombre);
  };
  // Anything but that exact text counts as rated, None included, and is then handed to the
  // document as it is.
  auto calificada = [&](qp::Literal nota) {
    return not_equal(lee(nota), qp::text(kNoCalificable));
  };
  // Asks Python for equality, where the test above asks for inequality; for ordinary text exactly
  // one of the two is true.
  auto sin_calificar = [&](qp::Literal nota) {
    return qp::equal(lee(nota), qp::text(kNoCalificable));
  };
  // Tested before the lighting letter below, so a housing building is never asked for its lighting
  // attributes.
  auto terciario = [&]() {
    return !es_residencial(qp::attr(objEdificio, "programa"));
  };
  // One rating call with one keyword.
  auto letra = [&](qp::Literal metodo, qp::Literal clave, qp::Literal nota) {
    // The document method is fetched before the letter, so a document without it fails first.
    nb::object m = qp::attr(xml, metodo);
    qp::call(m, {}, {{clave, lee(nota)}});
  };
  // The global letter, "A" when the host could not rate it.
  auto letra_global = [&](qp::Literal metodo, qp::Literal nota) {
    // A global letter "D" is written as Global="D", while "No calificable" becomes Global="A".
    // Either way one call is made.
    if (calificada(nota)) {
      letra(metodo, "Global", nota);
    } else {
      nb::object m = qp::attr(xml, metodo);
      qp::call(m, {}, {{"Global", qp::text("A")}});
    }
  };
  // A scale: the keywords A to F take the limits AB to FG.
  auto escala = [&](qp::Literal metodo, const qp::Literal (&limites)[6]) {
    nb::object m = qp::attr(xml, metodo);
    // All six limits are read and formatted before the call, so one bad limit leaves out the whole
    // scale. A limit of 7.5 is written as "7.50".
    qp::call(m, {},
             {{"A", dos_decimales(lee(limites[0]))},
              {"B", dos_decimales(lee(limites[1]))},
              {"C", dos_decimales(lee(limites[2]))},
              {"D", dos_decimales(lee(limites[3]))},
              {"E", dos_decimales(lee(limites[4]))},
              {"F", dos_decimales(lee(limites[5]))}});
  };
  // The position in the array picks the letter: index 0 (AB) goes to A and index 5 (FG) to F.
  // Reordering the names would put limits under the wrong letters without any error.
  static constexpr qp::Literal kCalefaccion[6] = {
      "ddaBrutaCal_limiteAB", "ddaBrutaCal_limiteBC", "ddaBrutaCal_limiteCD",
      "ddaBrutaCal_limiteDE", "ddaBrutaCal_limiteEF", "ddaBrutaCal_limiteFG"};
  static constexpr qp::Literal kRefrigeracion[6] = {
      "ddaBrutaRef_limiteAB", "ddaBrutaRef_limiteBC", "ddaBrutaRef_limiteCD",
      "ddaBrutaRef_limiteDE", "ddaBrutaRef_limiteEF", "ddaBrutaRef_limiteFG"};
  static constexpr qp::Literal kPrimaria[6] = {
      "enPrimNoRen_limiteAB", "enPrimNoRen_limiteBC", "enPrimNoRen_limiteCD",
      "enPrimNoRen_limiteDE", "enPrimNoRen_limiteEF", "enPrimNoRen_limiteFG"};
  static constexpr qp::Literal kEmisiones[6] = {
      "emisiones_limiteAB", "emisiones_limiteBC", "emisiones_limiteCD",
      "emisiones_limiteDE", "emisiones_limiteEF", "emisiones_limiteFG"};

  // Demand: each rated letter, or one call without any; the scale of
  // each rated one.
  if (calificada("ddaBrutaCal_nota")) letra("CalificacionDemanda", "Calefaccion", "ddaBrutaCal_nota");
  if (calificada("ddaBrutaRef_nota"))
    letra("CalificacionDemanda", "Refrigeracion", "ddaBrutaRef_nota");
  // With heating "C" and cooling "No calificable" there is one call with Calefaccion="C" and no
  // empty call. The empty call needs both to be unrated.
  if (sin_calificar("ddaBrutaCal_nota") && sin_calificar("ddaBrutaRef_nota"))
    qp::method(xml, "CalificacionDemanda")();
  // Scales wait until the demand letters are written, so with both rated the document receives two
  // letters and then two scales.
  if (calificada("ddaBrutaCal_nota")) escala("EscalaDemandaCalefaccion", kCalefaccion);
  if (calificada("ddaBrutaRef_nota")) escala("EscalaDemandaRefrigeracion", kRefrigeracion);

  // Non-renewable primary energy: lighting only outside housing; the
  // scale always.
  constexpr qp::Literal primaria = "CalificacionEnergiaPrimariaNoRenovable";
  if (calificada("enPrimNoRenCal_nota")) letra(primaria, "Calefaccion", "enPrimNoRenCal_nota");
  if (calificada("enPrimNoRenRef_nota")) letra(primaria, "Refrigeracion", "enPrimNoRenRef_nota");
  if (calificada("enPrimNoRenACS_nota")) letra(primaria, "ACS", "enPrimNoRenACS_nota");
  // The short circuit matters: for housing the right side is not evaluated, so
  // enPrimNoRenIlum_nota may be absent.
  if (terciario() && calificada("enPrimNoRenIlum_nota"))
    letra(primaria, "Iluminacion", "enPrimNoRenIlum_nota");
  letra_global(primaria, "enPrimNoRen_nota");
  // No rating is tested here, so the six limits must be present and numeric even when the global
  // letter fell back to "A".
  escala("EscalaEnPrimNoRen", kPrimaria);

  // CO2 emissions: lighting comes before hot water here.
  constexpr qp::Literal emisiones = "CalificacionEmisionesCO2";
  if (calificada("emisionesCal_nota")) letra(emisiones, "Calefaccion", "emisionesCal_nota");
  if (calificada("emisionesRef_nota")) letra(emisiones, "Refrigeracion", "emisionesRef_nota");
  if (terciario() && calificada("emisionesIlum_nota"))
    letra(emisiones, "Iluminacion", "emisionesIlum_nota");
  if (calificada("emisionesACS_nota")) letra(emisiones, "ACS", "emisionesACS_nota");
  // The global letter follows the partial ones, as in the primary energy block.
  letra_global(emisiones, "emisiones_nota");
  escala("EscalaEmisiones", kEmisiones);
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

// Called without a building, the function fails on its first read, datosResultados of None, before
// any document call.
void registra_calificacion(nb::module_& m) {
  m.def("getNotasCalificacion", &getNotasCalificacion, nb::arg("xml").none(),
        nb::arg("objEdificio").none() = nb::none(),
        kDocGetNotasCalificacion);
}

}  // namespace quirova::emisor
