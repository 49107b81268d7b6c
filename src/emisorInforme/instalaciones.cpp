// Thermal installations: generators of heating, cooling and domestic hot
// water, cooling towers, fans and pumps.
#include <utility>

#include "emisorInforme/comun.h"

namespace quirova::emisor {

namespace {

bool es_lista_vacia(nb::handle v) { return qp::equal(v, nb::list()); }

// One option list of the host's forms (a list of listadosWeb), read from
// the module the first time a record of the call needs it.
class ListaOpciones {
 public:
  explicit ListaOpciones(const char* nombre) : nombre_(nombre) {}

  // Item 0 (the text) of the entry that a stored index selects.  A
  // negative index is not an entry: a form stores -1 when nothing was
  // chosen, and Python indexing would silently give the last option.
  nb::object texto(nb::handle indice) {
    if (!lista_.is_valid()) lista_ = qp::attr(global("listadosWeb"), nombre_);
    if (PyIndex_Check(indice.ptr())) {
      Py_ssize_t i = PyNumber_AsSsize_t(indice.ptr(), PyExc_IndexError);
      if (i == -1 && PyErr_Occurred()) throw nb::python_error();
      if (i < 0) {
        PyErr_Format(PyExc_IndexError, "index %zd is not an entry of %s", i, nombre_);
        throw nb::python_error();
      }
    }
    return qp::item(qp::item(lista_, indice), 0);
  }

 private:
  const char* nombre_;
  nb::object lista_;
};

// Fuel of a generator -> energy vector of the certificate (made once).
nb::handle tabla_combustibles() {
  static PyObject* tabla = [] {
    nb::dict t;
    for (const auto& [combustible, vector] :
         {std::pair<const char*, const char*>{"Gas Natural", "GasNatural"},
          {"Gasóleo-C", "GasoleoC"},
          {"GLP", "GLP"},
          {"Carbón", "Carbon"},
          {"BiomasaDens", "BiomasaPellet"},
          {"Biomasa/Renovable", "BiomasaOtros"},
          {"Biocarburante", "Biocarburante"}})
      t[qp::text(combustible)] = qp::text(vector);
    return t.release().ptr();  // kept for the life of the process
  }();
  return tabla;
}

// Energy vector of electricity: the electricity system of the building's
// location.
nb::str vector_electrico(nb::handle objEdificio) {
  nb::object datos = qp::attr(objEdificio, "datosIniciales");
  if (qp::equal(qp::attr(datos, "extrapeninsular"), Py_False))
    return qp::text("ElectricidadPeninsular");
  nb::object provincia = qp::attr(datos, "provincia");
  if (qp::equal(provincia, qp::text("Illes Balears"))) return qp::text("ElectricidadBaleares");
  if (qp::equal(provincia, qp::text("Las Palmas")) ||
      qp::equal(provincia, qp::text("Santa Cruz de Tenerife")))
    return qp::text("ElectricidadCanarias");
  return qp::text("ElectricidadCeutayMelilla");
}

// A conversion whose failure means "no value": the sentinel instead.  Only
// errors (Exception and its kinds) are swallowed; an interrupt or an exit
// of the interpreter still propagates.
template <class F>
nb::object o_valor_vacio(F&& conversion) {
  try {
    return conversion();
  } catch (nb::python_error& e) {
    if (!e.matches(PyExc_Exception)) throw;
    return valor_vacio();
  }
}

// "%0.2f" % (float(v) / 100)
nb::object centesimas(nb::handle v) {
  PyObject* f = PyNumber_Float(v.ptr());
  if (!f) throw nb::python_error();
  double d = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return format_fixed2(nb::float_(d / 100.0));
}

void getGeneradoreTermicos(nb::handle xml, nb::handle instalaciones, nb::handle contador,
                           nb::handle objEdificio) try {
  for (nb::handle inst : qp::iterate(instalaciones)) {
    nb::object combustible = qp::attr(inst, "combustible");
    nb::object vector = qp::equal(combustible, qp::text("Electricidad"))
                            ? nb::object(vector_electrico(objEdificio))
                            : qp::item(tabla_combustibles(), combustible);

    nb::object potencia = qp::attr(inst, "potencia");
    nb::object potenciaNominal =
        qp::equal(potencia, qp::text(""))
            ? valor_vacio()
            : o_valor_vacio([&]() -> nb::object { return float_fixed2(potencia); });

    nb::object nominal = qp::attr(inst, "rendimientoNominal");
    nb::object rendimientoNominal =
        qp::equal(nominal, qp::text(""))
            ? valor_vacio()
            : o_valor_vacio([&]() -> nb::object { return centesimas(nominal); });

    const char* metodo = nullptr;
    if (qp::equal(contador, nb::int_(0)))
      metodo = "InstalacionACS";
    else if (qp::equal(contador, nb::int_(1)))
      metodo = "GeneradorDeCalefaccion";
    else if (qp::equal(contador, nb::int_(2)))
      metodo = "GeneradorDeRefrigeracion";
    if (!metodo) continue;

    nb::float_ cien(100.0);
    qp::call(qp::attr(xml, metodo), {},
             {{"Nombre", qp::attr(inst, "nombre")},
              {"Tipo", qp::attr(inst, "generador")},
              {"PotenciaNominal", potenciaNominal},
              {"RendimientoNominal", rendimientoNominal},
              {"RendimientoEstacional",
               format_fixed2(true_divide(qp::attr(inst, "rendimiento"), cien))},
              {"VectorEnergetico", vector},
              {"ModoDeObtencion", modo_obtencion(qp::attr(inst, "modoObtencion"))}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getGeneradores(nb::handle xml, nb::handle objEdificio) try {
  auto listado = [&](const char* servicio) {
    return qp::attr(qp::attr(qp::attr(objEdificio, "datosIniciales"), servicio), "listado");
  };
  if (es_lista_vacia(listado("calefaccion")) && es_lista_vacia(listado("refrigeracion")) &&
      es_lista_vacia(listado("ACS"))) {
    qp::call(qp::attr(xml, "datosInstalacionesTermicas"));
    return;
  }
  for (const auto& [servicio, contador] :
       {std::pair<const char*, int>{"calefaccion", 1}, {"refrigeracion", 2}, {"ACS", 0}}) {
    nb::object termicos = global("getGeneradoreTermicos");
    qp::call(termicos, {xml},
             {{"instalaciones", listado(servicio)},
              {"contador", nb::int_(contador)},
              {"objEdificio", objEdificio}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getTorresRefrigeracion(nb::handle xml, nb::handle datosTorresRefrigeracion) try {
  ListaOpciones tipos("listadoOpcionesTorreDeRefrigeracion");
  for (nb::handle torre : qp::iterate(datosTorresRefrigeracion)) {
    nb::object tipo = tipos.texto(qp::item(torre, 3));
    qp::call(qp::attr(xml, QP_TEXTO("TorreRefrigeracion")), {},
             {{QP_TEXTO("Nombre"), qp::item(torre, 0)},
              {QP_TEXTO("Tipo"), tipo},
              {QP_TEXTO("ServicioAsociado"), QP_TEXTO("Refrigeración")},
              {QP_TEXTO("ConsumoDeEnergia"), float_fixed2(qp::item(torre, 2))}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getVentiladoresyBombas(nb::handle xml, nb::handle datosVentiladores,
                            nb::handle datosBombas) try {
  PyObject* todos = PyNumber_Add(datosVentiladores.ptr(), datosBombas.ptr());
  if (!todos) throw nb::python_error();
  nb::object registros = nb::steal(todos);
  ListaOpciones tiposVentiladores("listadoOpcionesVentiladores");
  ListaOpciones serviciosVentiladores("listadoOpcionesServicioVentiladores");
  ListaOpciones tiposBombas("listadoOpcionesBombas");
  ListaOpciones serviciosBombas("listadoOpcionesServicioBombas");
  for (nb::handle registro : qp::iterate(registros)) {
    nb::object clase = qp::item(registro, 1);
    ListaOpciones* tipos;
    ListaOpciones* servicios;
    if (qp::equal(clase, QP_TEXTO("ventiladores"))) {
      tipos = &tiposVentiladores;
      servicios = &serviciosVentiladores;
    } else if (qp::equal(clase, QP_TEXTO("bombas"))) {
      tipos = &tiposBombas;
      servicios = &serviciosBombas;
    } else {
      // Never written with the texts of the record before it.
      nb::object nombre = qp::item(registro, 0);
      PyErr_Format(PyExc_ValueError,
                   "fan or pump record %R is of kind %R (item 1), neither 'ventiladores' "
                   "nor 'bombas'",
                   nombre.ptr(), clase.ptr());
      throw nb::python_error();
    }
    nb::object tipo = tipos->texto(qp::item(registro, 3));
    nb::object servicio = servicios->texto(qp::item(registro, 12));
    qp::call(qp::attr(xml, QP_TEXTO("VentilacionYBombeo")), {},
             {{QP_TEXTO("Nombre"), qp::item(registro, 0)},
              {QP_TEXTO("Tipo"), tipo},
              {QP_TEXTO("ServicioAsociado"), servicio},
              {QP_TEXTO("ConsumoDeEnergia"), float_fixed2(qp::item(registro, 2))}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

void registra_instalaciones(nb::module_& m) {
  m.def("getGeneradores", &getGeneradores, nb::arg("xml").none(), nb::arg("objEdificio").none(),
        "Writes the thermal generators of the building: heating\n"
        "(xml.GeneradorDeCalefaccion), cooling (xml.GeneradorDeRefrigeracion)\n"
        "and domestic hot water (xml.InstalacionACS), in that order, through\n"
        "getGeneradoreTermicos(xml, instalaciones=..., contador=1, 2, 0,\n"
        "objEdificio=objEdificio).  When the lists calefaccion.listado,\n"
        "refrigeracion.listado and ACS.listado of objEdificio.datosIniciales\n"
        "are all equal to [], the only call is xml.datosInstalacionesTermicas().\n\n"
        "  xml         the host's certificate document (required)\n"
        "  objEdificio the host building (required)\n\n"
        "Returns None.  Raises AttributeError for a building without these\n"
        "lists and whatever getGeneradoreTermicos raises; generators written\n"
        "before a failure stay in the document.\n"
        "Reference: official certificate format v2.0, InstalacionesTermicas.");
  m.def("getGeneradoreTermicos", &getGeneradoreTermicos, nb::arg("xml").none(),
        nb::arg("instalaciones").none() = nb::list(), nb::arg("contador").none() = nb::int_(0),
        nb::arg("objEdificio").none() = nb::none(),
        "Writes one generator element per installation of one service.\n\n"
        "  xml           the host's certificate document (required)\n"
        "  instalaciones host installations (nombre, generador, combustible,\n"
        "                potencia kW, rendimientoNominal and rendimiento in\n"
        "                percent, modoObtencion); default []\n"
        "  contador      the service: 0 hot water (xml.InstalacionACS, the\n"
        "                default), 1 heating (xml.GeneradorDeCalefaccion),\n"
        "                2 cooling (xml.GeneradorDeRefrigeracion); any other\n"
        "                value writes nothing but still checks each installation's\n"
        "                fuel, power and nominal efficiency\n"
        "  objEdificio   the host building; its datosIniciales.extrapeninsular\n"
        "                and provincia give the electricity system (default None,\n"
        "                enough when no generator is electric)\n\n"
        "Fields: PotenciaNominal '%0.2f' of float(potencia) in kW;\n"
        "RendimientoNominal '%0.2f' of float(rendimientoNominal) / 100;\n"
        "RendimientoEstacional '%0.2f' of rendimiento / 100.0 (fractions);\n"
        "VectorEnergetico from the fuel: Gas Natural GasNatural, Gasóleo-C\n"
        "GasoleoC, GLP GLP, Carbón Carbon, BiomasaDens BiomasaPellet,\n"
        "Biomasa/Renovable BiomasaOtros, Biocarburante Biocarburante;\n"
        "Electricidad: ElectricidadPeninsular when extrapeninsular == False,\n"
        "else ElectricidadBaleares (Illes Balears), ElectricidadCanarias (Las\n"
        "Palmas, Santa Cruz de Tenerife) or ElectricidadCeutayMelilla.\n"
        "An empty potencia or rendimientoNominal, or one whose conversion\n"
        "fails with an error, is written as valorVacio (99999999.99, a float).\n\n"
        "Returns None.  Raises KeyError for a fuel outside the table,\n"
        "TypeError/ValueError for a rendimiento that is not a finite number\n"
        "(numeric text included), AttributeError for missing fields; the\n"
        "generators before the failing one stay written.\n"
        "Reference: official certificate format v2.0, ElementoType.");
  m.def("getTorresRefrigeracion", &getTorresRefrigeracion, nb::arg("xml").none(),
        nb::arg("datosTorresRefrigeracion").none() = nb::list(),
        "Writes one xml.TorreRefrigeracion per cooling-tower record: Nombre =\n"
        "item 0, Tipo = item 0 of the entry of\n"
        "listadosWeb.listadoOpcionesTorreDeRefrigeracion that item 3 selects,\n"
        "ServicioAsociado 'Refrigeración', ConsumoDeEnergia = '%0.2f' of\n"
        "float(item 2), the energy used in kWh/year.\n\n"
        "  xml                      the host's certificate document (required)\n"
        "  datosTorresRefrigeracion tower records; default []\n\n"
        "Returns None.  Raises IndexError for a short record or an index\n"
        "outside the option list (negative ones included), TypeError for an\n"
        "index that is not an integer, ValueError/TypeError for a consumption\n"
        "that is not a finite number; towers before it stay written.\n"
        "Reference: official certificate format v2.0, TorresyRefrigeracion.");
  m.def("getVentiladoresyBombas", &getVentiladoresyBombas, nb::arg("xml").none(),
        nb::arg("datosVentiladores").none() = nb::list(),
        nb::arg("datosBombas").none() = nb::list(),
        "Writes one xml.VentilacionYBombeo per fan and pump record, fans first\n"
        "(datosVentiladores + datosBombas): Nombre = item 0, Tipo and\n"
        "ServicioAsociado = item 0 of the option-list entries that items 3\n"
        "and 12 select (listadoOpcionesVentiladores and\n"
        "listadoOpcionesServicioVentiladores when item 1 is 'ventiladores',\n"
        "listadoOpcionesBombas and listadoOpcionesServicioBombas when it is\n"
        "'bombas'), ConsumoDeEnergia = '%0.2f' of float(item 2), kWh/year.\n\n"
        "  xml               the host's certificate document (required)\n"
        "  datosVentiladores fan records (13 items or more); default []\n"
        "  datosBombas       pump records; default []\n\n"
        "Returns None.  Raises ValueError naming the record for a kind other\n"
        "than 'ventiladores' or 'bombas', TypeError when the two lists cannot\n"
        "be joined (nothing written then), IndexError for a short record or\n"
        "an index outside an option list, ValueError/TypeError for a\n"
        "consumption that is not a finite number; records before the failing\n"
        "one stay written.\n"
        "Reference: official certificate format v2.0, VentilacionyBombeo.");
}

}  // namespace quirova::emisor
