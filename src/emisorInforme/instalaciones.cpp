// Thermal installations: generators of heating, cooling and domestic hot
// water, cooling towers, fans and pumps.
#include <utility>

#include "emisorInforme/comun.h"
#include "emisorInforme/arithmetic.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

// Tests for equality with [], so None or an empty tuple counts as not empty. getGeneradores relies
// on this to choose between its single summary call and the service loop.
bool es_lista_vacia(nb::handle v) { return qp::equal(v, nb::list()); }

// One option list of the host's forms (a list of listadosWeb), read from
// the module the first time a record of the call needs it.
class ListaOpciones {
 public:
  // Only remembers the name. Nothing is asked of the host until texto is called, so making an
  // object that is never used costs nothing and cannot fail.
  explicit ListaOpciones(qp::Literal nombre) : nombre_(nombre) {}

  // Item 0 (the text) of the entry that a stored index selects.  A
  // negative index is not an entry: a form stores -1 when nothing was
  // chosen, and Python indexing would silently give the last option.
  nb::object texto(nb::handle indice) {
    // A null lista_ means not read yet. Once fetched, the list is kept for as long as the object
    // lives, which in this code is one call of a writer.
    if (!lista_.ptr()) lista_ = qp::attr(global("listadosWeb"), nombre_);
    // Values that cannot act as an integer, such as 2.0 or text, skip the sign check and are left
    // to the indexing below, which raises TypeError for them.
    if (PyIndex_Check(indice.ptr())) {
      // The second argument makes an integer too large for the C type raise IndexError instead of
      // being clipped to the limit.
      Py_ssize_t i = PyNumber_AsSsize_t(indice.ptr(), PyExc_IndexError);
      // The converter returns -1 on failure, but -1 is also a value a form may store. Only a
      // pending Python error tells the two apart; without one, the -1 moves on to the range check
      // below.
      if (i == -1 && PyErr_Occurred()) throw nb::python_error();
      if (i < 0) {
        PyErr_Format(PyExc_IndexError, "index %zd is not an entry of %s", i, nombre_.c_str());
        throw nb::python_error();
      }
    }
    // Uses the index as received. The upper bound is not tested above, since the list raises
    // IndexError by itself: in a list of three entries, 2 gives the text of the last one and 3
    // fails.
    return qp::item(qp::item(lista_, indice), 0);
  }

 private:
  // Serves both as the attribute to fetch from listadosWeb and as the list's name in the error
  // message.
  qp::Literal nombre_;
  nb::object lista_;
};

// A conversion whose failure means "no value": the sentinel instead.  Only
// errors (Exception and its kinds) are swallowed; an interrupt or an exit
// of the interpreter still propagates.
template <class F>
nb::object o_valor_vacio(F&& conversion) {
  try {
    return conversion();
  } catch (nb::python_error& e) {
    // Rethrowing keeps the original error intact. When the error does match, it is dropped
    // together with e, so no Python error stays pending for the next call.
    if (!e.matches(PyExc_Exception)) throw;
    return valor_vacio();
  }
}

// "%0.2f" % (float(v) / 100)
nb::object centesimas(nb::handle v) { return dos_decimales(nb::float_(qp::float_value(v) / 100.0)); }

constexpr const char kDocGetGeneradoreTermicos[] = R"(Writes the generators of one service: nominal power (kW) as a '%0.2f'
text, nominal and seasonal efficiencies as fractions,
    RendimientoNominal = float(rendimientoNominal) / 100
    RendimientoEstacional = rendimiento / 100.0
('%0.2f' texts), the energy vector of the fuel and the obtaining mode.
Fuels: Gas Natural GasNatural, Gasóleo-C GasoleoC, GLP GLP, Carbón
Carbon, BiomasaDens BiomasaPellet, Biomasa/Renovable BiomasaOtros,
Biocarburante Biocarburante; Electricidad gives ElectricidadPeninsular
when datosIniciales.extrapeninsular == False, else
ElectricidadBaleares (provincia 'Illes Balears'), ElectricidadCanarias
('Las Palmas', 'Santa Cruz de Tenerife') or ElectricidadCeutayMelilla.
An empty potencia or rendimientoNominal (''), or one whose conversion
fails with an error, is written as valorVacio (the float 99999999.99).

Document calls: one per installation, xml.InstalacionACS (contador 0),
xml.GeneradorDeCalefaccion (1) or xml.GeneradorDeRefrigeracion (2),
with Nombre, Tipo, PotenciaNominal, RendimientoNominal,
RendimientoEstacional, VectorEnergetico, ModoDeObtencion; any other
contador writes nothing but still checks each installation's fuel,
power and nominal efficiency.

Arguments:
  xml            the host XML document
  instalaciones  the service's installations: nombre, generador,
                 combustible, potencia (kW), rendimientoNominal and
                 rendimiento (percent), modoObtencion (default [])
  contador       the service: 0 hot water, 1 heating, 2 cooling
                 (default 0)
  objEdificio    the host building object, for the electricity system
                 (default None, enough when no generator is electric)
Returns: None.
Raises: KeyError for a fuel outside the table; TypeError or ValueError
for a rendimiento that is not a finite number (numeric text
included); AttributeError for missing fields; the generators before
the failing one stay written.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (ElementoType, VectorEnergetico).)";

// For each installation the order is fuel, power, nominal efficiency, then choice of the document
// method. Fuel errors stop the run, while failed conversions of the two figures are replaced by
// the sentinel.
void getGeneradoreTermicos(nb::handle xml, nb::handle instalaciones, nb::handle contador,
                           nb::handle objEdificio) try {
  for (nb::handle inst : qp::iterate(instalaciones)) {
    // The building is reached only from inside the callback, which is why objEdificio may be None
    // as long as no generator is electric. The province is deferred once more and read only if the
    // electricity system depends on it.
    nb::object vector = vector_energetico(qp::attr(inst, "combustible"), [&]() -> nb::object {
      nb::object datos = qp::attr(objEdificio, "datosIniciales");
      return sistema_electrico(qp::attr(datos, "extrapeninsular"),
                               [&] { return qp::attr(datos, "provincia"); });
    });

    nb::object potencia = qp::attr(inst, "potencia");
    // An empty text is tested first, and a value that does not convert ends the same way. The
    // result is thus either text, '24' becoming '24.00', or the sentinel as a float.
    nb::object potenciaNominal =
        qp::equal(potencia, qp::text(""))
            ? valor_vacio()
            : o_valor_vacio([&]() -> nb::object { return dos_decimales_de_float(potencia); });

    nb::object nominal = qp::attr(inst, "rendimientoNominal");
    // Follows the same pattern as the power, with the percentage turned into a fraction: 95
    // becomes '0.95', while '' or 'abc' gives the sentinel.
    nb::object rendimientoNominal =
        qp::equal(nominal, qp::text(""))
            ? valor_vacio()
            : o_valor_vacio([&]() -> nb::object { return centesimas(nominal); });

    const qp::Literal* metodo = nullptr;
    // The position in this array is the service number, so the order must agree with the contador
    // values that getGeneradores passes.
    static const qp::Literal metodos[] = {"InstalacionACS", "GeneradorDeCalefaccion",
                                          "GeneradorDeRefrigeracion"};
    // Matches by Python equality and not by type, so 1.0 or True selects heating just as 1 does.
    // The search stops at the first match.
    for (int servicio = 0; servicio < 3 && !metodo; ++servicio)
      if (qp::equal(contador, nb::int_(servicio))) metodo = &metodos[servicio];
    // Placed after the fuel and the two figures on purpose of order: with an unknown contador
    // nothing is written, yet a fuel outside the table still raises.
    if (!metodo) continue;

    nb::float_ cien(100.0);
    // The seasonal efficiency has no fallback, unlike the nominal one. It is divided as it comes,
    // 250 giving '2.50', so an empty or numeric text raises and this generator is not written.
    qp::method(xml, *metodo)(
        {}, {{"Nombre", qp::attr(inst, "nombre")},
             {"Tipo", qp::attr(inst, "generador")},
             {"PotenciaNominal", potenciaNominal},
             {"RendimientoNominal", rendimientoNominal},
             {"RendimientoEstacional",
              dos_decimales(true_divide(qp::attr(inst, "rendimiento"), cien))},
             {"VectorEnergetico", vector},
             {"ModoDeObtencion", modo_obtencion(qp::attr(inst, "modoObtencion"))}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

constexpr const char kDocGetGeneradores[] = R"(Writes the thermal generators of the building, service by service:
heating, cooling, then domestic hot water, each through the module's
getGeneradoreTermicos(xml, instalaciones=..., contador=1, 2, 0,
objEdificio=objEdificio) with the lists calefaccion.listado,
refrigeracion.listado and ACS.listado of objEdificio.datosIniciales.

Document calls: those of getGeneradoreTermicos; when the three lists
are all equal to [], only xml.datosInstalacionesTermicas().

Arguments:
  xml          the host XML document
  objEdificio  the host building object (required)
Returns: None.
Raises: AttributeError for a building without these lists, and what
getGeneradoreTermicos raises; the generators written before a
failure stay.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (InstalacionesTermicas).)";

void getGeneradores(nb::handle xml, nb::handle objEdificio) try {
  // Walks from the building down to the list on each use, so the test below and the loop after it
  // read the lists separately.
  auto listado = [&](qp::Literal servicio) {
    return qp::attr(qp::attr(qp::attr(objEdificio, "datosIniciales"), servicio), "listado");
  };
  // The tests stop at the first list that is not empty. When only hot water has entries, the loop
  // still runs for all three services, and the empty ones simply write nothing.
  if (es_lista_vacia(listado("calefaccion")) && es_lista_vacia(listado("refrigeracion")) &&
      es_lista_vacia(listado("ACS"))) {
    qp::method(xml, "datosInstalacionesTermicas")();
    return;
  }
  // The order of the pairs is the order of writing, while the number is the code
  // getGeneradoreTermicos expects. Hot water therefore comes last although its code is 0.
  for (const auto& [servicio, contador] :
       {std::pair<qp::Literal, int>{"calefaccion", 1}, {"refrigeracion", 2}, {"ACS", 0}}) {
    // Looked up by name at each pass and called with keywords instead of directly as a C++
    // function, so the name and the argument names must stay equal to those registered below.
    nb::object termicos = global("getGeneradoreTermicos");
    qp::call(termicos, {xml},
             {{"instalaciones", listado(servicio)},
              {"contador", nb::int_(contador)},
              {"objEdificio", objEdificio}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

constexpr const char kDocGetTorresRefrigeracion[] = R"(Writes the cooling towers: the energy they use (kWh/year) as a
'%0.2f' text and their type, item 0 of the entry of
listadosWeb.listadoOpcionesTorreDeRefrigeracion that the record's
item 3 selects.

Document calls: one xml.TorreRefrigeracion per record (Nombre = item 0,
Tipo, ServicioAsociado 'Refrigeración', ConsumoDeEnergia = item 2).

Arguments:
  xml                       the host XML document
  datosTorresRefrigeracion  the building's tower records (default [])
Returns: None.
Raises: IndexError for a short record or an index outside the option
list (negative ones included); TypeError for an index that is not an
integer; TypeError or ValueError for a consumption that is not a
finite number; the towers before the failing one stay written.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (TorresyRefrigeracion).)";

void getTorresRefrigeracion(nb::handle xml, nb::handle datosTorresRefrigeracion) try {
  // One object for the whole call: the option list is fetched for the first tower and reused for
  // the others, and a call without towers does not touch listadosWeb.
  ListaOpciones tipos("listadoOpcionesTorreDeRefrigeracion");
  for (nb::handle torre : qp::iterate(datosTorresRefrigeracion)) {
    // The type is resolved before the document method is reached, so a tower whose index selects
    // no option is not written.
    nb::object tipo = tipos.texto(qp::item(torre, 3));
    qp::method(xml, "TorreRefrigeracion")(
        {}, {{"Nombre", qp::item(torre, 0)},
             {"Tipo", tipo},
             {"ServicioAsociado", qp::unicode_text("Refrigeración")},
             {"ConsumoDeEnergia", dos_decimales_de_float(qp::item(torre, 2))}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

constexpr const char kDocGetVentiladoresyBombas[] = R"(Writes the fans and pumps, fans first (datosVentiladores +
datosBombas): the energy they use (kWh/year) as a '%0.2f' text, their
type and service, item 0 of the option-list entries that items 3 and
12 select: listadoOpcionesVentiladores and
listadoOpcionesServicioVentiladores when item 1 is 'ventiladores',
listadoOpcionesBombas and listadoOpcionesServicioBombas when it is
'bombas'.

Document calls: one xml.VentilacionYBombeo per record (Nombre =
item 0, Tipo, ServicioAsociado, ConsumoDeEnergia = item 2).

Arguments:
  xml                the host XML document
  datosVentiladores  fan records of 13 items or more (default [])
  datosBombas        pump records (default [])
Returns: None.
Raises: ValueError naming the record for a kind other than
'ventiladores' or 'bombas'; TypeError when the two lists cannot be
joined (nothing written); IndexError for a short record or an index
outside an option list; TypeError or ValueError for a consumption
that is not a finite number; the records before the failing one stay
written.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (VentilacionyBombeo).)";

void getVentiladoresyBombas(nb::handle xml, nb::handle datosVentiladores,
                            nb::handle datosBombas) try {
  // Python's own addition, so the sequences must be of kinds that can be joined: a list with a
  // tuple raises TypeError before any record is written. Fans come first because they are the left
  // operand.
  nb::object registros = add(datosVentiladores, datosBombas);
  // Four separate caches, each filled only when a record needs it. A call with pumps alone never
  // reads the two fan lists.
  ListaOpciones tiposVentiladores("listadoOpcionesVentiladores");
  ListaOpciones serviciosVentiladores("listadoOpcionesServicioVentiladores");
  ListaOpciones tiposBombas("listadoOpcionesBombas");
  ListaOpciones serviciosBombas("listadoOpcionesServicioBombas");
  for (nb::handle registro : qp::iterate(registros)) {
    // The kind is taken from the record and not from the argument it arrived in: a record marked
    // 'ventiladores' inside datosBombas is still resolved with the fan lists.
    nb::object clase = qp::item(registro, 1);
    // Both pointers start without a value. Each branch below must set the two of them or throw,
    // and a new kind of record has to keep to that.
    ListaOpciones* tipos;
    ListaOpciones* servicios;
    if (qp::equal(clase, qp::text("ventiladores"))) {
      tipos = &tiposVentiladores;
      servicios = &serviciosVentiladores;
    } else if (qp::equal(clase, qp::text("bombas"))) {
      tipos = &tiposBombas;
      servicios = &serviciosBombas;
    } else {
      // Never written with the texts of the record before it.
      nb::object nombre = qp::item(registro, 0);
      // The %R directives print the repr of both values, so a kind that is not text, or one with
      // stray spaces, can be recognised in the message.
      PyErr_Format(PyExc_ValueError,
                   "fan or pump record %R is of kind %R (item 1), neither 'ventiladores' "
                   "nor 'bombas'",
                   nombre.ptr(), clase.ptr());
      throw nb::python_error();
    }
    nb::object tipo = tipos->texto(qp::item(registro, 3));
    // Item 12 is the highest position read, hence the minimum of 13 items. Type and service are
    // both resolved before the call, so a bad index in either leaves the record unwritten.
    nb::object servicio = servicios->texto(qp::item(registro, 12));
    qp::method(xml, "VentilacionYBombeo")(
        {}, {{"Nombre", qp::item(registro, 0)},
             {"Tipo", tipo},
             {"ServicioAsociado", servicio},
             {"ConsumoDeEnergia", dos_decimales_de_float(qp::item(registro, 2))}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

// getGeneradores finds getGeneradoreTermicos through its Python name, so renaming it here without
// changing that lookup would break the call at run time, not at compile time.
void registra_instalaciones(nb::module_& m) {
  m.def("getGeneradores", &getGeneradores, nb::arg("xml").none(), nb::arg("objEdificio").none(),
        kDocGetGeneradores);
  m.def("getGeneradoreTermicos", &getGeneradoreTermicos, nb::arg("xml").none(),
        nb::arg("instalaciones").none() = nb::list(), nb::arg("contador").none() = nb::int_(0),
        nb::arg("objEdificio").none() = nb::none(),
        kDocGetGeneradoreTermicos);
  m.def("getTorresRefrigeracion", &getTorresRefrigeracion, nb::arg("xml").none(),
        nb::arg("datosTorresRefrigeracion").none() = nb::list(),
        kDocGetTorresRefrigeracion);
  m.def("getVentiladoresyBombas", &getVentiladoresyBombas, nb::arg("xml").none(),
        nb::arg("datosVentiladores").none() = nb::list(),
        nb::arg("datosBombas").none() = nb::list(),
        kDocGetVentiladoresyBombas);
}

}  // namespace quirova::emisor
