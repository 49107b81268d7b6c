// Certifier, building identification, tests and inspections, personalised
// data: the administrative sections of the certificate.
#include <string_view>

#include "emisorInforme/comun.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

// The host's programme version: byte text in the Windows-1252 code page,
// decoded; text is passed unchanged.
nb::object texto_procedimiento(nb::handle version) {
  // The tests below run in order: text, then byte strings, then the refusal of everything else.
  // Text comes back as the same object with one more reference.
  PyObject* v = version.ptr();
  if (PyUnicode_Check(v)) return nb::borrow(version);
  // A bytearray is accepted as well as bytes, since both hold raw code-page bytes.
  if (PyBytes_Check(v) || PyByteArray_Check(v)) {
    // A string_view owns nothing, so the version object must stay alive and unchanged until the
    // decoding below is done.
    const std::string_view bytes = qp::bytes_of(version);
    // The strict handler makes a byte that cp1252 leaves undefined, such as 0x81, raise
    // UnicodeDecodeError instead of being replaced. A defined byte such as 0xF3 becomes its
    // letter, "ó".
    PyObject* r = PyUnicode_Decode(bytes.data(), (Py_ssize_t)bytes.size(), "cp1252", "strict");
    if (!r) throw nb::python_error();
    // PyUnicode_Decode hands over a new reference, so it is stolen here; borrowing it would add a
    // second count and leak the text.
    return nb::steal(r);
  }
  // The error must be set before the throw, because nb::python_error takes the interpreter's
  // pending error as its content. The type name is cut at 100 bytes.
  PyErr_Format(PyExc_TypeError, "programaVersion must be text or cp1252 bytes, not %.100s",
               Py_TYPE(v)->tp_name);
  throw nb::python_error();
}

// Localizacion().getCCAA(provincia), on an object the caller created.
nb::object ccaa(nb::handle localizacion, nb::handle provincia) {
  // The host's lookup receives the province exactly as it stands in the list, and an error it
  // raises passes through to the calling section.
  return qp::call(qp::attr(localizacion, "getCCAA"), {provincia});
}

// A raw string handed to m.def as the Python docstring, so its line breaks show as written. The
// text must not contain a closing parenthesis followed directly by a double quote, which would end
// the literal early.
constexpr const char kDocGetDatosDelCertificador[] = R"(Writes the certifier section of the certificate.

Document calls: one xml.DatosDelCertificador with NombreyApellidos,
NIF, RazonSocial, NIFEntidad, Domicilio, Municipio, CodigoPostal,
Provincia (datosAdmin positions 11, 19, 10, 20, 21, 23, 24, 22, as
they are), ComunidadAutonoma (Localizacion().getCCAA of position 22),
Email, Telefono, Titulacion (positions 13, 12, 25) and Fecha.

Arguments:
  xml                          the host XML document
  datosAdmin                   administrative-data list (default [])
  fechaElaboracionCertificado  certificate date text (default '')
Returns: None.
Raises: IndexError when datosAdmin has fewer than 26 items; the host's
errors (Localizacion, the document) propagate.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0.)";

// The try block is the whole function body, so a Python error from the list, from Localizacion or
// from the document reaches the single handler at the end.
void getDatosDelCertificador(nb::handle xml, nb::handle datosAdmin,
                             nb::handle fechaElaboracionCertificado) try {
  // Localizacion is created before the list is read, so its failure is reported ahead of an
  // IndexError for a short list.
  nb::object loc = qp::call(global("Localizacion"));
  nb::object metodo = qp::attr(xml, "DatosDelCertificador");
  auto pos = [&](Py_ssize_t i) { return qp::item(datosAdmin, i); };
  // Braced values are evaluated from left to right and before the call, so a short list never
  // produces a partial section. With 12 items, position 11 is read, position 19 raises IndexError,
  // and the document method is not called.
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

// The programme decides which single field is read: tipoEdificio for housing, tipoUsoTerciario
// otherwise. A building therefore needs only the field of its own kind.
nb::str tipo_de_edificio(nb::handle objEdificio) {
  nb::object programa = qp::attr(objEdificio, "programa");
  nb::object datos = qp::attr(objEdificio, "datosIniciales");
  if (es_residencial(programa)) {
    nb::object tipo = qp::attr(datos, "tipoEdificio");
    if (qp::equal(tipo, qp::text("Unifamiliar"))) return qp::text("ViviendaUnifamiliar");
    if (qp::equal(tipo, qp::text("Bloque de Viviendas"))) return qp::text("BloqueDeViviendaCompleto");
    // Any other value of tipoEdificio ends here without an error, so a new kind of housing needs
    // its own test above this line.
    return qp::text("ViviendaIndividualEnBloque");
  }
  nb::object uso = qp::attr(datos, "tipoUsoTerciario");
  if (qp::equal(uso, qp::text("Edificio completo"))) return qp::text("EdificioUsoTerciario");
  // Likewise, every tertiary use other than "Edificio completo" is written as premises within a
  // building.
  return qp::text("LocalUsoTerciario");
}

constexpr const char kDocGetIdentificacionEdificio[] = R"(Writes the building identification of the certificate.

Document calls: one xml.IdentificacionEdificio with NombreDelEdificio,
Direccion (datosAdmin 0, 1), Municipio (position 2, or 4 when 2 is
'Otro'), CodigoPostal (14), Provincia (3), ComunidadAutonoma
(Localizacion().getCCAA of position 3), ZonaClimatica,
AnoConstruccion (datosIniciales.zonaHE1, annoConstruccion),
ReferenciaCatastral (15), TipoDeEdificio (from programa and
tipoEdificio or tipoUsoTerciario), NormativaVigente, Procedimiento (the
host's programaVersion, cp1252 bytes decoded) and
AlcanceInformacionXML (tipoProcedimiento).

Arguments:
  xml                the host XML document
  objEdificio        the host building object (default None)
  datosAdmin         administrative-data list (default [])
  tipoProcedimiento  procedure type text (default 'CertificacionExistente')
Returns: None.
Raises: IndexError when datosAdmin has fewer than 16 items;
AttributeError for a building without the fields read; TypeError when
programaVersion is neither text nor bytes.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0.)";

// All values are worked out before the one document call, so an error in any of them leaves this
// section unwritten.
void getIdentificacionEdificio(nb::handle xml, nb::handle objEdificio, nb::handle datosAdmin,
                               nb::handle tipoProcedimiento) try {
  nb::object loc = qp::call(global("Localizacion"));
  auto pos = [&](Py_ssize_t i) { return qp::item(datosAdmin, i); };
  nb::object municipio = pos(2);
  // Position 4 is read only for "Otro". With "Otro" in position 2 and "Aldea" in position 4,
  // Municipio is "Aldea"; with "Soria" in position 2, position 4 is ignored.
  if (qp::equal(municipio, qp::text("Otro"))) municipio = pos(4);
  nb::str tipo = tipo_de_edificio(objEdificio);
  nb::object metodo = qp::attr(xml, "IdentificacionEdificio");
  // Fetches datosIniciales again for each field, so every value comes from the building's state at
  // that moment.
  auto inicial = [&](qp::Literal name) {
    return qp::attr(qp::attr(objEdificio, "datosIniciales"), name);
  };
  // The highest position read is 15, hence the minimum of 16 items. programaVersion is looked up
  // on each call, so a later change of the host's value is picked up.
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

constexpr const char kDocGetDatosPersonalizados[] = R"(Writes the personalised data of the certificate: the producing
application and the generation date.

Document calls: one xml.DatosPersonalizados with Aplicacion 'VOKA' and
FechaGeneracion, today's date 'day/month/year' from the host's
getFechaActualConFormatoAdecuado().

Arguments:
  xml  the host XML document (by position only)
Returns: None.
Raises: ValueError when the host's date does not have exactly three
parts; TypeError when it is one text.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0.)";

// The date is joined before the document method is looked up, so a host date that cannot be used
// stops the section before anything is written.
void getDatosPersonalizados(nb::handle xml) try {
  nb::object fecha =
      une_fecha(qp::call(global("getFechaActualConFormatoAdecuado")), 3, true, false);
  qp::method(xml, "DatosPersonalizados")(
      {}, {{"Aplicacion", qp::text("VOKA")}, {"FechaGeneracion", fecha}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

constexpr const char kDocGetPruebasComprobacionesInspecciones[] = R"(Writes the tests, checks and inspections of the certificate.

Document calls: one xml.PruebasComprobacionesInspecciones with
FechaVisita (settings position 6 as 'day/month/year', or '-' when it
is missing or short) and Datos (settings position 3).

Arguments:
  xml                   the host XML document
  configuracionInforme  the report settings (default [])
Returns: None.
Raises: IndexError when the settings have fewer than four items.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0.)";

void getPruebasComprobacionesInspecciones(nb::handle xml, nb::handle configuracionInforme) try {
  // Read outside the inner try on purpose of the result: a missing position 3 must raise, whereas
  // a missing visit date must not.
  nb::object datos = qp::item(configuracionInforme, 3);
  nb::object fechaVisita;
  // Only the date is guarded here. With four settings, position 3 gives Datos, position 6 raises
  // IndexError, and FechaVisita becomes "-".
  try {
    fechaVisita = une_fecha(qp::item(configuracionInforme, 6), 3, false, false);
  } catch (...) {
    // No usable visit date: the certificate says so with a dash.
    caught_exception();
    fechaVisita = qp::text("-");
  }
  // The document call stays outside the inner try, so an error of the document is not mistaken for
  // a missing date.
  qp::method(xml, "PruebasComprobacionesInspecciones")(
      {}, {{"FechaVisita", fechaVisita}, {"Datos", datos}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

// The none() marks let None through the binding's argument check, leaving each function to meet it
// when it reads the value. Default objects are created once, at registration, and shared by later
// calls, so the functions must not modify them. Leaving out datosAdmin gives an empty list, which
// fails at position 11.
void registra_administrativo(nb::module_& m) {
  m.def("getDatosDelCertificador", &getDatosDelCertificador, nb::arg("xml").none(),
        nb::arg("datosAdmin").none() = nb::list(),
        nb::arg("fechaElaboracionCertificado").none() = nb::str(""),
        kDocGetDatosDelCertificador);
  m.def("getIdentificacionEdificio", &getIdentificacionEdificio, nb::arg("xml").none(),
        nb::arg("objEdificio").none() = nb::none(), nb::arg("datosAdmin").none() = nb::list(),
        nb::arg("tipoProcedimiento").none() = nb::str("CertificacionExistente"),
        kDocGetIdentificacionEdificio);
  // The unnamed argument is what makes xml positional only; the signature text just shows this to
  // Python users.
  m.def("getDatosPersonalizados", &getDatosPersonalizados,
        nb::arg().none(), nb::sig("def getDatosPersonalizados(xml, /) -> None"),
        kDocGetDatosPersonalizados);
  m.def("getPruebasComprobacionesInspecciones", &getPruebasComprobacionesInspecciones,
        nb::arg("xml").none(), nb::arg("configuracionInforme").none() = nb::list(),
        kDocGetPruebasComprobacionesInspecciones);
}

}  // namespace quirova::emisor
