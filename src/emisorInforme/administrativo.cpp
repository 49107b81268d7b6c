// Certifier, building identification, tests and inspections, personalised
// data: the administrative sections of the certificate.
#include "emisorInforme/comun.h"

namespace quirova::emisor {

namespace {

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
  return qp::call(qp::attr(localizacion, "getCCAA"), {provincia});
}

void getDatosDelCertificador(nb::handle xml, nb::handle datosAdmin,
                             nb::handle fechaElaboracionCertificado) try {
  nb::object loc = qp::call(global("Localizacion"));
  nb::object metodo = qp::attr(xml, "DatosDelCertificador");
  auto pos = [&](Py_ssize_t i) { return qp::item(datosAdmin, i); };
  qp::call(metodo, {},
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
  if (qp::equal(programa, qp::text("Residencial"))) {
    nb::object tipo = qp::attr(datos, "tipoEdificio");
    if (qp::equal(tipo, qp::text("Unifamiliar"))) return qp::text("ViviendaUnifamiliar");
    if (qp::equal(tipo, qp::text("Bloque de Viviendas"))) return qp::text("BloqueDeViviendaCompleto");
    return qp::text("ViviendaIndividualEnBloque");
  }
  nb::object uso = qp::attr(datos, "tipoUsoTerciario");
  if (qp::equal(uso, qp::text("Edificio completo"))) return qp::text("EdificioUsoTerciario");
  return qp::text("LocalUsoTerciario");
}

void getIdentificacionEdificio(nb::handle xml, nb::handle objEdificio, nb::handle datosAdmin,
                               nb::handle tipoProcedimiento) try {
  nb::object loc = qp::call(global("Localizacion"));
  auto pos = [&](Py_ssize_t i) { return qp::item(datosAdmin, i); };
  nb::object municipio = pos(2);
  if (qp::equal(municipio, qp::text("Otro"))) municipio = pos(4);
  nb::str tipo = tipo_de_edificio(objEdificio);
  nb::object metodo = qp::attr(xml, "IdentificacionEdificio");
  auto inicial = [&](qp::Literal name) {
    return qp::attr(qp::attr(objEdificio, "datosIniciales"), name);
  };
  qp::call(metodo, {},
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
  nb::str fecha = join_date(qp::call(global("getFechaActualConFormatoAdecuado")), 3, true);
  qp::call(qp::attr(xml, "DatosPersonalizados"), {},
           {{"Aplicacion", qp::text("VOKA")}, {"FechaGeneracion", fecha}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getPruebasComprobacionesInspecciones(nb::handle xml, nb::handle configuracionInforme) try {
  nb::object datos = qp::item(configuracionInforme, 3);
  nb::object fechaVisita;
  try {
    fechaVisita = join_date(qp::item(configuracionInforme, 6), 3, false);
  } catch (...) {
    // No usable visit date: the certificate says so with a dash.
    caught_exception();
    fechaVisita = qp::text("-");
  }
  qp::call(qp::attr(xml, "PruebasComprobacionesInspecciones"), {},
           {{"FechaVisita", fechaVisita}, {"Datos", datos}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

void registra_administrativo(nb::module_& m) {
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
}

}  // namespace quirova::emisor
