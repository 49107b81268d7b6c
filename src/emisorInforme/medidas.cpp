// Improvement measures: one element per set of measures, with the results
// of the building with the measures applied, three of them compared with
// the building as it is, and its rating letters.
#include "emisorInforme/comun.h"
#include "emisorInforme/arithmetic.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

// The attributes of one indicator: its total (or global letter) and its
// services, heating, cooling, hot water and lighting.
struct Indicador {
  qp::Literal total;
  qp::Literal servicios[4];
};
constexpr qp::Literal kServicios[4] = {"Calefaccion", "Refrigeracion", "ACS", "Iluminacion"};
constexpr Indicador kPrimaria = {
    "enPrimNoRenMostrar",
    {"enPrimNoRenCal", "enPrimNoRenRef", "enPrimNoRenACS", "enPrimNoRenIlum"}};
constexpr Indicador kEmisiones = {
    "emisionesMostrar", {"emisionesCal", "emisionesRef", "emisionesACS", "emisionesIlum"}};
constexpr Indicador kNotasPrimaria = {
    "enPrimNoRen_nota",
    {"enPrimNoRenCal_nota", "enPrimNoRenRef_nota", "enPrimNoRenACS_nota", "enPrimNoRenIlum_nota"}};
constexpr Indicador kNotasEmisiones = {
    "emisiones_nota",
    {"emisionesCal_nota", "emisionesRef_nota", "emisionesACS_nota", "emisionesIlum_nota"}};

constexpr const char kDocGetMedidasMejora[] = R"(Writes the improvement-measure sets, in list order: values of the
set's building with the measures applied (demand and energy in kWh/m2
year, emissions in kg CO2/m2 year, '%0.2f' texts), the improvement of the
global demand, primary energy and emissions on the building as it is
(initial - new; negative when the set makes it worse) and the new
building's rating letters.  The global demand is ddaBrutaCal +
ddaBrutaRef + ddaBrutaACS.  A letter is kept when it is not
'No calificable'; Iluminacion only when the set's datosNuevoEdificio is
not 'Residencial'; Global always ('A' when not rated).

Document calls: one xml.MedidaDeMejora per set with Nombre, Descripcion
(caracteristicas), CosteEstimado (calculoInversionInicial(), euros,
unformatted), OtrosDatos and the dictionaries Demanda (Global,
GlobalDiferenciaSituacionInicial, Calefaccion, Refrigeracion),
CalificacionDemanda, EnergiaFinal (Global, Calefaccion, Refrigeracion,
ACS, Iluminacion), EnergiaPrimariaNoRenovable and EmisionesCO2 (Global,
GlobalDiferenciaSituacionInicial, Calefaccion, Refrigeracion, ACS,
Iluminacion), CalificacionEnergiaPrimariaNoRenovable and
CalificacionEmisionesCO2.

Arguments:
  xml                        the host XML document
  listadoConjuntosMMUsuario  the measure sets (default [])
  objEdificio                the building as it is (default None; read only
                             when there is a set)
Returns: None.
Raises: AttributeError, TypeError or ValueError for missing or unusable
values, or the error of a set's calculoInversionInicial(); the sets
before the failing one stay written, later ones are not written.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (MedidasDeMejora).)";

void getMedidasMejora(nb::handle xml, nb::handle listadoConjuntosMMUsuario,
                      nb::handle objEdificio) try {
  for (nb::handle conjunto : qp::iterate(listadoConjuntosMMUsuario)) {
    nb::object nuevo = qp::attr(conjunto, "datosNuevoEdificio");
    nb::object nuevas = qp::attr(nuevo, "datosResultados");
    nb::object iniciales = qp::attr(objEdificio, "datosResultados");
    auto nueva = [&](qp::Literal nombre) { return qp::attr(nuevas, nombre); };
    auto calificada = [&](qp::Literal nota) {
      return not_equal(nueva(nota), qp::text(kNoCalificable));
    };

    // 1. Global demand with the measures and as the building is.
    nb::object globalNueva = demanda_global(nuevas);
    nb::object globalInicial = demanda_global(iniciales);

    // 2. The rating letters of the new building: a key only when rated,
    // lighting only when the new building is not housing, the global letter
    // always ("A" when not rated).  The dictionaries' keys are made with
    // qp::text, byte text on CPython 2 as a dict display's keys are there.
    nb::dict calDemanda;
    if (calificada("ddaBrutaCal_nota"))
      calDemanda[qp::text("Calefaccion")] = nueva("ddaBrutaCal_nota");
    if (calificada("ddaBrutaRef_nota"))
      calDemanda[qp::text("Refrigeracion")] = nueva("ddaBrutaRef_nota");
    auto letras = [&](const Indicador& notas) {
      nb::dict d;
      for (int i = 0; i < 4; ++i) {
        if (i == 3 && es_residencial(qp::attr(nuevo, "programa"))) break;
        if (calificada(notas.servicios[i])) d[qp::text(kServicios[i])] = nueva(notas.servicios[i]);
      }
      if (calificada(notas.total))
        d[qp::text("Global")] = nueva(notas.total);
      else
        d[qp::text("Global")] = qp::text("A");
      return d;
    };
    nb::dict calPrimaria = letras(kNotasPrimaria);
    nb::dict calEmisiones = letras(kNotasEmisiones);

    // 3. The element; its values are evaluated in keyword order.
    auto demanda = [&]() {
      nb::dict d;
      d[qp::text("Global")] = dos_decimales(globalNueva);
      d[qp::text("GlobalDiferenciaSituacionInicial")] =
          dos_decimales(subtract(globalInicial, globalNueva));
      d[qp::text("Calefaccion")] = dos_decimales(nueva("ddaBrutaCal"));
      d[qp::text("Refrigeracion")] = dos_decimales(nueva("ddaBrutaRef"));
      return d;
    };
    auto energiaFinal = [&]() {
      nb::dict d;
      d[qp::text("Global")] = dos_decimales(nueva("enFinalMostrar"));
      d[qp::text("Calefaccion")] = dos_decimales(nueva("enFinalCal"));
      d[qp::text("Refrigeracion")] = dos_decimales(nueva("enFinalRef"));
      d[qp::text("ACS")] = dos_decimales(nueva("enFinalACS"));
      d[qp::text("Iluminacion")] = dos_decimales(nueva("enFinalIlum"));
      return d;
    };
    // The global value, its improvement on the building as it is (initial
    // minus new: negative when the measures make it worse) and each service.
    auto conDiferencia = [&](const Indicador& valores) {
      nb::dict d;
      nb::object total = nueva(valores.total);
      d[qp::text("Global")] = dos_decimales(total);
      d[qp::text("GlobalDiferenciaSituacionInicial")] =
          dos_decimales(subtract(qp::attr(iniciales, valores.total), total));
      for (int i = 0; i < 4; ++i)
        d[qp::text(kServicios[i])] = dos_decimales(nueva(valores.servicios[i]));
      return d;
    };
    nb::object m = qp::attr(xml, "MedidaDeMejora");
    qp::call(m, {},
             {{"Nombre", qp::attr(conjunto, "nombre")},
              {"Descripcion", qp::attr(conjunto, "caracteristicas")},
              {"CosteEstimado", qp::call(qp::attr(conjunto, "calculoInversionInicial"))},
              {"OtrosDatos", qp::attr(conjunto, "otrosDatos")},
              {"Demanda", demanda()},
              {"CalificacionDemanda", calDemanda},
              {"EnergiaFinal", energiaFinal()},
              {"EnergiaPrimariaNoRenovable", conDiferencia(kPrimaria)},
              {"CalificacionEnergiaPrimariaNoRenovable", calPrimaria},
              {"EmisionesCO2", conDiferencia(kEmisiones)},
              {"CalificacionEmisionesCO2", calEmisiones}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

void registra_medidas(nb::module_& m) {
  m.def("getMedidasMejora", &getMedidasMejora, nb::arg("xml").none(),
        nb::arg("listadoConjuntosMMUsuario").none() = nb::list(),
        nb::arg("objEdificio").none() = nb::none(),
        kDocGetMedidasMejora);
}

}  // namespace quirova::emisor
