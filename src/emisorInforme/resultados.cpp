// Results of the energy calculation: demand of the building and of its
// reference building, conversion factors, final energy per fuel,
// non-renewable primary energy and CO2 emissions.
#include "emisorInforme/comun.h"
#include "emisorInforme/arithmetic.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

namespace cert = quirova::certificado;

// One demand element: the building's own (with Ahorro08) or its reference
// building's (without).
void escribe_demanda(nb::handle xml, qp::Literal metodo, nb::handle iniciales,
                     nb::handle resultados, bool ahorro) {
  // The host works out the joint demand from the unrounded heating and cooling; hot water is not
  // passed to it. It is called before the element, so an error it raises leaves this element
  // unwritten.
  nb::object conjunta = qp::call(global("calculoDemandaConjunta"), {},
                                 {{"extrapeninsular", qp::attr(iniciales, "extrapeninsular")},
                                  {"ddaCal", qp::attr(resultados, "ddaBrutaCal")},
                                  {"ddaRef", qp::attr(resultados, "ddaBrutaRef")}});
  // Summed from the raw demands and rounded afterwards, so the printed parts need not add up to
  // it: three demands of 10.004 print as "10.00" while the total, 30.012, prints as "30.01".
  nb::object total = demanda_global(resultados);
  nb::object m = qp::attr(xml, metodo);
  // The third field of the Ahorro08 entry says whether the keyword is passed; with false the
  // reference building's element goes out with eight keywords instead of nine.
  qp::call(m, {},
           {{"Global", dos_decimales(total)},
            {"Calefaccion", dos_decimales(qp::attr(resultados, "ddaBrutaCal"))},
            {"Refrigeracion", dos_decimales(qp::attr(resultados, "ddaBrutaRef"))},
            {"ACS", dos_decimales(qp::attr(resultados, "ddaBrutaACS"))},
            {"Conjunta", dos_decimales(conjunta)},
            {"Calefaccion08", valor_vacio()},
            {"Refrigeracion08", valor_vacio()},
            {"Conjunta08", valor_vacio()},
            {"Ahorro08", valor_vacio(), ahorro}});
}

constexpr const char kDocGetDemanda[] = R"(Writes the energy demand of the building (kWh/m2 year) and, unless its
programa is 'Residencial', that of its reference building.
Global = ddaBrutaCal + ddaBrutaRef + ddaBrutaACS (added left to right);
Conjunta = calculoDemandaConjunta(extrapeninsular=, ddaCal=, ddaRef=) of
the host; every value a '%0.2f' text, the 2008 values valorVacio.

Document calls: xml.DemandaEdificioObjeto (Global, Calefaccion,
Refrigeracion, ACS, Conjunta, Calefaccion08, Refrigeracion08, Conjunta08,
Ahorro08) from datosIniciales and datosResultados; then, for a programa
other than 'Residencial', xml.DemandaEdificioDeReferencia with the same
keywords but Ahorro08, from datosInicialesEdifRef and
datosResultadosEdifRef.

Arguments:
  xml          the host XML document
  objEdificio  the host building (default None)
Returns: None.
Raises: AttributeError for a missing attribute, TypeError for a demand
that is not a number, ValueError for one that is not finite; errors of
the host's calculoDemandaConjunta propagate.  Calls already made stay.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (Demanda).)";

void getDemanda(nb::handle xml, nb::handle objEdificio) try {
  escribe_demanda(xml, "DemandaEdificioObjeto", qp::attr(objEdificio, "datosIniciales"),
                  qp::attr(objEdificio, "datosResultados"), true);
  // The reference building's attributes are read inside the branch, so a "Residencial" building
  // may lack them.
  if (!es_residencial(qp::attr(objEdificio, "programa")))
    escribe_demanda(xml, "DemandaEdificioDeReferencia",
                    qp::attr(objEdificio, "datosInicialesEdifRef"),
                    qp::attr(objEdificio, "datosResultadosEdifRef"), false);
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// Rows of both factor sections, in the order written: the element's
// keyword, the fuel passed to the host and, for the four electricity
// systems, the province whose factors stand for each (the other fuels pass
// the building's own), so the certificate carries the factors of all four.
struct FilaFactor {
  qp::Literal clave;
  const cert::Combustible& combustible;
  const cert::SistemaElectrico* sistema;
};
// Both tables bind their electricity rows to this one entry. As constexpr it is looked up at
// compile time, so de_vector must yield an object with static storage.
constexpr const cert::Combustible& kElectrica = cert::de_vector("");
// Row order is also the order of the host calls and of the keywords. The four electricity rows
// share one fuel and differ in keyword and province: "ElectricidadBaleares" asks for electricity
// in "Illes Balears" wherever the building stands.
constexpr FilaFactor kFactores[] = {
    {"GasNatural", cert::de_vector("GasNatural"), nullptr},
    {"GasoleoC", cert::de_vector("GasoleoC"), nullptr},
    {"GLP", cert::de_vector("GLP"), nullptr},
    {"Carbon", cert::de_vector("Carbon"), nullptr},
    {"BiomasaPellet", cert::de_vector("BiomasaPellet"), nullptr},
    {"BiomasaOtros", cert::de_vector("BiomasaOtros"), nullptr},
    {"ElectricidadPeninsular", kElectrica, &cert::kPeninsular},
    {"ElectricidadBaleares", kElectrica, &cert::kBaleares},
    {"ElectricidadCanarias", kElectrica, &cert::kCanarias},
    {"ElectricidadCeutayMelilla", kElectrica, &cert::kCeutaYMelilla},
    {"Biocarburante", cert::de_vector("Biocarburante"), nullptr},
};

// Final energy, in the order written: the fuel (its energy vector is the
// element's key; for electricity, the system of the location) and its
// result attributes (total, heating, cooling, hot water, lighting).
struct FilaFinal {
  // Must stay a reference: getConsumo tells the electricity row by comparing this address with
  // kElectrica's, and a copy would not match.
  const cert::Combustible& combustible;
  // Position gives the meaning: index 0 is the total, the one getConsumo raises to zero, and
  // indexes 1 to 4 go to Calefaccion, Refrigeracion, ACS and Iluminacion. Swapped names would
  // compile and print figures under the wrong service.
  qp::Literal atributos[5];
};
// The host's attribute suffixes differ from the energy vectors for some fuels, so they cannot be
// built from the key: BiomasaPellet reads "BiomasaDens", BiomasaOtros "BiomasaNoDens" and GasoleoC
// "Gasoil".
constexpr FilaFinal kFinales[8] = {
    {cert::de_vector("GasNatural"),
     {"enFinal_GasNatural", "enFinalCal_GasNatural", "enFinalRef_GasNatural",
      "enFinalACS_GasNatural", "enFinalIlum_GasNatural"}},
    {kElectrica,
     {"enFinal_Electricidad", "enFinalCal_Electricidad", "enFinalRef_Electricidad",
      "enFinalACS_Electricidad", "enFinalIlum_Electricidad"}},
    {cert::de_vector("BiomasaOtros"),
     {"enFinal_BiomasaNoDens", "enFinalCal_BiomasaNoDens", "enFinalRef_BiomasaNoDens",
      "enFinalACS_BiomasaNoDens", "enFinalIlum_BiomasaNoDens"}},
    {cert::de_vector("GasoleoC"),
     {"enFinal_Gasoil", "enFinalCal_Gasoil", "enFinalRef_Gasoil", "enFinalACS_Gasoil",
      "enFinalIlum_Gasoil"}},
    {cert::de_vector("GLP"),
     {"enFinal_GLP", "enFinalCal_GLP", "enFinalRef_GLP", "enFinalACS_GLP", "enFinalIlum_GLP"}},
    {cert::de_vector("Carbon"),
     {"enFinal_Carbon", "enFinalCal_Carbon", "enFinalRef_Carbon", "enFinalACS_Carbon",
      "enFinalIlum_Carbon"}},
    {cert::de_vector("Biocarburante"),
     {"enFinal_Biocarburante", "enFinalCal_Biocarburante", "enFinalRef_Biocarburante",
      "enFinalACS_Biocarburante", "enFinalIlum_Biocarburante"}},
    {cert::de_vector("BiomasaPellet"),
     {"enFinal_BiomasaDens", "enFinalCal_BiomasaDens", "enFinalRef_BiomasaDens",
      "enFinalACS_BiomasaDens", "enFinalIlum_BiomasaDens"}},
};

constexpr const char kDocGetConsumo[] = R"(Writes the conversion factors (kWh primary or kg CO2 per kWh final),
the final energy per fuel and the non-renewable primary energy of the
building (kWh/m2 year).  The factors are the host's
coeficienteDePasoEnergiaPrimaria(fuel, province, extrapeninsular)[2] and
coeficienteDePasoEmisiones(fuel, province, extrapeninsular), unformatted;
the four electricity systems use the provinces Navarra, Illes Balears,
Las Palmas and Ceuta, every other fuel the building's.  A negative total
final energy of a fuel is written as 0; the other values as '%0.2f'
texts.

Document calls: xml.ConsumoFactoresdePasoFinalAPrimariaNoRenovable and
xml.ConsumoFactoresdePasoFinalAEmisiones (GasNatural, GasoleoC, GLP,
Carbon, BiomasaPellet, BiomasaOtros, ElectricidadPeninsular,
ElectricidadBaleares, ElectricidadCanarias, ElectricidadCeutayMelilla,
Biocarburante); eight xml.ConsumoEnergiaFinal (Combustible, Global,
Calefaccion, Refrigeracion, ACS, Iluminacion) for GasNatural, the
location's electricity system, BiomasaOtros, GasoleoC, GLP, Carbon,
Biocarburante and BiomasaPellet from the enFinal*_<fuel> results; one
xml.ConsumoEnergiaPrimariaNoRenovable (Global, Calefaccion,
Refrigeracion, ACS, Iluminacion) from enPrimNoRenMostrar, Cal, Ref, ACS,
Ilum.

Arguments:
  xml          the host XML document
  objEdificio  the host building (default None)
Returns: None.
Raises: AttributeError for a missing attribute, TypeError for a value
that is not a number, ValueError for one that is not finite; errors of
the host's factor functions propagate.  Calls already made stay.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (Consumo); conversion factors of the Spanish RITE document
of 2014, from the host.)";

// Writes eleven elements in a fixed order: two of factors, eight of final energy, one of primary
// energy. Each is called once its own values are ready, so an error in preparing them cuts the
// sequence between elements and not inside one.
void getConsumo(nb::handle xml, nb::handle objEdificio) try {
  // Read before anything is written, so a building without its location data leaves the document
  // untouched. The same flag and province serve the factor sections and the electricity row of the
  // final energy.
  nb::object iniciales = qp::attr(objEdificio, "datosIniciales");
  nb::object extrapeninsular = qp::attr(iniciales, "extrapeninsular");
  nb::object provincia = qp::attr(iniciales, "provincia");

  // The factors as the host gives them: item 2 of the primary-energy
  // factors, the emission factor whole.
  auto factores = [&](qp::Literal metodo, qp::Literal servicio, bool item2) {
    nb::object m = qp::attr(xml, metodo);
    // Keywords gather here and the element is called after the loop, so a host error in one row
    // drops the whole section rather than leaving it with part of its factors.
    qp::KwList kw;
    for (const FilaFactor& fila : kFactores) {
      // The fuels and the provinces of the electricity systems are the
      // host's Unicode texts (u"Gasóleo-C", u"Navarra").
      nb::object p =
          fila.sistema ? nb::object(qp::unicode_text(fila.sistema->provincia)) : provincia;
      nb::object r =
          qp::call(global(servicio),
                   {qp::unicode_text(fila.combustible.identificador), p, extrapeninsular});
      // The primary-energy function returns a sequence: from (1.2, 0.3, 1.5) the element gets 1.5.
      // A sequence with fewer than three items raises here.
      kw.add(fila.clave, item2 ? qp::item(r, 2) : r);
    }
    qp::call(m, {}, kw);
  };
  factores("ConsumoFactoresdePasoFinalAPrimariaNoRenovable", "coeficienteDePasoEnergiaPrimaria",
           true);
  factores("ConsumoFactoresdePasoFinalAEmisiones", "coeficienteDePasoEmisiones", false);

  // One element per row, also for a fuel the building does not use: its zeros are written as
  // "0.00".
  for (const FilaFinal& fila : kFinales) {
    nb::object resultados = qp::attr(objEdificio, "datosResultados");
    nb::object valor[5];
    for (int i = 0; i < 5; ++i) valor[i] = qp::attr(resultados, fila.atributos[i]);
    // A negative total is written as zero; the parts as they are.
    if (less_than(valor[0], nb::int_(0))) valor[0] = nb::int_(0);
    nb::str texto[5];
    // Values -0.3, 0.2, -0.5, 0 and 0 become "0.00", "0.20", "-0.50", "0.00" and "0.00", so Global
    // need not be the sum of the services. Raising the total before formatting also keeps a total
    // of -0.001 from printing as "-0.00".
    for (int i = 0; i < 5; ++i) texto[i] = dos_decimales(valor[i]);
    // The electricity row is recognised by address and named after the location's system. The flag
    // is tested with Python's ==, so 0 counts as False and gives the peninsular system, while None
    // goes by the province: with "Las Palmas", the Canarias system.
    nb::str combustible = &fila.combustible == &kElectrica
                              ? sistema_electrico(extrapeninsular, [&] { return provincia; })
                              : qp::unicode_text(fila.combustible.vector);
    qp::method(xml, "ConsumoEnergiaFinal")(
        {}, {{"Combustible", combustible},
             {"Global", texto[0]},
             {"Calefaccion", texto[1]},
             {"Refrigeracion", texto[2]},
             {"ACS", texto[3]},
             {"Iluminacion", texto[4]}});
  }

  nb::object resultados = qp::attr(objEdificio, "datosResultados");
  nb::object m = qp::attr(xml, "ConsumoEnergiaPrimariaNoRenovable");
  // No value is raised to zero here: a negative primary energy keeps its sign, unlike the Global
  // of ConsumoEnergiaFinal.
  qp::call(m, {},
           {{"Global", dos_decimales(qp::attr(resultados, "enPrimNoRenMostrar"))},
            {"Calefaccion", dos_decimales(qp::attr(resultados, "enPrimNoRenCal"))},
            {"Refrigeracion", dos_decimales(qp::attr(resultados, "enPrimNoRenRef"))},
            {"ACS", dos_decimales(qp::attr(resultados, "enPrimNoRenACS"))},
            {"Iluminacion", dos_decimales(qp::attr(resultados, "enPrimNoRenIlum"))}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

constexpr const char kDocGetEmisionesCO2[] = R"(Writes the CO2 emissions of the building.  With E =
emisiones_Electricidad and O = emisiones - E (kg CO2/m2 year) and the
floor area A (m2): ConsumoElectrico = E, ConsumoOtros = O,
TotalConsumoElectrico = E * A and TotalConsumoOtros = O * A (kg CO2/year),
each written as 0.0 when below 0.0 (both products use E and O before
that); the per-service emissions are written as they are.  Every value is
a '%0.2f' text.

Document calls: one xml.EmisionesCO2 (Global, Calefaccion, Refrigeracion,
ACS, Iluminacion from emisionesMostrar, Cal, Ref, ACS, Ilum;
ConsumoElectrico, ConsumoOtros, TotalConsumoElectrico, TotalConsumoOtros).

Arguments:
  xml          the host XML document
  objEdificio  the host building (default None)
Returns: None.
Raises: AttributeError for a missing attribute, TypeError for a value
that is not a number, ValueError for one that is not finite.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (EmisionesCO2).)";

void getEmisionesCO2(nb::handle xml, nb::handle objEdificio) try {
  nb::object resultados = qp::attr(objEdificio, "datosResultados");
  nb::object electricas = qp::attr(resultados, "emisiones_Electricidad");
  // What is not electric is found by difference, from emisiones and not from the emisionesMostrar
  // written as Global, so ConsumoElectrico and ConsumoOtros need not add up to Global.
  nb::object otras = subtract(qp::attr(resultados, "emisiones"), electricas);
  nb::object area = qp::attr(qp::attr(objEdificio, "datosIniciales"), "area");
  // Both products need the signed values. With emisiones 10, electricity -2 and area 100, the
  // others are 12 and the totals -200 and 1200; the negative pair is then written as zero. Raising
  // -2 to zero before the subtraction would give 10 and 1000 for the others.
  nb::object totalElectricas = multiply(electricas, area);
  nb::object totalOtras = multiply(otras, area);
  // Each one below zero is written as zero, tested by itself once both
  // totals are formed.
  nb::float_ cero(0.0);
  // The pointers let the loop rebind the local variables; the host's result objects are not
  // changed. The comparison is strict, so -0.0 is left alone and prints as "-0.00".
  for (nb::object* v : {&electricas, &totalElectricas, &otras, &totalOtras})
    if (less_than(*v, cero)) *v = cero;
  nb::object m = qp::attr(xml, "EmisionesCO2");
  qp::call(m, {},
           {{"Global", dos_decimales(qp::attr(resultados, "emisionesMostrar"))},
            {"Calefaccion", dos_decimales(qp::attr(resultados, "emisionesCal"))},
            {"Refrigeracion", dos_decimales(qp::attr(resultados, "emisionesRef"))},
            {"ACS", dos_decimales(qp::attr(resultados, "emisionesACS"))},
            {"Iluminacion", dos_decimales(qp::attr(resultados, "emisionesIlum"))},
            {"ConsumoElectrico", dos_decimales(electricas)},
            {"ConsumoOtros", dos_decimales(otras)},
            {"TotalConsumoElectrico", dos_decimales(totalElectricas)},
            {"TotalConsumoOtros", dos_decimales(totalOtras)}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

// Callers may pass the arguments by the names given here, so renaming one breaks them. With none()
// a None reaches the functions, where a call without objEdificio ends in AttributeError at the
// first attribute read.
void registra_resultados(nb::module_& m) {
  m.def("getDemanda", &getDemanda, nb::arg("xml").none(), nb::arg("objEdificio").none() = nb::none(),
        kDocGetDemanda);
  m.def("getConsumo", &getConsumo, nb::arg("xml").none(), nb::arg("objEdificio").none() = nb::none(),
        kDocGetConsumo);
  m.def("getEmisionesCO2", &getEmisionesCO2, nb::arg("xml").none(),
        nb::arg("objEdificio").none() = nb::none(),
        kDocGetEmisionesCO2);
}

}  // namespace quirova::emisor
