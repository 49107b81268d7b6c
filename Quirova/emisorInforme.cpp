// Quirova.emisorInforme: writes the official energy-performance certificate
// of a building as an XML file through the host's XML document.
//
// The driver `emisorInforme` creates the document, runs every section
// builder under its own guard (a failing section is logged and its Spanish
// message appended to the document's `logErrores`), saves the file and
// returns the document.  The builders are module-level functions; each
// reads the host's building model and makes one document call per element,
// with the element's fields as keyword arguments in the certificate's order.
//
// Host names are bound as module attributes at import and looked up there
// at call time, like a Python module's globals, so a host may replace one.
// Builders are looked up the same way by the driver; a section whose
// builder is not (yet) in the module fails under its guard.
#include <nanobind/nanobind.h>

#include "pyutil/module.h"

#include <functional>
#include <initializer_list>
#include <utility>

#include "pyutil/pyvalue.h"
#include "pyutil/writer_errors.h"
#include "pyutil/writer_values.h"

namespace nb = nanobind;
namespace qp = quirova::py;

// Adds this function to the traceback of a Python error passing through.
#define QUIROVA_FRAME(e) qp::rethrow_with_frame(e, "Quirova/emisorInforme.cpp", __func__, __LINE__)

namespace {

using Kw = std::initializer_list<std::pair<const char*, nb::handle>>;

// Empty-value sentinel, written where the host has no value.
constexpr double kValorVacio = 99999999.99;
// Its text ("%s" of the float) and its truncation toward zero.
constexpr const char* kValorVacioTexto = "99999999.99";
constexpr long kValorVacioEntero = 99999999;

// The module object (a strong reference kept for the process lifetime).
PyObject* g_module = nullptr;

// A global name of this module as Python code in it would see it: the
// module's own attribute, else a built-in, else NameError.
nb::object global(const char* name) {
  return quirova::py::global_name(PyModule_GetDict(g_module), name);
}

// `from module import name`, the interpreter's ImportError when missing.
nb::object from_import(const char* module, const char* name) {
  nb::object fromlist = nb::make_tuple(name);
  PyObject* mod = PyImport_ImportModuleLevel(module, nullptr, nullptr, fromlist.ptr(), 0);
  if (!mod) throw nb::python_error();
  nb::object m = nb::steal(mod);
  PyObject* v = PyObject_GetAttrString(m.ptr(), name);
  if (!v) {
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
      PyErr_Clear();
      PyErr_Format(PyExc_ImportError, "cannot import name '%s' from '%s'", name, module);
    }
    throw nb::python_error();
  }
  return nb::steal(v);
}

// fn(*args, **kw), keywords in the given order.
nb::object call(nb::handle fn, std::initializer_list<nb::handle> args, Kw kw = {}) {
  for (nb::handle a : args)
    if (!a.is_valid()) qp::raise(PyExc_SystemError, "missing argument value");
  for (const auto& p : kw)
    if (!p.second.is_valid()) qp::raise(PyExc_SystemError, "missing keyword value");
  nb::tuple t = nb::steal<nb::tuple>(PyTuple_New((Py_ssize_t)args.size()));
  if (!t.is_valid()) throw nb::python_error();
  Py_ssize_t i = 0;
  for (nb::handle a : args) PyTuple_SET_ITEM(t.ptr(), i++, nb::borrow(a).release().ptr());
  nb::dict kwargs;
  for (const auto& [name, value] : kw) kwargs[name] = value;
  PyObject* r = PyObject_Call(fn.ptr(), t.ptr(), kwargs.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

// Runs fn(element) for each element of a host iterable, in order.
void for_each(nb::handle iterable, const std::function<void(nb::handle)>& fn) {
  PyObject* it = PyObject_GetIter(iterable.ptr());
  if (!it) throw nb::python_error();
  nb::object iter = nb::steal(it);
  while (true) {
    PyObject* x = PyIter_Next(it);
    if (!x) {
      if (PyErr_Occurred()) throw nb::python_error();
      return;
    }
    nb::object element = nb::steal(x);
    fn(element);
  }
}

nb::object valor_vacio() { return nb::float_(kValorVacio); }

// ---------------------------------------------------------------------------
// Shared helpers

nb::str modo_obtencion(nb::handle modo) {
  if (qp::py_contains(modo, nb::str("Conocid"))) return nb::str("Usuario");
  if (qp::py_contains(modo, nb::str("Estim"))) return nb::str("Estimado");
  return nb::str("PorDefecto");
}

// The host's programme version: byte text in the Windows-1252 code page,
// decoded; text is passed unchanged.
nb::object texto_procedimiento(nb::handle version) {
  PyObject* v = version.ptr();
  if (PyUnicode_Check(v)) return nb::borrow(version);
  if (PyBytes_Check(v) || PyByteArray_Check(v)) {
    const char* data = PyBytes_Check(v) ? PyBytes_AS_STRING(v) : PyByteArray_AS_STRING(v);
    Py_ssize_t n = PyBytes_Check(v) ? PyBytes_GET_SIZE(v) : PyByteArray_GET_SIZE(v);
    PyObject* r = PyUnicode_Decode(data, n, "cp1252", "strict");
    if (!r) throw nb::python_error();
    return nb::steal(r);
  }
  PyErr_Format(PyExc_TypeError, "programaVersion must be text or cp1252 bytes, not %.100s",
               Py_TYPE(v)->tp_name);
  throw nb::python_error();
}

// Localizacion().getCCAA(provincia), on an object the caller created.
nb::object ccaa(nb::handle localizacion, nb::handle provincia) {
  return call(qp::attr(localizacion, "getCCAA"), {provincia});
}

// ---------------------------------------------------------------------------
// Certifier, identification, personalised data, inspections

void getDatosDelCertificador(nb::handle xml, nb::handle datosAdmin,
                             nb::handle fechaElaboracionCertificado) try {
  nb::object loc = call(global("Localizacion"), {});
  nb::object metodo = qp::attr(xml, "DatosDelCertificador");
  auto pos = [&](Py_ssize_t i) { return qp::item(datosAdmin, i); };
  call(metodo, {},
       {{"NombreyApellidos", pos(11)},
        {"NIF", pos(19)},
        {"RazonSocial", pos(10)},
        {"NIFEntidad", pos(20)},
        {"Domicilio", pos(21)},
        {"Municipio", pos(23)},
        {"CodigoPostal", pos(24)},
        {"Provincia", pos(22)},
        {"ComunidadAutonoma", ccaa(loc, pos(22))},
        {"Email", pos(13)},
        {"Telefono", pos(12)},
        {"Titulacion", pos(25)},
        {"Fecha", fechaElaboracionCertificado}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

nb::str tipo_de_edificio(nb::handle objEdificio) {
  nb::object programa = qp::attr(objEdificio, "programa");
  nb::object datos = qp::attr(objEdificio, "datosIniciales");
  if (qp::py_equal(programa, nb::str("Residencial"))) {
    nb::object tipo = qp::attr(datos, "tipoEdificio");
    if (qp::py_equal(tipo, nb::str("Unifamiliar"))) return nb::str("ViviendaUnifamiliar");
    if (qp::py_equal(tipo, nb::str("Bloque de Viviendas"))) return nb::str("BloqueDeViviendaCompleto");
    return nb::str("ViviendaIndividualEnBloque");
  }
  nb::object uso = qp::attr(datos, "tipoUsoTerciario");
  if (qp::py_equal(uso, nb::str("Edificio completo"))) return nb::str("EdificioUsoTerciario");
  return nb::str("LocalUsoTerciario");
}

void getIdentificacionEdificio(nb::handle xml, nb::handle objEdificio, nb::handle datosAdmin,
                               nb::handle tipoProcedimiento) try {
  nb::object loc = call(global("Localizacion"), {});
  auto pos = [&](Py_ssize_t i) { return qp::item(datosAdmin, i); };
  nb::object municipio = pos(2);
  if (qp::py_equal(municipio, nb::str("Otro"))) municipio = pos(4);
  nb::str tipo = tipo_de_edificio(objEdificio);
  nb::object metodo = qp::attr(xml, "IdentificacionEdificio");
  auto inicial = [&](const char* name) {
    return qp::attr(qp::attr(objEdificio, "datosIniciales"), name);
  };
  call(metodo, {},
       {{"NombreDelEdificio", pos(0)},
        {"Direccion", pos(1)},
        {"Municipio", municipio},
        {"CodigoPostal", pos(14)},
        {"Provincia", pos(3)},
        {"ComunidadAutonoma", ccaa(loc, pos(3))},
        {"ZonaClimatica", inicial("zonaHE1")},
        {"AnoConstruccion", inicial("annoConstruccion")},
        {"ReferenciaCatastral", pos(15)},
        {"TipoDeEdificio", tipo},
        {"NormativaVigente", inicial("normativaVigente")},
        {"Procedimiento", texto_procedimiento(global("programaVersion"))},
        {"AlcanceInformacionXML", tipoProcedimiento}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getDatosPersonalizados(nb::handle xml) try {
  nb::str fecha = qp::join_date(call(global("getFechaActualConFormatoAdecuado"), {}), 3, true);
  call(qp::attr(xml, "DatosPersonalizados"), {},
       {{"Aplicacion", nb::str("VOKA")}, {"FechaGeneracion", fecha}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getPruebasComprobacionesInspecciones(nb::handle xml, nb::handle configuracionInforme) try {
  nb::object datos = qp::item(configuracionInforme, 3);
  nb::object fechaVisita;
  try {
    fechaVisita = qp::join_date(qp::item(configuracionInforme, 6), 3, false);
  } catch (...) {
    // No usable visit date: the certificate says so with a dash.
    qp::caught_exception();
    fechaVisita = nb::str("-");
  }
  call(qp::attr(xml, "PruebasComprobacionesInspecciones"), {},
       {{"FechaVisita", fechaVisita}, {"Datos", datos}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// ---------------------------------------------------------------------------
// General data and geometry

void getDatosGeneralesYGeometria(nb::handle xml, nb::handle objEdificio) try {
  auto datos = [&]() { return qp::attr(objEdificio, "datosIniciales"); };
  auto inicial = [&](const char* name) { return qp::attr(datos(), name); };

  nb::object volumen = call(global("calculoVolumenEspacioHabitable"), {},
                            {{"superficie", inicial("area")}, {"altura", inicial("altura")}});
  nb::object calefactada = call(global("calculoPorcentajeCubiertoInstalacion"), {},
                                {{"listadoInstalaciones", inicial("calefaccion")},
                                 {"superficie", inicial("area")}});
  nb::object refrigerada = call(global("calculoPorcentajeCubiertoInstalacion"), {},
                                {{"listadoInstalaciones", inicial("refrigeracion")},
                                 {"superficie", inicial("area")}});
  nb::object compacidad = call(global("calculoCompacidad"), {},
                               {{"listadoCerramientos", inicial("listadoCerramientos")},
                                {"volumenEspacioHabitable", volumen}});

  const bool residencial = qp::py_equal(qp::attr(objEdificio, "programa"), nb::str("Residencial"));
  nb::object metodo = qp::attr(xml, "DatosGeneralesyGeometria");

  // Every value is computed before the document is called.
  nb::str plantasSobre(kValorVacioTexto);
  nb::int_ plantasBajo(kValorVacioEntero);
  nb::str superficie = qp::format_fixed2(inicial("area"));
  nb::str volumenTxt = qp::format_fixed2(volumen);
  nb::str compacidadTxt = qp::format_fixed2(compacidad);
  nb::object pctCal = qp::whole_percent(calefactada);
  nb::object pctRef = qp::whole_percent(refrigerada);
  nb::object imagen = inicial("imagen");
  nb::object plano = inicial("plano");
  nb::str densidad = qp::format_fixed2(inicial("cargasInternas"));
  nb::object ventilacionResidencial;
  if (residencial) ventilacionResidencial = inicial("tasaVentilacion");
  nb::str ventilacionTotal = qp::format_fixed2(
      qp::true_divide(qp::attr(qp::attr(objEdificio, "datosGlobales"), "renh"), inicial("altura")));
  nb::str acs = qp::format_fixed2(inicial("Q_ACS"));

  if (residencial) {
    call(metodo, {},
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
          {"VentilacionUsoResidencial", ventilacionResidencial},
          {"VentilacionTotal", ventilacionTotal},
          {"DemandaDiariaACS", acs}});
  } else {
    call(metodo, {},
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
          {"VentilacionTotal", ventilacionTotal},
          {"DemandaDiariaACS", acs}});
  }

  static const char* const orientaciones[8][2] = {{"N", "Norte"}, {"NE", "NE"},   {"E", "Este"},
                                                   {"SE", "SE"},   {"S", "Sur"},   {"SO", "SO"},
                                                   {"O", "Oeste"}, {"NO", "NO"}};
  nb::object cerramientos = inicial("listadoCerramientos");
  nb::object pct[8];
  for (int i = 0; i < 8; ++i) {
    pct[i] = call(global("calculoSuperficieAcristalada"), {},
                  {{"listadoCerramientos", cerramientos},
                   {"orientacion", nb::str(orientaciones[i][1])}});
  }
  nb::object enteros[8];
  for (int i = 0; i < 8; ++i) enteros[i] = qp::whole_percent(pct[i]);
  call(qp::attr(xml, "PorcentajeSuperficieAcristalada"), {},
       {{orientaciones[0][0], enteros[0]},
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

// ---------------------------------------------------------------------------
// Envelope

nb::dict tabla_tipo_cerramiento() {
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

bool es_lista_vacia(nb::handle v) { return qp::py_equal(v, nb::list()); }

void getCerramientosOpacos(nb::handle xml, nb::handle cerramientos) try {
  if (es_lista_vacia(cerramientos)) {
    call(qp::attr(xml, "CerramientoOpaco"), {},
         {{"Nombre", nb::str(kValorVacioTexto)},
          {"Tipo", nb::str("Adiabatico")},
          {"Superficie", valor_vacio()},
          {"Orientacion", nb::str("Vertical")},
          {"Transmitancia", valor_vacio()},
          {"ModoDeObtencion", nb::str("PorDefecto")},
          {"Capas", nb::list()}});
    return;
  }
  for_each(cerramientos, [&](nb::handle c) {
    nb::object tipo = qp::attr(c, "tipo");
    nb::object orientacion;
    if (qp::py_equal(tipo, nb::str("Partición Interior"))) {
      orientacion = qp::py_equal(qp::attr(c, "enContactoCon"), nb::str("vertical"))
                        ? nb::str("Vertical")
                        : nb::str("Horizontal");
    } else {
      orientacion = qp::attr(c, "orientacion");
      if (qp::py_equal(orientacion, nb::str("Techo"))) orientacion = nb::str("Horizontal");
    }
    nb::object metodo = qp::attr(xml, "CerramientoOpaco");
    auto tipo_certificado = [&]() {
      nb::object tabla = global("diccTipoCerramiento");
      nb::object fila = tabla[qp::attr(c, "tipo")];
      return nb::object(fila[qp::attr(c, "enContactoCon")]);
    };
    call(metodo, {},
         {{"Nombre", qp::attr(c, "nombre")},
          {"Tipo", tipo_certificado()},
          {"Superficie", qp::format_fixed2(qp::attr(c, "superficieBruta"))},
          {"Orientacion", orientacion},
          {"Transmitancia", qp::format_fixed2(qp::attr(c, "U"))},
          {"ModoDeObtencion", modo_obtencion(qp::attr(c, "modoObtencion"))},
          {"Capas", nb::list()}});
  });
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getHuecosyLucernarios(nb::handle xml, nb::handle huecos) try {
  if (es_lista_vacia(huecos)) {
    call(qp::attr(xml, "Hueco"), {},
         {{"Nombre", nb::str(kValorVacioTexto)},
          {"Tipo", nb::str("Hueco")},
          {"Superficie", valor_vacio()},
          {"Transmitancia", valor_vacio()},
          {"FactorSolar", valor_vacio()},
          {"ModoDeObtencionTransmitancia", nb::str("Estimado")},
          {"ModoDeObtencionFactorSolar", nb::str("Estimado")},
          {"Orientacion", nb::str("Norte")}});
    return;
  }
  for_each(huecos, [&](nb::handle h) {
    nb::str modo = qp::py_equal(qp::attr(h, "__tipo__"), nb::str("HuecoConocidas"))
                       ? nb::str("Conocidas")
                       : nb::str("Estimadas");
    nb::object orientacion = qp::attr(h, "orientacion");
    if (qp::py_equal(orientacion, nb::str("Techo"))) orientacion = nb::str("Horizontal");
    nb::object metodo = qp::attr(xml, "Hueco");
    call(metodo, {},
         {{"Nombre", qp::attr(h, "descripcion")},
          {"Tipo", qp::attr(h, "tipo")},
          {"Superficie", qp::float_fixed2(qp::attr(h, "superficie"))},
          {"Transmitancia", qp::format_fixed2(call(qp::attr(h, "calculoUhueco"), {}))},
          {"FactorSolar", qp::float_fixed2(call(qp::attr(h, "calculoFShueco"), {}))},
          {"ModoDeObtencionTransmitancia", modo_obtencion(modo)},
          {"ModoDeObtencionFactorSolar", modo_obtencion(modo)},
          {"Orientacion", orientacion}});
  });
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getPuentesTermicos(nb::handle xml, nb::handle puentesTermicos) try {
  for_each(puentesTermicos, [&](nb::handle pt) {
    nb::str modo = qp::py_equal(qp::item(pt, 5), nb::str("usuario_fi"))
                       ? modo_obtencion(nb::str("Conocid"))
                       : modo_obtencion(nb::str("PorDefecto"));
    nb::object metodo = qp::attr(xml, "PuenteTermico");
    call(metodo, {},
         {{"Nombre", qp::item(pt, 0)},
          {"Tipo", qp::item(pt, 2)},
          {"Longitud", qp::float_fixed2(qp::item(pt, 4))},
          {"Transmitancia", qp::float_fixed2(qp::item(pt, 3))},
          {"ModoDeObtencion", modo}});
  });
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// ---------------------------------------------------------------------------
// Thermal installations

// Item 0 (the text) of the entry of a host option list that a stored index
// selects.  A negative index is not an entry: forms store -1 when nothing
// was chosen, and Python indexing would silently give the last option.
nb::object texto_opcion(nb::handle lista, nb::handle indice, const char* nombre) {
  if (PyIndex_Check(indice.ptr())) {
    Py_ssize_t i = PyNumber_AsSsize_t(indice.ptr(), PyExc_IndexError);
    if (i == -1 && PyErr_Occurred()) throw nb::python_error();
    if (i < 0) {
      PyErr_Format(PyExc_IndexError, "index %zd is not an entry of %s", i, nombre);
      throw nb::python_error();
    }
  }
  PyObject* entrada = PyObject_GetItem(lista.ptr(), indice.ptr());
  if (!entrada) throw nb::python_error();
  return qp::item(nb::steal(entrada), 0);
}

nb::object opcion(const char* lista, nb::handle indice) {
  return texto_opcion(qp::attr(global("listadosWeb"), lista), indice, lista);
}

// Fuel of a generator -> energy vector of the certificate.
nb::dict tabla_combustibles() {
  nb::dict t;
  for (const auto& [combustible, vector] :
       {std::pair<const char*, const char*>{"Gas Natural", "GasNatural"},
        {"Gasóleo-C", "GasoleoC"},
        {"GLP", "GLP"},
        {"Carbón", "Carbon"},
        {"BiomasaDens", "BiomasaPellet"},
        {"Biomasa/Renovable", "BiomasaOtros"},
        {"Biocarburante", "Biocarburante"}})
    t[combustible] = nb::str(vector);
  return t;
}

// Energy vector of electricity: the electricity system of the building's
// location.
nb::str vector_electrico(nb::handle objEdificio) {
  nb::object datos = qp::attr(objEdificio, "datosIniciales");
  if (qp::py_equal(qp::attr(datos, "extrapeninsular"), Py_False))
    return nb::str("ElectricidadPeninsular");
  nb::object provincia = qp::attr(datos, "provincia");
  if (qp::py_equal(provincia, nb::str("Illes Balears"))) return nb::str("ElectricidadBaleares");
  if (qp::py_equal(provincia, nb::str("Las Palmas")) ||
      qp::py_equal(provincia, nb::str("Santa Cruz de Tenerife")))
    return nb::str("ElectricidadCanarias");
  return nb::str("ElectricidadCeutayMelilla");
}

// A conversion whose failure means "no value": the sentinel instead.  Only
// errors (Exception and below) are swallowed; an interrupt or an exit of
// the interpreter still propagates.
template <class F>
nb::object o_valor_vacio(F&& conversion) {
  try {
    return conversion();
  } catch (nb::python_error& e) {
    if (!e.matches(PyExc_Exception)) throw;
    return valor_vacio();
  }
}

void getGeneradoreTermicos(nb::handle xml, nb::handle instalaciones, nb::handle contador,
                           nb::handle objEdificio) try {
  nb::object combustibles;
  for_each(instalaciones, [&](nb::handle inst) {
    nb::object combustible = qp::attr(inst, "combustible");
    nb::object vector;
    if (qp::py_equal(combustible, nb::str("Electricidad"))) {
      vector = vector_electrico(objEdificio);
    } else {
      if (!combustibles.is_valid()) combustibles = tabla_combustibles();
      PyObject* v = PyObject_GetItem(combustibles.ptr(), combustible.ptr());
      if (!v) throw nb::python_error();
      vector = nb::steal(v);
    }

    nb::object potencia = qp::attr(inst, "potencia");
    nb::object potenciaNominal =
        qp::py_equal(potencia, nb::str(""))
            ? valor_vacio()
            : o_valor_vacio([&]() -> nb::object { return qp::float_fixed2(potencia); });

    nb::object rendimiento = qp::attr(inst, "rendimientoNominal");
    nb::object rendimientoNominal =
        qp::py_equal(rendimiento, nb::str(""))
            ? valor_vacio()
            : o_valor_vacio([&]() -> nb::object {
                return qp::format_fixed2(nb::float_(qp::to_double(rendimiento) / 100.0));
              });

    const char* metodo = nullptr;
    if (qp::py_equal(contador, nb::int_(0)))
      metodo = "InstalacionACS";
    else if (qp::py_equal(contador, nb::int_(1)))
      metodo = "GeneradorDeCalefaccion";
    else if (qp::py_equal(contador, nb::int_(2)))
      metodo = "GeneradorDeRefrigeracion";
    if (!metodo) return;

    call(qp::attr(xml, metodo), {},
         {{"Nombre", qp::attr(inst, "nombre")},
          {"Tipo", qp::attr(inst, "generador")},
          {"PotenciaNominal", potenciaNominal},
          {"RendimientoNominal", rendimientoNominal},
          {"RendimientoEstacional",
           qp::format_fixed2(qp::true_divide(qp::attr(inst, "rendimiento"), nb::float_(100.0)))},
          {"VectorEnergetico", vector},
          {"ModoDeObtencion", modo_obtencion(qp::attr(inst, "modoObtencion"))}});
  });
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getGeneradores(nb::handle xml, nb::handle objEdificio) try {
  auto listado = [&](const char* servicio) {
    return qp::attr(qp::attr(qp::attr(objEdificio, "datosIniciales"), servicio), "listado");
  };
  if (es_lista_vacia(listado("calefaccion")) && es_lista_vacia(listado("refrigeracion")) &&
      es_lista_vacia(listado("ACS"))) {
    call(qp::attr(xml, "datosInstalacionesTermicas"), {});
    return;
  }
  for (const auto& [servicio, contador] :
       {std::pair<const char*, int>{"calefaccion", 1}, {"refrigeracion", 2}, {"ACS", 0}}) {
    nb::object termicos = global("getGeneradoreTermicos");
    call(termicos, {xml},
         {{"instalaciones", listado(servicio)},
          {"contador", nb::int_(contador)},
          {"objEdificio", objEdificio}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getTorresRefrigeracion(nb::handle xml, nb::handle datosTorresRefrigeracion) try {
  for_each(datosTorresRefrigeracion, [&](nb::handle torre) {
    nb::object tipo = opcion("listadoOpcionesTorreDeRefrigeracion", qp::item(torre, 3));
    call(qp::attr(xml, "TorreRefrigeracion"), {},
         {{"Nombre", qp::item(torre, 0)},
          {"Tipo", tipo},
          {"ServicioAsociado", nb::str("Refrigeración")},
          {"ConsumoDeEnergia", qp::float_fixed2(qp::item(torre, 2))}});
  });
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getVentiladoresyBombas(nb::handle xml, nb::handle datosVentiladores,
                            nb::handle datosBombas) try {
  PyObject* todos = PyNumber_Add(datosVentiladores.ptr(), datosBombas.ptr());
  if (!todos) throw nb::python_error();
  for_each(nb::steal(todos), [&](nb::handle registro) {
    nb::object clase = qp::item(registro, 1);
    const char* tipos;
    const char* servicios;
    if (qp::py_equal(clase, nb::str("ventiladores"))) {
      tipos = "listadoOpcionesVentiladores";
      servicios = "listadoOpcionesServicioVentiladores";
    } else if (qp::py_equal(clase, nb::str("bombas"))) {
      tipos = "listadoOpcionesBombas";
      servicios = "listadoOpcionesServicioBombas";
    } else {
      // Never written with another record's texts.
      nb::object nombre = qp::item(registro, 0);
      PyErr_Format(PyExc_ValueError,
                   "fan or pump record %R is of kind %R (item 1), neither 'ventiladores' "
                   "nor 'bombas'",
                   nombre.ptr(), clase.ptr());
      throw nb::python_error();
    }
    nb::object tipo = opcion(tipos, qp::item(registro, 3));
    nb::object servicio = opcion(servicios, qp::item(registro, 12));
    call(qp::attr(xml, "VentilacionYBombeo"), {},
         {{"Nombre", qp::item(registro, 0)},
          {"Tipo", tipo},
          {"ServicioAsociado", servicio},
          {"ConsumoDeEnergia", qp::float_fixed2(qp::item(registro, 2))}});
  });
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// ---------------------------------------------------------------------------
// Lighting and operating conditions

bool es_residencial(nb::handle objEdificio) {
  return qp::py_equal(qp::attr(objEdificio, "programa"), nb::str("Residencial"));
}

void getInstalacionesIluminacion(nb::handle xml, nb::handle objEdificio) try {
  if (es_residencial(objEdificio)) return;
  auto sistemas = [&]() {
    return qp::attr(qp::attr(objEdificio, "datosIniciales"), "sistemasIluminacion");
  };
  double total = 0.0;
  for_each(sistemas(), [&](nb::handle s) { total += qp::to_double(qp::item(s, 2)); });
  nb::object metodo = qp::attr(xml, "PotenciaTotalInstaladaIluminacion");
  nb::object area = qp::attr(qp::attr(objEdificio, "datosIniciales"), "area");
  call(metodo, {},
       {{"PotenciaTotalInstalada", qp::float_fixed2(qp::true_divide(nb::float_(total), area))}});

  for_each(sistemas(), [&](nb::handle s) {
    nb::object m = qp::attr(xml, "InstalacionIluminacion");
    call(m, {},
         {{"Nombre", qp::item(s, 0)},
          {"PotenciaInstalada", qp::float_fixed2(qp::item(s, 2))},
          {"VEEI", qp::float_fixed2(qp::item(s, 3))},
          {"IluminanciaMedia", qp::float_fixed2(qp::item(qp::item(s, 9), 1))},
          {"ModoDeObtencion", modo_obtencion(qp::item(s, 8))}});
  });
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// Usage of a non-residential building -> usage profile of the certificate.
nb::dict tabla_perfiles() {
  nb::dict t;
  for (const auto& [uso, perfil] :
       {std::pair<const char*, const char*>{"Intensidad Baja - 8h", "noresidencial-8h-baja"},
        {"Intensidad Media - 8h", "noresidencial-8h-media"},
        {"Intensidad Alta - 8h", "noresidencial-8h-alta"},
        {"Intensidad Baja - 12h", "noresidencial-12h-baja"},
        {"Intensidad Media - 12h", "noresidencial-12h-media"},
        {"Intensidad Alta - 12h", "noresidencial-12h-alta"},
        {"Intensidad Baja - 16h", "noresidencial-16h-baja"},
        {"Intensidad Media - 16h", "noresidencial-16h-media"},
        {"Intensidad Alta - 16h", "noresidencial-16h-alta"},
        {"Intensidad Baja - 24h", "noresidencial-24h-baja"},
        {"Intensidad Media - 24h", "noresidencial-24h-media"},
        {"Intensidad Alta - 24h", "noresidencial-24h-alta"}})
    t[uso] = nb::str(perfil);
  return t;
}

void getCondicionesFuncionamientoyOcupacion(nb::handle xml, nb::handle objEdificio) try {
  nb::object perfil;
  if (es_residencial(objEdificio)) {
    perfil = nb::str("residencial-24h-baja");
  } else {
    nb::object uso = qp::attr(qp::attr(objEdificio, "datosIniciales"), "tipoEdificio");
    PyObject* p = PyObject_GetItem(tabla_perfiles().ptr(), uso.ptr());
    if (!p) throw nb::python_error();
    perfil = nb::steal(p);
  }
  const nb::str acondicionado("Acondicionado");
  double total = 0.0;
  for_each(qp::attr(objEdificio, "subgrupos"), [&](nb::handle zona) {
    call(qp::attr(xml, "CondicionesFuncionamientoyOcupacion"), {},
         {{"Nombre", qp::attr(zona, "nombre")},
          {"Superficie", qp::float_fixed2(qp::attr(zona, "superficie"))},
          {"NivelDeAcondicionamiento", acondicionado},
          {"PerfilDeUso", perfil}});
    total += qp::to_double(qp::attr(zona, "superficie"));
  });
  // The floor area no zone covers is one more conditioned space.
  nb::object area = qp::attr(qp::attr(objEdificio, "datosIniciales"), "area");
  nb::float_ cubierta(total);
  int menor = PyObject_RichCompareBool(cubierta.ptr(), area.ptr(), Py_LT);
  if (menor < 0) throw nb::python_error();
  if (menor) {
    PyObject* resto = PyNumber_Subtract(area.ptr(), cubierta.ptr());
    if (!resto) throw nb::python_error();
    nb::object r = nb::steal(resto);
    call(qp::attr(xml, "CondicionesFuncionamientoyOcupacion"), {},
         {{"Nombre", nb::str("Edificio Objeto")},
          {"Superficie", qp::float_fixed2(r)},
          {"NivelDeAcondicionamiento", acondicionado},
          {"PerfilDeUso", perfil}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// ---------------------------------------------------------------------------
// Energy contributions

void set_attr(nb::handle obj, const char* name, nb::handle value) {
  if (PyObject_SetAttrString(obj.ptr(), name, value.ptr()) != 0) throw nb::python_error();
}

nb::object restar(nb::handle a, nb::handle b) {
  PyObject* r = PyNumber_Subtract(a.ptr(), b.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

bool positivo(nb::handle v) {
  nb::float_ cero(0.0);
  int r = PyObject_RichCompareBool(v.ptr(), cero.ptr(), Py_GT);
  if (r < 0) throw nb::python_error();
  return r == 1;
}

void getContribucionesEnergeticas(nb::handle xml, nb::handle listadoContribuciones,
                                  nb::handle objEdificio) try {
  int hay = PyObject_IsTrue(qp::attr(listadoContribuciones, "listado").ptr());
  if (hay < 0) throw nb::python_error();
  if (hay) {
    // What the systems save: the building recomputed without them, on a
    // private copy; the building passed in is never modified.
    nb::object deepcopy = qp::attr(nb::module_::import_("copy"), "deepcopy");
    nb::object copia = call(deepcopy, {objEdificio});
    auto iniciales = [&]() { return qp::attr(copia, "datosIniciales"); };
    set_attr(iniciales(), "sistemasContribuciones", nb::list());
    set_attr(iniciales(), "contribuciones",
             call(qp::attr(iniciales(), "getListadoContribuciones"), {}));
    if (!es_residencial(objEdificio))
      call(qp::attr(copia, "recargarBD"), {}, {{"datosIniciales", iniciales()}});
    set_attr(copia, "datosGlobales",
             call(global("datosEdificioGlobales"), {copia}, {{"datosIniciales", iniciales()}}));
    set_attr(copia, "datosResultados",
             call(global("datosEdificioResultados"), {copia},
                  {{"datosIniciales", iniciales()},
                   {"datosGlobales", qp::attr(copia, "datosGlobales")}}));
    nb::object sin = qp::attr(copia, "datosResultados");
    nb::object con = qp::attr(objEdificio, "datosResultados");
    nb::object energia =
        restar(qp::attr(sin, "enPrimNoRenMostrar"), qp::attr(con, "enPrimNoRenMostrar"));
    nb::object emisiones =
        restar(qp::attr(sin, "emisionesMostrar"), qp::attr(con, "emisionesMostrar"));
    call(qp::attr(xml, "EnergiaRenovable"), {},
         {{"ReduccionGlobalEnergiaPrimariaNoRenovable", qp::format_fixed2(energia)},
          {"ReduccionGlobalEmisionesCO2", qp::format_fixed2(emisiones)}});
  }

  for_each(qp::attr(listadoContribuciones, "listado"), [&](nb::handle s) {
    auto valor = [&](const char* miembro) {
      return call(global("getValorVariable"), {}, {{"variable", qp::attr(s, miembro)}});
    };
    nb::object porcACS = valor("porcACS");
    nb::object porcCal = valor("porcCal");
    nb::object porcRef = valor("porcRef");
    if (positivo(porcACS) || positivo(porcCal) || positivo(porcRef)) {
      call(qp::attr(xml, "EnergiaRenovableTermica"), {},
           {{"Nombre", qp::attr(s, "nombre")},
            {"ConsumoFinalCalefaccion", qp::format_fixed2(porcCal)},
            {"ConsumoFinalRefrigeracion", qp::format_fixed2(porcRef)},
            {"ConsumoFinalACS", qp::format_fixed2(porcACS)},
            {"DemandaACS", qp::format_fixed2(porcACS)}});
    }
    nb::object calorACS = valor("calorRecupACS");
    nb::object calorCal = valor("calorRecupCal");
    nb::object calorRef = valor("calorRecupRef");
    nb::object generada = valor("electricidadGen");
    nb::object consumida = valor("enConsum");
    if (positivo(calorACS) || positivo(calorCal) || positivo(calorRef) || positivo(generada) ||
        positivo(consumida)) {
      call(qp::attr(xml, "EnergiaRenovableElectrica"), {},
           {{"Nombre", qp::attr(s, "nombre")},
            {"EnergiaGeneradaAutoconsumida", qp::format_fixed2(generada)}});
    }
  });
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// ---------------------------------------------------------------------------
// Driver

// The output file: the project path with a trailing ".vok" or ".VOK"
// turned into ".xml"; any other name (no such extension, another letter
// case, empty, None) goes to the documents folder as "archivoXMl.xml".
nb::object nombre_salida(nb::handle filename) {
  auto en_documentos = [&]() {
    PyObject* r = PyNumber_Add(global("DirectorioDoc").ptr(), nb::str("/archivoXMl.xml").ptr());
    if (!r) throw nb::python_error();
    return nb::steal(r);
  };
  if (filename.is_none()) return en_documentos();
  if (!PyUnicode_Check(filename.ptr())) {
    PyErr_Format(PyExc_TypeError, "filename must be the project path as text or None, not %.100s",
                 Py_TYPE(filename.ptr())->tp_name);
    throw nb::python_error();
  }
  for (const char* ext : {".vok", ".VOK"}) {
    int r = PyUnicode_Tailmatch(filename.ptr(), nb::str(ext).ptr(), 0, PY_SSIZE_T_MAX, +1);
    if (r < 0) throw nb::python_error();
    if (r == 1) {
      Py_ssize_t n = PyUnicode_GetLength(filename.ptr());
      PyObject* base = PyUnicode_Substring(filename.ptr(), 0, n - 4);
      if (!base) throw nb::python_error();
      nb::object b = nb::steal(base);
      PyObject* out = PyUnicode_Concat(b.ptr(), nb::str(".xml").ptr());
      if (!out) throw nb::python_error();
      return nb::steal(out);
    }
  }
  return en_documentos();
}

// One call of the driver: the document and how failed steps are recorded.
class Informe {
 public:
  explicit Informe(nb::object xml) : xml_(std::move(xml)) {}

  // Runs one step; a failure is logged with its traceback and the step's
  // message, translated, is appended to the document's error list.  A
  // failure while recording leaves this function.
  template <class F>
  void paso(const char* mensaje, F&& cuerpo, int linea_ = __builtin_LINE()) {
    try {
      cuerpo();
    } catch (...) {
      nb::object exc = qp::caught_exception("Quirova/emisorInforme.cpp", "emisorInforme", linea_);
      qp::HandledException activa(exc);
      avisa();
      anota(mensaje);
    }
  }

  // The outer handler: a failure while recording abandons the remaining
  // steps; the general message is appended and the failure logged.
  void fallo_general() {
    nb::object exc = qp::caught_exception();
    qp::HandledException activa(exc);
    anota("Ha habido un problema en la generación del archivo .xml");
    avisa();
  }

 private:
  void avisa() {
    nb::object logging = nb::module_::import_("logging");
    call(qp::attr(logging, "warning"), {nb::str("Exception")}, {{"exc_info", nb::bool_(true)}});
  }
  void anota(const char* mensaje) {
    nb::object append = qp::attr(qp::attr(xml_, "logErrores"), "append");
    nb::object traducido = call(global("_"), {nb::str(mensaje)});
    call(append, {traducido});
  }

  nb::object xml_;
};

nb::object emisorInforme(nb::handle filename, nb::handle objEdificio, nb::handle datosAdmin,
                         nb::handle listadoConjuntosMMUsuario,
                         nb::handle datosConfiguracionInforme, nb::handle tipoProcedimiento) try {
  // 1. The document.
  nb::object xml = call(global("ArchivoXML"), {}, {{"encoding", nb::str("utf-8")}});
  // 2. The output file name.
  nb::object salida = nombre_salida(filename);
  // 3. The improvement-measure sets selected for the report.
  nb::list conjuntosMMSeleccionados;
  Py_ssize_t n = PyObject_Length(datosConfiguracionInforme.ptr());
  if (n < 0) throw nb::python_error();
  if (n != 0)
    for (Py_ssize_t i = 0; i < 3; ++i)
      conjuntosMMSeleccionados.append(qp::item(datosConfiguracionInforme, i));
  nb::list seleccionados;
  for_each(listadoConjuntosMMUsuario, [&](nb::handle c) {
    if (qp::py_contains(conjuntosMMSeleccionados, qp::attr(c, "nombre"))) seleccionados.append(c);
  });

  Informe informe(xml);
  try {
    auto datosIniciales = [&](const char* name) {
      return qp::attr(qp::attr(objEdificio, "datosIniciales"), name);
    };
    auto seccion = [&](const char* mensaje, const char* builder,
                       const std::function<nb::object(nb::handle)>& llamada,
                       int linea = __builtin_LINE()) {
      informe.paso(mensaje, [&]() { llamada(global(builder)); }, linea);
    };

    nb::object fechaElaboracionCertificado;
    informe.paso("No se ha definido la fecha de elaboración del certificado", [&]() {
      nb::object fecha = qp::item(datosConfiguracionInforme, 5);
      nb::list vacia;
      for (int i = 0; i < 3; ++i) vacia.append(nb::str(""));
      if (!qp::py_equal(fecha, vacia))
        fechaElaboracionCertificado = qp::join_date(fecha, 3, false);
      else
        fechaElaboracionCertificado =
            qp::join_date(call(global("getFechaActualConFormatoAdecuado"), {}), 3, true);
    });

    seccion("No se han generado los datos del certificador porque faltan o son incorrectos",
            "getDatosDelCertificador", [&](nb::handle f) {
              if (!fechaElaboracionCertificado.is_valid())
                qp::raise(PyExc_UnboundLocalError,
                          "cannot access local variable 'fechaElaboracionCertificado' where it "
                          "is not associated with a value");
              return call(f, {xml, datosAdmin, fechaElaboracionCertificado});
            });
    seccion("No se han generado los datos de identificación del edificio porque faltan o son "
            "incorrectos",
            "getIdentificacionEdificio", [&](nb::handle f) {
              return call(f, {xml},
                          {{"objEdificio", objEdificio},
                           {"datosAdmin", datosAdmin},
                           {"tipoProcedimiento", tipoProcedimiento}});
            });
    seccion("No se han generado los datos generales y la geometría porque faltan datos o son "
            "incorrectos",
            "getDatosGeneralesYGeometria",
            [&](nb::handle f) { return call(f, {xml}, {{"objEdificio", objEdificio}}); });
    seccion("No se han generado los datos de los cerramientos opacos porque faltan o son "
            "incorrectos",
            "getCerramientosOpacos", [&](nb::handle f) {
              return call(f, {xml}, {{"cerramientos", datosIniciales("listadoCerramientos")}});
            });
    seccion("No se han generado los datos de huecos y lucernarios porque faltan o son incorrectos",
            "getHuecosyLucernarios", [&](nb::handle f) {
              return call(f, {xml}, {{"huecos", datosIniciales("listadoHuecos")}});
            });
    seccion("No se han generado los datos de Puentes térmicos porque faltan o son incorrectos",
            "getPuentesTermicos", [&](nb::handle f) {
              return call(f, {xml}, {{"puentesTermicos", datosIniciales("puentesTermicos")}});
            });
    seccion("No se han generado los datos de Instalaciones térmicas porque faltan o son "
            "incorrectos",
            "getGeneradores",
            [&](nb::handle f) { return call(f, {xml}, {{"objEdificio", objEdificio}}); });
    seccion("No se han generado los datos de las torres de refrigeración porque faltan o son "
            "incorrectos",
            "getTorresRefrigeracion", [&](nb::handle f) {
              return call(f, {xml},
                          {{"datosTorresRefrigeracion",
                            datosIniciales("sistemasTorresRefrigeracion")}});
            });
    seccion("No se han generado los datos de ventiladores y bombas porque faltan o son "
            "incorrectos",
            "getVentiladoresyBombas", [&](nb::handle f) {
              return call(f, {xml},
                          {{"datosVentiladores", datosIniciales("sistemasVentiladores")},
                           {"datosBombas", datosIniciales("sistemasBombas")}});
            });
    seccion("No se han generado los datos de la instalación de iluminación porque faltan o son "
            "incorrectos",
            "getInstalacionesIluminacion",
            [&](nb::handle f) { return call(f, {xml}, {{"objEdificio", objEdificio}}); });
    seccion("No se han generado los datos de las condiciones de funcionamiento y ocupación "
            "porque faltan o son incorrectos",
            "getCondicionesFuncionamientoyOcupacion",
            [&](nb::handle f) { return call(f, {xml}, {{"objEdificio", objEdificio}}); });
    seccion("No se han generado los datos de Contribuciones energéticas porque faltan o son "
            "incorrectos",
            "getContribucionesEnergeticas", [&](nb::handle f) {
              return call(f, {xml},
                          {{"listadoContribuciones", datosIniciales("contribuciones")},
                           {"objEdificio", objEdificio}});
            });
    informe.paso("No se han generado los datos de Resultados de la calificación porque se ha "
                 "producido algún error",
                 [&]() {
                   for (const char* builder :
                        {"getDemanda", "getConsumo", "getEmisionesCO2", "getNotasCalificacion"})
                     call(global(builder), {xml}, {{"objEdificio", objEdificio}});
                 });
    seccion("No se han generado los datos de las medidas de mejora porque faltan o son "
            "incorrectos",
            "getMedidasMejora", [&](nb::handle f) {
              return call(f, {xml},
                          {{"listadoConjuntosMMUsuario", seleccionados},
                           {"objEdificio", objEdificio}});
            });
    seccion("No se han generado los datos de pruebas, comprobaciones e inspecciones porque "
            "faltan o son incorrectos. Genere previamente el informe de certificación y después "
            "el .xml.",
            "getPruebasComprobacionesInspecciones",
            [&](nb::handle f) { return call(f, {xml, datosConfiguracionInforme}); });
    seccion("No se han generado los datos personalizados porque faltan o son incorrectos",
            "getDatosPersonalizados", [&](nb::handle f) { return call(f, {xml}); });
    informe.paso("No se ha podido grabar el archivo .xml",
                 [&]() { call(qp::attr(xml, "grabaArchivo"), {salida}); });
  } catch (...) {
    informe.fallo_general();
  }
  return xml;
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

QUIROVA_MODULE(emisorInforme, m) {
  g_module = Py_NewRef(m.ptr());
  m.doc() =
      "Writer of the official energy-performance certificate (XML).\n\n"
      "emisorInforme(...) fills the host's XML document section by section,\n"
      "saves it next to the project file and returns it; the Spanish messages\n"
      "of the sections that failed are in its logErrores list.\n\n"
      "valorVacio: the empty-value sentinel 99999999.99 (float).\n"
      "DirectorioDoc: the host's documents folder (fallback output folder).\n"
      "diccTipoCerramiento: host element type -> contact -> certificate type.";

  // Host services, bound by name now (a missing one fails the import) and
  // read from the module at call time.
  m.attr("listadosWeb") = from_import("Calculos", "listadosWeb");
  m.attr("coeficienteDePasoEnergiaPrimaria") =
      from_import("Calculos.funcionesCalculo", "coeficienteDePasoEnergiaPrimaria");
  m.attr("coeficienteDePasoEmisiones") =
      from_import("Calculos.funcionesCalculo", "coeficienteDePasoEmisiones");
  m.attr("programaVersion") = from_import("Calculos.listados", "programaVersion");
  m.attr("Localizacion") = from_import("Calculos.listados", "Localizacion");
  m.attr("getFechaActualConFormatoAdecuado") =
      from_import("Calculos.coeficientesZona", "getFechaActualConFormatoAdecuado");
  m.attr("datosEdificioGlobales") = from_import("datosEdificio", "datosEdificioGlobales");
  m.attr("datosEdificioResultados") = from_import("datosEdificio", "datosEdificioResultados");
  m.attr("BuscaDirectorios") = from_import("directorios", "BuscaDirectorios");
  m.attr("ArchivoXML") = from_import("moduloXML.archivoXML", "ArchivoXML");
  m.attr("funcionesXML") = from_import("moduloXML", "funcionesXML");
  for (const char* name : {"calculoVolumenEspacioHabitable", "calculoPorcentajeCubiertoInstalacion",
                           "calculoCompacidad", "calculoSuperficieAcristalada",
                           "calculoDemandaConjunta", "getValorVariable"})
    m.attr(name) = from_import("moduloXML.funcionesXML", name);

  m.attr("valorVacio") = nb::float_(kValorVacio);
  m.attr("DirectorioDoc") = qp::attr(call(m.attr("BuscaDirectorios"), {}), "DirectorioDoc");
  m.attr("diccTipoCerramiento") = tabla_tipo_cerramiento();

  m.def("emisorInforme", &emisorInforme, nb::arg("filename").none() = nb::str(""),
        nb::arg("objEdificio").none() = nb::none(), nb::arg("datosAdmin").none() = nb::list(),
        nb::arg("listadoConjuntosMMUsuario").none() = nb::list(),
        nb::arg("datosConfiguracionInforme").none() = nb::list(),
        nb::arg("tipoProcedimiento").none() = nb::str("CertificacionExistente"),
        "Writes the energy-performance certificate of a building and returns\n"
        "the host XML document (ArchivoXML) that holds it.\n\n"
        "The file goes next to the project: 'filename' with a trailing '.vok'\n"
        "or '.VOK' turned into '.xml'; any other name (empty, None, another\n"
        "letter case) gives DirectorioDoc + '/archivoXMl.xml'.\n"
        "datosConfiguracionInforme positions 0-2 name the improvement-measure\n"
        "sets of the report, 5 the certificate date (day, month, year; three\n"
        "empty texts for today), 3 and 6 the inspections text and visit date.\n\n"
        "Every section runs under its own guard: a failing one is logged\n"
        "(warning 'Exception' with the traceback) and its Spanish message,\n"
        "passed through the built-in _, is appended to the document's\n"
        "logErrores; the other sections still run and the file is saved.\n"
        "Errors creating the document, in the file name (TypeError for a\n"
        "non-text name) or selecting the sets (fewer than three settings,\n"
        "a set without 'nombre', a non-sequence) reach the caller.");

  m.def("getModoObtencion", [](nb::handle modo) { return modo_obtencion(modo); },
        nb::arg("modoObtencionVOKA").none() = nb::str(""),
        "The certificate's obtaining mode of a host text saying how a value\n"
        "was obtained: 'Usuario' if it contains 'Conocid', else 'Estimado' if\n"
        "it contains 'Estim', else 'PorDefecto'.  TypeError for a non-text\n"
        "value that does not support 'in'.");

  m.def("getDatosDelCertificador", &getDatosDelCertificador, nb::arg("xml").none(),
        nb::arg("datosAdmin").none() = nb::list(), nb::arg("fechaElaboracionCertificado").none() = nb::str(""),
        "Writes the certifier section: one xml.DatosDelCertificador call with\n"
        "the certifier's data from datosAdmin (positions 10-13, 19-25), the\n"
        "autonomous community of its province (Localizacion().getCCAA) and\n"
        "the certificate date text.  Returns None.  IndexError when datosAdmin\n"
        "has fewer than 26 items; host errors propagate.");
  m.def("getIdentificacionEdificio", &getIdentificacionEdificio, nb::arg("xml").none(),
        nb::arg("objEdificio").none() = nb::none(), nb::arg("datosAdmin").none() = nb::list(),
        nb::arg("tipoProcedimiento").none() = nb::str("CertificacionExistente"),
        "Writes the building identification: one xml.IdentificacionEdificio\n"
        "call with name, address, municipality (position 4 when position 2\n"
        "is 'Otro'), postal code, province and its community, climate zone,\n"
        "year, cadastral reference, building type (from programa and\n"
        "tipoEdificio / tipoUsoTerciario), regulation, the host's version\n"
        "(cp1252 bytes decoded) and tipoProcedimiento.  Returns None.\n"
        "IndexError when datosAdmin has fewer than 16 items; AttributeError\n"
        "for a building without the fields read.");
  m.def("getDatosPersonalizados", &getDatosPersonalizados,
        nb::arg().none(), nb::sig("def getDatosPersonalizados(xml, /) -> None"),
        "Writes the personalised data: xml.DatosPersonalizados with\n"
        "Aplicacion 'VOKA' and FechaGeneracion today's date as 'day/month/year'\n"
        "from the host's getFechaActualConFormatoAdecuado().  ValueError when\n"
        "that function does not give exactly three parts.");
  m.def("getPruebasComprobacionesInspecciones", &getPruebasComprobacionesInspecciones,
        nb::arg("xml").none(), nb::arg("configuracionInforme").none() = nb::list(),
        "Writes the tests, checks and inspections: one\n"
        "xml.PruebasComprobacionesInspecciones call with Datos = settings\n"
        "position 3 and FechaVisita = position 6 as 'day/month/year' ('-' when\n"
        "position 6 is missing or short).  Returns None.  IndexError when the\n"
        "settings have fewer than four items.");
  m.def("getDatosGeneralesYGeometria", &getDatosGeneralesYGeometria, nb::arg("xml").none(),
        nb::arg("objEdificio").none(),
        "Writes the general data and geometry: xml.DatosGeneralesyGeometria\n"
        "(area m2, volume m3, compactness and densities as '%0.2f' texts,\n"
        "heated and cooled shares as whole percents, VentilacionTotal =\n"
        "renh / altura with true division; VentilacionUsoResidencial only\n"
        "for programa 'Residencial'), then xml.PorcentajeSuperficieAcristalada\n"
        "with the glazed share of each of eight orientations as a whole\n"
        "percent.  Returns None.  A missing attribute, a failing host\n"
        "function, a non-number, a value that is not finite (ValueError) or\n"
        "an altura of zero raise before the call that needs them.");
  m.def("getCerramientosOpacos", &getCerramientosOpacos, nb::arg("xml").none(),
        nb::arg("cerramientos").none() = nb::list(),
        "Writes one xml.CerramientoOpaco per opaque element (type from\n"
        "diccTipoCerramiento, area m2 and U W/m2K as '%0.2f', orientation,\n"
        "obtaining mode, empty layer list); an empty list writes one\n"
        "placeholder filled with valorVacio.  Returns None.  KeyError for a\n"
        "type and contact pair not in the table, TypeError for a non-number\n"
        "area or U, ValueError for one that is not finite; elements before\n"
        "the failing one stay written.");
  m.def("getHuecosyLucernarios", &getHuecosyLucernarios, nb::arg("xml").none(),
        nb::arg("huecos").none() = nb::list(),
        "Writes one xml.Hueco per opening (area m2, U W/m2K and solar factor\n"
        "as '%0.2f', 'Usuario' or 'Estimado' modes, 'Techo' written as\n"
        "'Horizontal'); an empty list writes one placeholder filled with\n"
        "valorVacio.  Returns None.  ValueError/TypeError for values that are\n"
        "not finite numbers (area and solar factor may be numeric text);\n"
        "openings before the failing one stay written.");
  m.def("getPuentesTermicos", &getPuentesTermicos, nb::arg("xml").none(),
        nb::arg("puentesTermicos").none() = nb::list(),
        "Writes one xml.PuenteTermico per thermal bridge record (name, type,\n"
        "length m and linear transmittance W/mK as '%0.2f', mode 'Usuario'\n"
        "when position 5 is 'usuario_fi', else 'PorDefecto').  An empty list\n"
        "writes nothing.  Returns None.  IndexError for a record with fewer\n"
        "than six positions, ValueError for values that are not finite\n"
        "numbers.");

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
  m.def("getInstalacionesIluminacion", &getInstalacionesIluminacion, nb::arg("xml").none(),
        nb::arg("objEdificio").none() = nb::none(),
        "Writes the lighting of a non-residential building; nothing when\n"
        "objEdificio.programa == 'Residencial'.  First\n"
        "xml.PotenciaTotalInstaladaIluminacion with PotenciaTotalInstalada =\n"
        "sum(float(item 2)) / datosIniciales.area, the installed power per\n"
        "floor area in W/m2, then one xml.InstalacionIluminacion per record of\n"
        "datosIniciales.sistemasIluminacion: Nombre = item 0, PotenciaInstalada\n"
        "= item 2 (W), VEEI = item 3 (W/m2 per 100 lux), IluminanciaMedia =\n"
        "item 1 of item 9 (lux), ModoDeObtencion = getModoObtencion(item 8);\n"
        "numbers as '%0.2f' of their float.\n\n"
        "  xml         the host's certificate document (required)\n"
        "  objEdificio the host building (default None)\n\n"
        "Returns None.  Raises ZeroDivisionError for a floor area of 0,\n"
        "TypeError for an area that is not a number, ValueError/TypeError/\n"
        "IndexError for bad records (a bad power before anything is written),\n"
        "AttributeError for missing fields.\n"
        "Reference: official certificate format v2.0, InstalacionesIluminacion.");
  m.def("getCondicionesFuncionamientoyOcupacion", &getCondicionesFuncionamientoyOcupacion,
        nb::arg("xml").none(), nb::arg("objEdificio").none() = nb::none(),
        "Writes one xml.CondicionesFuncionamientoyOcupacion per zone of\n"
        "objEdificio.subgrupos (Nombre = nombre, Superficie = '%0.2f' of\n"
        "float(superficie) in m2, NivelDeAcondicionamiento 'Acondicionado',\n"
        "PerfilDeUso), then one named 'Edificio Objeto' with the floor area no\n"
        "zone covers (datosIniciales.area - sum of the zones) when the zones\n"
        "add up to less than the area.\n"
        "PerfilDeUso: 'residencial-24h-baja' when programa == 'Residencial';\n"
        "otherwise from datosIniciales.tipoEdificio, 'Intensidad Baja|Media|\n"
        "Alta - 8h|12h|16h|24h' giving 'noresidencial-<hours>-<baja|media|alta>'.\n\n"
        "  xml         the host's certificate document (required)\n"
        "  objEdificio the host building (default None)\n\n"
        "Returns None.  Raises KeyError for a usage outside the table (nothing\n"
        "written), ValueError/TypeError for an area that is not a finite\n"
        "number, AttributeError for missing fields; zones written before a\n"
        "failure stay.\n"
        "Reference: official certificate format v2.0,\n"
        "CondicionesFuncionamientoyOcupacion.");
  m.def("getContribucionesEnergeticas", &getContribucionesEnergeticas, nb::arg("xml").none(),
        nb::arg("listadoContribuciones").none() = nb::none(),
        nb::arg("objEdificio").none() = nb::none(),
        "Writes the renewable energy and heat recovery of the building.\n\n"
        "When listadoContribuciones.listado is not empty: a copy.deepcopy of\n"
        "objEdificio loses its systems (datosIniciales.sistemasContribuciones\n"
        "= [], contribuciones = getListadoContribuciones()), is reloaded with\n"
        "recargarBD(datosIniciales=...) unless programa == 'Residencial', and\n"
        "recomputed with the host's datosEdificioGlobales and\n"
        "datosEdificioResultados; xml.EnergiaRenovable then gets\n"
        "    ReduccionGlobalEnergiaPrimariaNoRenovable = EP(copy) - EP(building)\n"
        "    ReduccionGlobalEmisionesCO2 = CO2(copy) - CO2(building)\n"
        "from datosResultados.enPrimNoRenMostrar (kWh/m2 year) and\n"
        "emisionesMostrar (kg CO2/m2 year).  objEdificio is never modified.\n"
        "Then, per system, its values read with getValorVariable(variable=...):\n"
        "xml.EnergiaRenovableTermica (Nombre, ConsumoFinalCalefaccion = porcCal,\n"
        "ConsumoFinalRefrigeracion = porcRef, ConsumoFinalACS = DemandaACS =\n"
        "porcACS, percent) when one of porcACS, porcCal, porcRef is > 0, and\n"
        "xml.EnergiaRenovableElectrica (Nombre, EnergiaGeneradaAutoconsumida =\n"
        "electricidadGen, kWh/year) when one of calorRecupACS, calorRecupCal,\n"
        "calorRecupRef, electricidadGen, enConsum is > 0.  Numbers as '%0.2f'.\n\n"
        "  xml                   the host's certificate document (required)\n"
        "  listadoContribuciones the host's contribution list (default None)\n"
        "  objEdificio           the host building (default None)\n\n"
        "Returns None.  Errors of the copy, of the host recalculation, of\n"
        "getValorVariable, comparisons and formatting (ValueError for a value\n"
        "that is not finite) propagate; elements written before stay.\n"
        "Reference: official certificate format v2.0, EnergiasRenovables.");
}
