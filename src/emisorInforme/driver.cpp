// The writer's driver: emisorInforme runs every section builder of the
// certificate under its own guard and saves the document.
#include "emisorInforme/comun.h"

#include <functional>

#include "emisorInforme/arithmetic.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

// The output file: the project path with a trailing ".vok" or ".VOK"
// turned into ".xml"; any other name (no such extension, another letter
// case, empty, None) goes to the documents folder as "archivoXMl.xml".
nb::object nombre_salida(nb::handle filename) {
  // A lambda, so that DirectorioDoc is looked up only when the fallback is needed; a project path
  // with a known extension works without that global.
  auto en_documentos = [&]() {
    return add(global("DirectorioDoc"), qp::text("/archivoXMl.xml"));
  };
  // None has to be handled before the text test, which would otherwise turn it into a TypeError.
  // An empty text passes both tests, matches no extension and reaches the fallback at the end.
  if (filename.is_none()) return en_documentos();
  if (!qp::is_text(filename)) {
    PyErr_Format(PyExc_TypeError, "filename must be the project path as text or None, not %.100s",
                 Py_TYPE(filename.ptr())->tp_name);
    throw nb::python_error();
  }
  // Both entries are four characters long and the cuts below rely on it (n - 4); an extension of
  // another length would need its own cut.
  static const qp::Literal extensiones[] = {".vok", ".VOK"};
  for (const qp::Literal& ext : extensiones) {
#if PY_MAJOR_VERSION < 3
    // Byte text or unicode, each keeping its kind (the literals are byte
    // text, which unicode takes as ASCII).
    if (qp::truth(qp::call_method(filename, "endswith", {qp::text(ext)}))) {
      const Py_ssize_t n = PyObject_Length(filename.ptr());
      if (n < 0) throw nb::python_error();
      // The match above guarantees n >= 4, so the end of the slice cannot be negative. A name that
      // is just the extension leaves an empty base and gives ".xml".
      nb::object base = nb::steal(PySequence_GetSlice(filename.ptr(), 0, n - 4));
      if (!base.ptr()) throw nb::python_error();
      PyObject* out = PyNumber_Add(base.ptr(), qp::text(".xml").ptr());
      if (!out) throw nb::python_error();
      return nb::steal(out);
    }
#else
    // The last argument, +1, asks for a match at the end of the text; the result is 1 for a match,
    // 0 for none and -1 with a Python error set.
    int r = PyUnicode_Tailmatch(filename.ptr(), qp::text(ext).ptr(), 0, PY_SSIZE_T_MAX, +1);
    if (r < 0) throw nb::python_error();
    if (r == 1) {
      Py_ssize_t n = PyUnicode_GetLength(filename.ptr());
      // Counts characters, not bytes, so accented letters in the path do not shift the cut:
      // "/casa/obra.vok" has 14, the first 10 are kept and the result is "/casa/obra.xml".
      PyObject* base = PyUnicode_Substring(filename.ptr(), 0, n - 4);
      if (!base) throw nb::python_error();
      // Takes ownership before the concatenation, so the base is released whether that succeeds or
      // fails.
      nb::object b = nb::steal(base);
      PyObject* out = PyUnicode_Concat(b.ptr(), qp::text(".xml").ptr());
      if (!out) throw nb::python_error();
      return nb::steal(out);
    }
#endif
  }
  return en_documentos();
}

// One call of the driver: the document and how failed steps are recorded.
class Informe {
 public:
  // Holds a reference to the same document the driver returns, so the messages appended here are
  // visible to the caller.
  explicit Informe(nb::object xml) : xml_(std::move(xml)) {}

  // Runs one step; a failure is logged with its traceback and the step's
  // message, translated, is appended to the document's error list.  A
  // failure while recording leaves this function.
  template <class F>
  void paso(qp::Literal mensaje, F&& cuerpo, int linea_ = __builtin_LINE()) {
    // Catches C++ exceptions as well as Python ones. The default of linea_ is evaluated where paso
    // is called, so the recorded position is that of the step and not of this function.
    try {
      cuerpo();
    } catch (...) {
      nb::object exc = caught_exception(__FILE__, "emisorInforme", linea_);
      // Has to outlive both calls below: with exc_info=True, logging takes the exception from the
      // interpreter's current handled one.
      HandledException activa(exc);
      // Logging goes first, so the traceback is already out if the translation or the append then
      // fails.
      avisa();
      anota(mensaje);
    }
  }

  // The outer handler: a failure while recording abandons the remaining
  // steps; the general message is appended and the failure logged.
  void fallo_general() {
    // The order is the reverse of paso: the message is appended before logging, so it is kept even
    // when logging is what broke. An exception thrown in here leaves the driver's inner handler
    // too and reaches the caller.
    nb::object exc = caught_exception();
    HandledException activa(exc);
    anota("Ha habido un problema en la generación del archivo .xml");
    avisa();
  }

 private:
  void avisa() {
    nb::object logging = qp::import_module("logging");
    qp::call(qp::attr(logging, "warning"), {qp::text("Exception")}, {{"exc_info", nb::bool_(true)}});
  }
  void anota(qp::Literal mensaje) {
    // The list is fetched before the message is translated, so a document without logErrores fails
    // before the translation function is called. The Spanish text is itself the key handed to that
    // function; rewording a message changes the key.
    nb::object append = qp::attr(qp::attr(xml_, "logErrores"), "append");
    // The messages are Unicode text, as the translation catalogue's.
    nb::object traducido = qp::call(global("_"), {qp::unicode_text(mensaje)});
    qp::call(append, {traducido});
  }

  nb::object xml_;
};

constexpr const char kDocEmisorInforme[] = R"(Writes the energy-performance certificate of a building into a new host
XML document, saves it as an XML file and returns the document.

The sections are written in the certificate's order, each by its
builder (found by name in this module) under its own guard: a failing
section is logged (warning 'Exception' with the traceback) and its
Spanish message, passed through the built-in _, is appended to the
document's logErrores; the other sections still run.  The file is
'filename' with a trailing '.vok' or '.VOK' turned into '.xml' (only
the extension, not a folder named so); any other name (empty, None,
another letter case) gives DirectorioDoc + '/archivoXMl.xml'.

Document calls: ArchivoXML(encoding='utf-8'), the builders' calls,
then xml.grabaArchivo(file name).

Arguments:
  filename                   path of the project file, text or None (default '')
  objEdificio                the host building object (default None)
  datosAdmin                 administrative-data list, read by position
                             (default [])
  listadoConjuntosMMUsuario  the user's improvement-measure sets, each with
                             'nombre' (default [])
  datosConfiguracionInforme  report settings: 0-2 names of the sets in the
                             report, 3 inspections text, 5 certificate date
                             (day, month, year; three empty texts for
                             today), 6 visit date (default [])
  tipoProcedimiento          procedure type, written as AlcanceInformacionXML
                             (default 'CertificacionExistente')
Returns: the host document (ArchivoXML); the messages of the sections
that failed are in its logErrores list.
Raises: nothing from a section or the save (see above).  Errors
creating the document, a file name that is not text (TypeError), and
errors selecting the sets (fewer than three settings, a set without
'nombre', a non-sequence) reach the caller.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0.)";

// Works in two zones. Up to the creation of informe, errors go straight to the caller; after it,
// each step has its own guard, and the inner try handles only a failure to record one.
nb::object emisorInforme(nb::handle filename, nb::handle objEdificio, nb::handle datosAdmin,
                         nb::handle listadoConjuntosMMUsuario,
                         nb::handle datosConfiguracionInforme, nb::handle tipoProcedimiento) try {
  // 1. The document.
  nb::object xml = qp::call(global("ArchivoXML"), {}, {{"encoding", qp::text("utf-8")}});
  // 2. The output file name.
  nb::object salida = nombre_salida(filename);
  // 3. The improvement-measure sets selected for the report.
  nb::list conjuntosMMSeleccionados;
  // An empty configuration selects no sets. Any other must have at least three items, since
  // positions 0 to 2 are read without a further check. None has no length and raises TypeError
  // here.
  Py_ssize_t n = PyObject_Length(datosConfiguracionInforme.ptr());
  if (n < 0) throw nb::python_error();
  if (n != 0)
    for (Py_ssize_t i = 0; i < 3; ++i)
      conjuntosMMSeleccionados.append(qp::item(datosConfiguracionInforme, i));
  // Keeps the order of the user's list, not that of the settings: names B, A and "" against sets
  // A, B, C select A, then B. A name given twice selects its set once, while two sets sharing a
  // selected name are both taken.
  nb::list seleccionados;
  for (nb::handle c : qp::iterate(listadoConjuntosMMUsuario))
    if (qp::contains(conjuntosMMSeleccionados, qp::attr(c, "nombre"))) seleccionados.append(c);

  Informe informe(xml);
  try {
    // Meant to be called inside a section's lambda: a missing attribute then costs that section
    // alone, whereas outside one it would end the whole run through the outer handler.
    auto datosIniciales = [&](qp::Literal name) {
      return qp::attr(qp::attr(objEdificio, "datosIniciales"), name);
    };
    // The builder's name is resolved inside the guard, so a missing builder is recorded as a
    // failure of its section. The line is taken here and passed on, as paso's own default would
    // give the line of the call below for all sections. The lambdas capture by reference, which
    // holds because each runs before seccion returns.
    auto seccion = [&](qp::Literal mensaje, qp::Literal builder,
                       const std::function<nb::object(nb::handle)>& llamada,
                       int linea = __builtin_LINE()) {
      informe.paso(mensaje, [&]() { llamada(global(builder)); }, linea);
    };

    // Starts as a null object, not None, and stays null if the next step fails; the certifier
    // section tests for that.
    nb::object fechaElaboracionCertificado;
    informe.paso("No se ha definido la fecha de elaboración del certificado", [&]() {
      // With the default empty configuration this read fails: the date's message is recorded, the
      // date stays unset and the certifier section then fails as well, so two messages result.
      nb::object fecha = qp::item(datosConfiguracionInforme, 5);
      nb::list vacia;
      for (int i = 0; i < 3; ++i) vacia.append(qp::text(""));
      // A date from the settings is read by position and extra items are ignored: 5, 3, 2020 gives
      // "5/3/2020". Today's date is unpacked instead and must have exactly three parts.
      if (!qp::equal(fecha, vacia))
        fechaElaboracionCertificado = une_fecha(fecha, 3, false);
      else
        fechaElaboracionCertificado =
            une_fecha(qp::call(global("getFechaActualConFormatoAdecuado")), 3, true);
    });

    seccion("No se han generado los datos del certificador porque faltan o son incorrectos",
            "getDatosDelCertificador", [&](nb::handle f) {
              // Stops a null object from being passed to the builder. The error is thrown inside
              // the section's guard, so it is recorded with the certifier's message and the
              // following sections still run.
              if (!fechaElaboracionCertificado.ptr())
                qp::raise(PyExc_UnboundLocalError,
                          "cannot access local variable 'fechaElaboracionCertificado' where it "
                          "is not associated with a value");
              return qp::call(f, {xml, datosAdmin, fechaElaboracionCertificado});
            });
    seccion("No se han generado los datos de identificación del edificio porque faltan o son "
            "incorrectos",
            "getIdentificacionEdificio", [&](nb::handle f) {
              return qp::call(f, {xml},
                          {{"objEdificio", objEdificio},
                           {"datosAdmin", datosAdmin},
                           {"tipoProcedimiento", tipoProcedimiento}});
            });
    seccion("No se han generado los datos generales y la geometría porque faltan datos o son "
            "incorrectos",
            "getDatosGeneralesYGeometria",
            [&](nb::handle f) { return qp::call(f, {xml}, {{"objEdificio", objEdificio}}); });
    seccion("No se han generado los datos de los cerramientos opacos porque faltan o son "
            "incorrectos",
            "getCerramientosOpacos", [&](nb::handle f) {
              return qp::call(f, {xml}, {{"cerramientos", datosIniciales("listadoCerramientos")}});
            });
    seccion("No se han generado los datos de huecos y lucernarios porque faltan o son incorrectos",
            "getHuecosyLucernarios", [&](nb::handle f) {
              return qp::call(f, {xml}, {{"huecos", datosIniciales("listadoHuecos")}});
            });
    seccion("No se han generado los datos de Puentes térmicos porque faltan o son incorrectos",
            "getPuentesTermicos", [&](nb::handle f) {
              return qp::call(f, {xml}, {{"puentesTermicos", datosIniciales("puentesTermicos")}});
            });
    seccion("No se han generado los datos de Instalaciones térmicas porque faltan o son "
            "incorrectos",
            "getGeneradores",
            [&](nb::handle f) { return qp::call(f, {xml}, {{"objEdificio", objEdificio}}); });
    seccion("No se han generado los datos de las torres de refrigeración porque faltan o son "
            "incorrectos",
            "getTorresRefrigeracion", [&](nb::handle f) {
              return qp::call(f, {xml},
                          {{"datosTorresRefrigeracion",
                            datosIniciales("sistemasTorresRefrigeracion")}});
            });
    seccion("No se han generado los datos de ventiladores y bombas porque faltan o son "
            "incorrectos",
            "getVentiladoresyBombas", [&](nb::handle f) {
              // Both lists are read before the builder is called, so if either is missing neither
              // fans nor pumps are written.
              return qp::call(f, {xml},
                          {{"datosVentiladores", datosIniciales("sistemasVentiladores")},
                           {"datosBombas", datosIniciales("sistemasBombas")}});
            });
    seccion("No se han generado los datos de la instalación de iluminación porque faltan o son "
            "incorrectos",
            "getInstalacionesIluminacion",
            [&](nb::handle f) { return qp::call(f, {xml}, {{"objEdificio", objEdificio}}); });
    seccion("No se han generado los datos de las condiciones de funcionamiento y ocupación "
            "porque faltan o son incorrectos",
            "getCondicionesFuncionamientoyOcupacion",
            [&](nb::handle f) { return qp::call(f, {xml}, {{"objEdificio", objEdificio}}); });
    seccion("No se han generado los datos de Contribuciones energéticas porque faltan o son "
            "incorrectos",
            "getContribucionesEnergeticas", [&](nb::handle f) {
              // The list comes from the original building, which is passed as well because the
              // builder copies it to work out the savings.
              return qp::call(f, {xml},
                          {{"listadoContribuciones", datosIniciales("contribuciones")},
                           {"objEdificio", objEdificio}});
            });
    // Four builders share one guard and one message: if getConsumo fails, the two after it are
    // skipped, while what getDemanda wrote stays in the document.
    informe.paso("No se han generado los datos de Resultados de la calificación porque se ha "
                 "producido algún error",
                 [&]() {
                   static const qp::Literal resultados[] = {"getDemanda", "getConsumo",
                                                            "getEmisionesCO2",
                                                            "getNotasCalificacion"};
                   for (const qp::Literal& builder : resultados)
                     qp::call(global(builder), {xml}, {{"objEdificio", objEdificio}});
                 });
    seccion("No se han generado los datos de las medidas de mejora porque faltan o son "
            "incorrectos",
            "getMedidasMejora", [&](nb::handle f) {
              // Receives the sets filtered above, and is called even when none was selected.
              return qp::call(f, {xml},
                          {{"listadoConjuntosMMUsuario", seleccionados},
                           {"objEdificio", objEdificio}});
            });
    seccion("No se han generado los datos de pruebas, comprobaciones e inspecciones porque "
            "faltan o son incorrectos. Genere previamente el informe de certificación y después "
            "el .xml.",
            "getPruebasComprobacionesInspecciones",
            [&](nb::handle f) { return qp::call(f, {xml, datosConfiguracionInforme}); });
    seccion("No se han generado los datos personalizados porque faltan o son incorrectos",
            "getDatosPersonalizados", [&](nb::handle f) { return qp::call(f, {xml}); });
    // Comes last so that the document is saved with what all the sections wrote, including when
    // some of them failed. A failed save is recorded like a failed section and the document is
    // still returned.
    informe.paso("No se ha podido grabar el archivo .xml",
                 [&]() { qp::method(xml, "grabaArchivo")({salida}); });
  } catch (...) {
    // Reached when a step could not be recorded. The steps after it, saving included, do not run:
    // a recording failure in the geometry section leaves the document with what was written up to
    // there.
    informe.fallo_general();
  }
  // Also reached after fallo_general, so the caller gets the partial document and its error list
  // instead of an exception.
  return xml;
} catch (nb::python_error& e) {
  // The macro throws, so control cannot run off the end of this handler without a return value.
  QUIROVA_FRAME(e);
}

constexpr const char kDocGetModoObtencion[] = R"(The certificate's obtaining mode of a host text saying how a value was
obtained (substring tests, in this order):

  'Conocid' in text -> 'Usuario';  'Estim' in text -> 'Estimado';
  otherwise 'PorDefecto'

Arguments:
  modoObtencionVOKA  the host's text (default '')
Returns: 'Usuario', 'Estimado' or 'PorDefecto' (text).
Raises: TypeError for a value that does not support 'in' with text.
Reference: official certificate format DatosEnergeticosDelEdificio 2.0,
enumeration of the obtaining modes.)";

}  // namespace

void registra_driver(nb::module_& m) {
  // The default lists are created once, at registration, and shared by later calls. The driver
  // itself only reads them and collects its selection in lists of its own; adding to them would
  // carry data from one certificate to the next.
  m.def("emisorInforme", &emisorInforme, nb::arg("filename").none() = nb::str(""),
        nb::arg("objEdificio").none() = nb::none(), nb::arg("datosAdmin").none() = nb::list(),
        nb::arg("listadoConjuntosMMUsuario").none() = nb::list(),
        nb::arg("datosConfiguracionInforme").none() = nb::list(),
        nb::arg("tipoProcedimiento").none() = nb::str("CertificacionExistente"),
        kDocEmisorInforme);

  // The empty default contains neither fragment, so a call without arguments gives 'PorDefecto'.
  m.def("getModoObtencion", [](nb::handle modo) { return modo_obtencion(modo); },
        nb::arg("modoObtencionVOKA").none() = nb::str(""),
        kDocGetModoObtencion);
}

}  // namespace quirova::emisor
