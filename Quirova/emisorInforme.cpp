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
#include <string>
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
// Demand, consumption and emissions; rating; improvement measures

// a + b, a - b, a * b with the interpreter's own arithmetic.
nb::object suma(nb::handle a, nb::handle b) {
  PyObject* r = PyNumber_Add(a.ptr(), b.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}
nb::object resta(nb::handle a, nb::handle b) {
  PyObject* r = PyNumber_Subtract(a.ptr(), b.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}
nb::object producto(nb::handle a, nb::handle b) {
  PyObject* r = PyNumber_Multiply(a.ptr(), b.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}
// a < b and a != b, as truth values.
bool menor(nb::handle a, nb::handle b) {
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_LT);
  if (r < 0) throw nb::python_error();
  return r == 1;
}
bool distinto(nb::handle a, nb::handle b) {
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_NE);
  if (r < 0) throw nb::python_error();
  return r == 1;
}

// fn(**kw) with the keywords of a dictionary, in its order.
nb::object call_dict(nb::handle fn, nb::handle kwargs) {
  nb::object vacia = nb::steal(PyTuple_New(0));
  if (!vacia.is_valid()) throw nb::python_error();
  PyObject* r = PyObject_Call(fn.ptr(), vacia.ptr(), kwargs.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

constexpr const char* kNoCalificable = "No calificable";

// The sum of heating, cooling and hot-water demand, added left to right.
nb::object demanda_global(nb::handle resultados) {
  return suma(suma(qp::attr(resultados, "ddaBrutaCal"), qp::attr(resultados, "ddaBrutaRef")),
              qp::attr(resultados, "ddaBrutaACS"));
}

// The electricity system of a location: the flag decides first, then the
// province.
nb::str vector_electrico(nb::handle extrapeninsular, nb::handle provincia) {
  if (qp::py_equal(extrapeninsular, Py_False)) return nb::str("ElectricidadPeninsular");
  if (qp::py_equal(provincia, nb::str("Illes Balears"))) return nb::str("ElectricidadBaleares");
  if (qp::py_equal(provincia, nb::str("Las Palmas")) ||
      qp::py_equal(provincia, nb::str("Santa Cruz de Tenerife")))
    return nb::str("ElectricidadCanarias");
  return nb::str("ElectricidadCeutayMelilla");
}

// One demand element: the building's (with Ahorro08) or its reference
// building's.
void escribe_demanda(nb::handle xml, const char* metodo, nb::handle iniciales,
                     nb::handle resultados, bool ahorro) {
  nb::object conjunta = call(global("calculoDemandaConjunta"), {},
                             {{"extrapeninsular", qp::attr(iniciales, "extrapeninsular")},
                              {"ddaCal", qp::attr(resultados, "ddaBrutaCal")},
                              {"ddaRef", qp::attr(resultados, "ddaBrutaRef")}});
  nb::object total = demanda_global(resultados);
  nb::object m = qp::attr(xml, metodo);
  nb::dict kw;
  kw["Global"] = qp::format_fixed2(total);
  kw["Calefaccion"] = qp::format_fixed2(qp::attr(resultados, "ddaBrutaCal"));
  kw["Refrigeracion"] = qp::format_fixed2(qp::attr(resultados, "ddaBrutaRef"));
  kw["ACS"] = qp::format_fixed2(qp::attr(resultados, "ddaBrutaACS"));
  kw["Conjunta"] = qp::format_fixed2(conjunta);
  kw["Calefaccion08"] = valor_vacio();
  kw["Refrigeracion08"] = valor_vacio();
  kw["Conjunta08"] = valor_vacio();
  if (ahorro) kw["Ahorro08"] = valor_vacio();
  call_dict(m, kw);
}

void getDemanda(nb::handle xml, nb::handle objEdificio) try {
  escribe_demanda(xml, "DemandaEdificioObjeto", qp::attr(objEdificio, "datosIniciales"),
                  qp::attr(objEdificio, "datosResultados"), true);
  if (distinto(qp::attr(objEdificio, "programa"), nb::str("Residencial")))
    escribe_demanda(xml, "DemandaEdificioDeReferencia",
                    qp::attr(objEdificio, "datosInicialesEdifRef"),
                    qp::attr(objEdificio, "datosResultadosEdifRef"), false);
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// Rows of both factor sections: keyword, fuel, fixed province of the
// electricity systems (nullptr: the building's own).
struct FilaFactor {
  const char* clave;
  const char* combustible;
  const char* provincia;
};
constexpr FilaFactor kFactores[] = {
    {"GasNatural", "Gas Natural", nullptr},
    {"GasoleoC", "Gasóleo-C", nullptr},
    {"GLP", "GLP", nullptr},
    {"Carbon", "Carbón", nullptr},
    {"BiomasaPellet", "BiomasaDens", nullptr},
    {"BiomasaOtros", "Biomasa/Renovable", nullptr},
    {"ElectricidadPeninsular", "Electricidad", "Navarra"},
    {"ElectricidadBaleares", "Electricidad", "Illes Balears"},
    {"ElectricidadCanarias", "Electricidad", "Las Palmas"},
    {"ElectricidadCeutayMelilla", "Electricidad", "Ceuta"},
    {"Biocarburante", "Biocarburante", nullptr},
};

// Final energy per fuel, in the order written: key (nullptr: the
// electricity system of the location) and suffix of the result attributes.
constexpr std::pair<const char*, const char*> kVectoresFinales[] = {
    {"GasNatural", "GasNatural"}, {nullptr, "Electricidad"},   {"BiomasaOtros", "BiomasaNoDens"},
    {"GasoleoC", "Gasoil"},       {"GLP", "GLP"},              {"Carbon", "Carbon"},
    {"Biocarburante", "Biocarburante"}, {"BiomasaPellet", "BiomasaDens"},
};

void getConsumo(nb::handle xml, nb::handle objEdificio) try {
  nb::object iniciales = qp::attr(objEdificio, "datosIniciales");
  nb::object extrapeninsular = qp::attr(iniciales, "extrapeninsular");
  nb::object provincia = qp::attr(iniciales, "provincia");

  auto factores = [&](const char* metodo, const char* servicio, bool item2) {
    nb::object m = qp::attr(xml, metodo);
    nb::dict kw;
    for (const FilaFactor& f : kFactores) {
      nb::object p = f.provincia ? nb::object(nb::str(f.provincia)) : provincia;
      nb::object r = call(global(servicio), {nb::str(f.combustible), p, extrapeninsular});
      kw[f.clave] = item2 ? qp::item(r, 2) : r;
    }
    call_dict(m, kw);
  };
  factores("ConsumoFactoresdePasoFinalAPrimariaNoRenovable", "coeficienteDePasoEnergiaPrimaria",
           true);
  factores("ConsumoFactoresdePasoFinalAEmisiones", "coeficienteDePasoEmisiones", false);

  static const char* const servicios[5] = {"Global", "Calefaccion", "Refrigeracion", "ACS",
                                           "Iluminacion"};
  static const char* const prefijos[5] = {"enFinal_", "enFinalCal_", "enFinalRef_",
                                          "enFinalACS_", "enFinalIlum_"};
  for (const auto& [clave, sufijo] : kVectoresFinales) {
    nb::object resultados = qp::attr(objEdificio, "datosResultados");
    nb::object valores[5];
    for (int i = 0; i < 5; ++i)
      valores[i] = qp::attr(resultados, (std::string(prefijos[i]) + sufijo).c_str());
    // A negative total is written as zero; the parts as they are.
    if (menor(valores[0], nb::int_(0))) valores[0] = nb::int_(0);
    nb::str texto[5];
    for (int i = 0; i < 5; ++i) texto[i] = qp::format_fixed2(valores[i]);
    nb::object combustible =
        clave ? nb::object(nb::str(clave)) : nb::object(vector_electrico(extrapeninsular, provincia));
    nb::object m = qp::attr(xml, "ConsumoEnergiaFinal");
    nb::dict kw;
    kw["Combustible"] = combustible;
    for (int i = 0; i < 5; ++i) kw[servicios[i]] = texto[i];
    call_dict(m, kw);
  }

  nb::object resultados = qp::attr(objEdificio, "datosResultados");
  nb::object m = qp::attr(xml, "ConsumoEnergiaPrimariaNoRenovable");
  static const char* const primaria[5] = {"enPrimNoRenMostrar", "enPrimNoRenCal",
                                          "enPrimNoRenRef", "enPrimNoRenACS", "enPrimNoRenIlum"};
  nb::dict kw;
  for (int i = 0; i < 5; ++i) kw[servicios[i]] = qp::format_fixed2(qp::attr(resultados, primaria[i]));
  call_dict(m, kw);
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getEmisionesCO2(nb::handle xml, nb::handle objEdificio) try {
  nb::object resultados = qp::attr(objEdificio, "datosResultados");
  nb::object area = qp::attr(qp::attr(objEdificio, "datosIniciales"), "area");
  nb::object electricas = qp::attr(resultados, "emisiones_Electricidad");
  nb::object otras = resta(qp::attr(resultados, "emisiones"), electricas);
  nb::object totalElectricas = producto(electricas, area);
  nb::object totalOtras = producto(otras, area);
  // Each one below zero is written as zero, tested by itself after both
  // totals are formed.
  nb::float_ cero(0.0);
  for (nb::object* v : {&electricas, &totalElectricas, &otras, &totalOtras})
    if (menor(*v, cero)) *v = cero;
  nb::object m = qp::attr(xml, "EmisionesCO2");
  nb::dict kw;
  kw["Global"] = qp::format_fixed2(qp::attr(resultados, "emisionesMostrar"));
  kw["Calefaccion"] = qp::format_fixed2(qp::attr(resultados, "emisionesCal"));
  kw["Refrigeracion"] = qp::format_fixed2(qp::attr(resultados, "emisionesRef"));
  kw["ACS"] = qp::format_fixed2(qp::attr(resultados, "emisionesACS"));
  kw["Iluminacion"] = qp::format_fixed2(qp::attr(resultados, "emisionesIlum"));
  kw["ConsumoElectrico"] = qp::format_fixed2(electricas);
  kw["ConsumoOtros"] = qp::format_fixed2(otras);
  kw["TotalConsumoElectrico"] = qp::format_fixed2(totalElectricas);
  kw["TotalConsumoOtros"] = qp::format_fixed2(totalOtras);
  call_dict(m, kw);
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// The six limits of a scale as the keywords A to F ("%0.2f" texts).
nb::dict escala(const std::function<nb::object(const std::string&)>& lee, const char* prefijo) {
  static const char* const limites[6] = {"AB", "BC", "CD", "DE", "EF", "FG"};
  nb::dict kw;
  for (int i = 0; i < 6; ++i) {
    const char letra[2] = {static_cast<char>('A' + i), '\0'};
    kw[letra] = qp::format_fixed2(lee(std::string(prefijo) + "_limite" + limites[i]));
  }
  return kw;
}

void getNotasCalificacion(nb::handle xml, nb::handle objEdificio) try {
  // Every rating and limit is read from the building at each test and use.
  auto lee = [&](const std::string& nombre) -> nb::object {
    return qp::attr(qp::attr(objEdificio, "datosResultados"), nombre.c_str());
  };
  const nb::str nc(kNoCalificable);
  auto calificada = [&](const char* nota) { return distinto(lee(nota), nc); };
  auto no_calificada = [&](const char* nota) { return qp::py_equal(lee(nota), nc); };
  auto terciario = [&]() {
    return distinto(qp::attr(objEdificio, "programa"), nb::str("Residencial"));
  };
  auto una = [&](const char* metodo, const char* clave, const char* nota) {
    nb::object m = qp::attr(xml, metodo);
    call(m, {}, {{clave, lee(nota)}});
  };
  auto global_o_A = [&](const char* metodo, const char* nota) {
    if (calificada(nota)) {
      una(metodo, "Global", nota);
    } else {
      nb::object m = qp::attr(xml, metodo);
      call(m, {}, {{"Global", nb::str("A")}});
    }
  };
  auto escribe_escala = [&](const char* metodo, const char* prefijo) {
    nb::object m = qp::attr(xml, metodo);
    call_dict(m, escala(lee, prefijo));
  };

  // Demand.
  if (calificada("ddaBrutaCal_nota"))
    una("CalificacionDemanda", "Calefaccion", "ddaBrutaCal_nota");
  if (calificada("ddaBrutaRef_nota"))
    una("CalificacionDemanda", "Refrigeracion", "ddaBrutaRef_nota");
  if (no_calificada("ddaBrutaCal_nota") && no_calificada("ddaBrutaRef_nota"))
    call(qp::attr(xml, "CalificacionDemanda"), {});
  if (calificada("ddaBrutaCal_nota")) escribe_escala("EscalaDemandaCalefaccion", "ddaBrutaCal");
  if (calificada("ddaBrutaRef_nota")) escribe_escala("EscalaDemandaRefrigeracion", "ddaBrutaRef");

  // Non-renewable primary energy.
  const char* ep = "CalificacionEnergiaPrimariaNoRenovable";
  if (calificada("enPrimNoRenCal_nota")) una(ep, "Calefaccion", "enPrimNoRenCal_nota");
  if (calificada("enPrimNoRenRef_nota")) una(ep, "Refrigeracion", "enPrimNoRenRef_nota");
  if (calificada("enPrimNoRenACS_nota")) una(ep, "ACS", "enPrimNoRenACS_nota");
  if (terciario() && calificada("enPrimNoRenIlum_nota"))
    una(ep, "Iluminacion", "enPrimNoRenIlum_nota");
  global_o_A(ep, "enPrimNoRen_nota");
  escribe_escala("EscalaEnPrimNoRen", "enPrimNoRen");

  // CO2 emissions: lighting before hot water.
  const char* co2 = "CalificacionEmisionesCO2";
  if (calificada("emisionesCal_nota")) una(co2, "Calefaccion", "emisionesCal_nota");
  if (calificada("emisionesRef_nota")) una(co2, "Refrigeracion", "emisionesRef_nota");
  if (terciario() && calificada("emisionesIlum_nota"))
    una(co2, "Iluminacion", "emisionesIlum_nota");
  if (calificada("emisionesACS_nota")) una(co2, "ACS", "emisionesACS_nota");
  global_o_A(co2, "emisiones_nota");
  escribe_escala("EscalaEmisiones", "emisiones");
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// The rating letters of one indicator of a measure set's new building:
// heating, cooling, hot water, lighting (non-residential new building
// only) when rated, and always the global letter ("A" when not rated).
nb::dict notas_medida(const std::function<nb::object(const char*)>& nueva, bool terciario,
                      const char* prefijo) {
  const nb::str nc(kNoCalificable);
  nb::dict d;
  static const char* const claves[4][2] = {
      {"Calefaccion", "Cal"}, {"Refrigeracion", "Ref"}, {"ACS", "ACS"}, {"Iluminacion", "Ilum"}};
  for (int i = 0; i < 4; ++i) {
    if (i == 3 && !terciario) break;
    std::string nota = std::string(prefijo) + claves[i][1] + "_nota";
    if (distinto(nueva(nota.c_str()), nc)) d[claves[i][0]] = nueva(nota.c_str());
  }
  std::string global_ = std::string(prefijo) + "_nota";
  if (distinto(nueva(global_.c_str()), nc))
    d["Global"] = nueva(global_.c_str());
  else
    d["Global"] = nb::str("A");
  return d;
}

void getMedidasMejora(nb::handle xml, nb::handle listadoConjuntosMMUsuario,
                      nb::handle objEdificio) try {
  for_each(listadoConjuntosMMUsuario, [&](nb::handle conjunto) {
    auto nueva = [&](const char* nombre) -> nb::object {
      return qp::attr(qp::attr(qp::attr(conjunto, "datosNuevoEdificio"), "datosResultados"),
                      nombre);
    };
    auto inicial = [&](const char* nombre) -> nb::object {
      return qp::attr(qp::attr(objEdificio, "datosResultados"), nombre);
    };
    auto f2 = [](nb::handle v) { return qp::format_fixed2(v); };

    // 1. Global demand of the new building and of the building as it is.
    nb::object globalNueva =
        demanda_global(qp::attr(qp::attr(conjunto, "datosNuevoEdificio"), "datosResultados"));
    nb::object globalInicial = demanda_global(qp::attr(objEdificio, "datosResultados"));

    // 2. Rating letters of the new building.
    const nb::str nc(kNoCalificable);
    nb::dict calDemanda;
    if (distinto(nueva("ddaBrutaCal_nota"), nc)) calDemanda["Calefaccion"] = nueva("ddaBrutaCal_nota");
    if (distinto(nueva("ddaBrutaRef_nota"), nc))
      calDemanda["Refrigeracion"] = nueva("ddaBrutaRef_nota");
    auto terciario = [&]() {
      return distinto(qp::attr(qp::attr(conjunto, "datosNuevoEdificio"), "programa"),
                      nb::str("Residencial"));
    };
    nb::dict calPrimaria = notas_medida(nueva, terciario(), "enPrimNoRen");
    nb::dict calEmisiones = notas_medida(nueva, terciario(), "emisiones");

    // 3. The element, its values evaluated in keyword order.
    nb::object m = qp::attr(xml, "MedidaDeMejora");
    nb::dict kw;
    kw["Nombre"] = qp::attr(conjunto, "nombre");
    kw["Descripcion"] = qp::attr(conjunto, "caracteristicas");
    kw["CosteEstimado"] = call(qp::attr(conjunto, "calculoInversionInicial"), {});
    kw["OtrosDatos"] = qp::attr(conjunto, "otrosDatos");
    nb::dict demanda;
    demanda["Global"] = f2(globalNueva);
    demanda["GlobalDiferenciaSituacionInicial"] = f2(resta(globalInicial, globalNueva));
    demanda["Calefaccion"] = f2(nueva("ddaBrutaCal"));
    demanda["Refrigeracion"] = f2(nueva("ddaBrutaRef"));
    kw["Demanda"] = demanda;
    kw["CalificacionDemanda"] = calDemanda;
    nb::dict final_;
    final_["Global"] = f2(nueva("enFinalMostrar"));
    final_["Calefaccion"] = f2(nueva("enFinalCal"));
    final_["Refrigeracion"] = f2(nueva("enFinalRef"));
    final_["ACS"] = f2(nueva("enFinalACS"));
    final_["Iluminacion"] = f2(nueva("enFinalIlum"));
    kw["EnergiaFinal"] = final_;
    auto con_diferencia = [&](const std::string& prefijo, const char* total) {
      nb::dict d;
      d["Global"] = f2(nueva(total));
      d["GlobalDiferenciaSituacionInicial"] = f2(resta(inicial(total), nueva(total)));
      d["Calefaccion"] = f2(nueva((prefijo + "Cal").c_str()));
      d["Refrigeracion"] = f2(nueva((prefijo + "Ref").c_str()));
      d["ACS"] = f2(nueva((prefijo + "ACS").c_str()));
      d["Iluminacion"] = f2(nueva((prefijo + "Ilum").c_str()));
      return d;
    };
    kw["EnergiaPrimariaNoRenovable"] = con_diferencia("enPrimNoRen", "enPrimNoRenMostrar");
    kw["CalificacionEnergiaPrimariaNoRenovable"] = calPrimaria;
    kw["EmisionesCO2"] = con_diferencia("emisiones", "emisionesMostrar");
    kw["CalificacionEmisionesCO2"] = calEmisiones;
    call_dict(m, kw);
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
  m.def("getDemanda", &getDemanda, nb::arg("xml").none(), nb::arg("objEdificio").none() = nb::none(),
        "Writes the energy demand (kWh/m2 year) of the building and, unless its\n"
        "programa is 'Residencial', of its reference building.\n\n"
        "xml.DemandaEdificioObjeto gets Global = ddaBrutaCal + ddaBrutaRef +\n"
        "ddaBrutaACS (added left to right), Calefaccion, Refrigeracion, ACS and\n"
        "Conjunta = calculoDemandaConjunta(extrapeninsular=..., ddaCal=...,\n"
        "ddaRef=...) of objEdificio.datosResultados / datosIniciales, each as a\n"
        "'%0.2f' text, and Calefaccion08, Refrigeracion08, Conjunta08, Ahorro08\n"
        "= valorVacio (float).  xml.DemandaEdificioDeReferencia gets the same\n"
        "from datosInicialesEdifRef / datosResultadosEdifRef, without Ahorro08.\n\n"
        "Args:\n"
        "    xml: the host's certificate document.\n"
        "    objEdificio: the host building (default None).\n"
        "Returns:\n"
        "    None.\n"
        "Raises:\n"
        "    AttributeError for a missing attribute, TypeError for a value that\n"
        "    is not a number, ValueError for one that is not finite; host errors\n"
        "    propagate.  Calls already made stay in the document.\n"
        "Reference:\n"
        "    Certificate format 'DatosEnergeticosDelEdificio' v2.0, section Demanda.");
  m.def("getConsumo", &getConsumo, nb::arg("xml").none(), nb::arg("objEdificio").none() = nb::none(),
        "Writes the conversion factors, the final energy per fuel and the\n"
        "non-renewable primary energy (kWh/m2 year) of the building.\n\n"
        "xml.ConsumoFactoresdePasoFinalAPrimariaNoRenovable and\n"
        "xml.ConsumoFactoresdePasoFinalAEmisiones get eleven factors each\n"
        "(GasNatural ... Biocarburante), as the host's\n"
        "coeficienteDePasoEnergiaPrimaria(fuel, province, extrapeninsular)[2]\n"
        "and coeficienteDePasoEmisiones(...) give them, unformatted; the four\n"
        "electricity systems always use the provinces Navarra, Illes Balears,\n"
        "Las Palmas and Ceuta.  Then eight xml.ConsumoEnergiaFinal calls, one per\n"
        "fuel (GasNatural, the location's electricity system, BiomasaOtros,\n"
        "GasoleoC, GLP, Carbon, Biocarburante, BiomasaPellet) with Global (a\n"
        "negative total written as 0), Calefaccion, Refrigeracion, ACS and\n"
        "Iluminacion from the enFinal*_<fuel> results, and one\n"
        "xml.ConsumoEnergiaPrimariaNoRenovable from enPrimNoRenMostrar, Cal,\n"
        "Ref, ACS, Ilum; all values as '%0.2f' texts.\n\n"
        "Args:\n"
        "    xml: the host's certificate document.\n"
        "    objEdificio: the host building (default None).\n"
        "Returns:\n"
        "    None.\n"
        "Raises:\n"
        "    AttributeError for a missing attribute, TypeError for a value that\n"
        "    is not a number, ValueError for one that is not finite; errors of\n"
        "    the host's factor functions propagate.  Calls already made stay.\n"
        "Reference:\n"
        "    Certificate format 'DatosEnergeticosDelEdificio' v2.0, section Consumo.");
  m.def("getEmisionesCO2", &getEmisionesCO2, nb::arg("xml").none(),
        nb::arg("objEdificio").none() = nb::none(),
        "Writes the CO2 emissions of the building: one xml.EmisionesCO2 call.\n\n"
        "Global, Calefaccion, Refrigeracion, ACS, Iluminacion (kgCO2/m2 year)\n"
        "are emisionesMostrar, emisionesCal, ... as they are.  From the results\n"
        "E = emisiones_Electricidad and O = emisiones - E (kgCO2/m2 year) and\n"
        "the floor area A (m2): ConsumoElectrico = E, ConsumoOtros = O,\n"
        "TotalConsumoElectrico = E * A and TotalConsumoOtros = O * A (kgCO2/year),\n"
        "each written as 0.0 when below 0.0 (both products use E and O before\n"
        "that).  Every value is a '%0.2f' text.\n\n"
        "Args:\n"
        "    xml: the host's certificate document.\n"
        "    objEdificio: the host building (default None).\n"
        "Returns:\n"
        "    None.\n"
        "Raises:\n"
        "    AttributeError for a missing attribute, TypeError for a value that\n"
        "    is not a number, ValueError for one that is not finite.\n"
        "Reference:\n"
        "    Certificate format 'DatosEnergeticosDelEdificio' v2.0, section EmisionesCO2.");
  m.def("getNotasCalificacion", &getNotasCalificacion, nb::arg("xml").none(),
        nb::arg("objEdificio").none() = nb::none(),
        "Writes the rating letters and the letter scales of the building, as\n"
        "the host rated them in objEdificio.datosResultados.\n\n"
        "A letter is written when it is not the text 'No calificable', one\n"
        "keyword per call: CalificacionDemanda (Calefaccion, Refrigeracion; a\n"
        "call without keywords when neither is rated), with\n"
        "EscalaDemandaCalefaccion / EscalaDemandaRefrigeracion for each rated\n"
        "one; CalificacionEnergiaPrimariaNoRenovable (Calefaccion,\n"
        "Refrigeracion, ACS, Iluminacion only for a programa other than\n"
        "'Residencial', then Global) and EscalaEnPrimNoRen; CalificacionEmisionesCO2\n"
        "(Calefaccion, Refrigeracion, Iluminacion, ACS, Global) and\n"
        "EscalaEmisiones.  A global letter that is not rated is written 'A'; the\n"
        "two global scales are always written.  A scale is A..F = the limits\n"
        "AB..FG of the indicator as '%0.2f' texts.  Every letter and limit is\n"
        "read from the building at each test and use.\n\n"
        "Args:\n"
        "    xml: the host's certificate document.\n"
        "    objEdificio: the host building (default None).\n"
        "Returns:\n"
        "    None.\n"
        "Raises:\n"
        "    AttributeError for a missing attribute, TypeError for a limit that\n"
        "    is not a number, ValueError for one that is not finite.\n"
        "Reference:\n"
        "    Certificate format 'DatosEnergeticosDelEdificio' v2.0, section Calificacion.");
  m.def("getMedidasMejora", &getMedidasMejora, nb::arg("xml").none(),
        nb::arg("listadoConjuntosMMUsuario").none() = nb::list(),
        nb::arg("objEdificio").none() = nb::none(),
        "Writes one xml.MedidaDeMejora per improvement-measure set, in list order.\n\n"
        "Keywords: Nombre, Descripcion (caracteristicas), CosteEstimado\n"
        "(calculoInversionInicial(), unformatted), OtrosDatos, then dictionaries\n"
        "of '%0.2f' texts from the set's datosNuevoEdificio.datosResultados:\n"
        "Demanda (Global = ddaBrutaCal + ddaBrutaRef + ddaBrutaACS,\n"
        "GlobalDiferenciaSituacionInicial = initial global - new global,\n"
        "Calefaccion, Refrigeracion), EnergiaFinal (Global, Calefaccion,\n"
        "Refrigeracion, ACS, Iluminacion), EnergiaPrimariaNoRenovable and\n"
        "EmisionesCO2 (Global, difference from objEdificio's, per service), and\n"
        "the rating dictionaries CalificacionDemanda, CalificacionEnergiaPrimaria-\n"
        "NoRenovable and CalificacionEmisionesCO2 holding the letters that are\n"
        "not 'No calificable' (Iluminacion only when the set's new building is\n"
        "not 'Residencial'; Global always, 'A' when not rated).  Demand in\n"
        "kWh/m2 year, emissions in kgCO2/m2 year, cost in euros.\n\n"
        "Args:\n"
        "    xml: the host's certificate document.\n"
        "    listadoConjuntosMMUsuario: the measure sets (default: empty list).\n"
        "    objEdificio: the building as it is (default None; read only when\n"
        "        there is a set).\n"
        "Returns:\n"
        "    None.\n"
        "Raises:\n"
        "    AttributeError, TypeError, ValueError or the set's own error; the\n"
        "    sets written before the failing one stay, later ones are not written.\n"
        "Reference:\n"
        "    Certificate format 'DatosEnergeticosDelEdificio' v2.0, section MedidasDeMejora.");
}
