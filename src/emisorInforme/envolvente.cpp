// The envelope: opaque elements, openings and thermal bridges.
#include "emisorInforme/comun.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

// Uses Python equality with a fresh empty list, so None or an empty tuple does not count as empty
// and goes on to the loop of the caller.
bool es_lista_vacia(nb::handle v) { return qp::equal(v, nb::list()); }

constexpr const char kDocGetCerramientosOpacos[] = R"(Writes the opaque elements of the envelope: area (m2) and thermal
transmittance U (W/m2K) as '%0.2f' texts, the certificate's type from
diccTipoCerramiento[tipo][enContactoCon], the orientation ('Techo' and
horizontal partitions as 'Horizontal') and the obtaining mode.

Document calls: one xml.CerramientoOpaco per element (Nombre, Tipo,
Superficie, Orientacion, Transmitancia, ModoDeObtencion, Capas=[]); an
empty list writes one placeholder filled with valorVacio.

Arguments:
  xml           the host XML document
  cerramientos  the building's opaque elements (default [])
Returns: None.
Raises: KeyError for a type and contact pair not in the table,
TypeError for an area or U that is not a number, ValueError for one
that is not finite; the elements before the failing one stay written.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0.)";

// The whole body is a function-level try block, so a Python error raised at any step, including
// while an argument is being built, ends in the one handler at the bottom.
void getCerramientosOpacos(nb::handle xml, nb::handle cerramientos) try {
  if (es_lista_vacia(cerramientos)) {
    // An empty envelope still yields one element. The mode is given here as the finished
    // certificate word, whereas the loop below translates the stored mode through modo_obtencion.
    qp::method(xml, "CerramientoOpaco")(
        {}, {{"Nombre", qp::text(kValorVacioTexto)},
             {"Tipo", qp::unicode_text("Adiabatico")},
             {"Superficie", valor_vacio()},
             {"Orientacion", qp::text("Vertical")},
             {"Transmitancia", valor_vacio()},
             {"ModoDeObtencion", qp::text("PorDefecto")},
             {"Capas", nb::list()}});
    return;
  }
  // Each element is written before the next one is read. A failure on the third therefore leaves
  // the first two in the document.
  for (nb::handle c : qp::iterate(cerramientos)) {
    nb::object tipo = qp::attr(c, "tipo");
    nb::object orientacion;
    // The type decides where the orientation comes from. For an interior partition the orientacion
    // field is not read at all, and enContactoCon takes its place.
    if (qp::equal(tipo, qp::unicode_text("Partición Interior"))) {
      // Only the exact text 'vertical' gives 'Vertical'. Any other contact value falls through to
      // 'Horizontal' without an error here, although the type table below may still reject it.
      orientacion = qp::equal(qp::attr(c, "enContactoCon"), qp::text("vertical"))
                        ? qp::text("Vertical")
                        : qp::text("Horizontal");
    } else {
      orientacion = qp::attr(c, "orientacion");
      // Only the roof is renamed: 'Techo' becomes 'Horizontal', while a value such as 'Norte'
      // passes through unchanged.
      if (qp::equal(orientacion, qp::text("Techo"))) orientacion = qp::text("Horizontal");
    }
    // The document method is looked up before the element's name, areas and U are read, so a
    // document without it fails ahead of any bad value among them.
    nb::object metodo = qp::attr(xml, "CerramientoOpaco");
    // Two lookups in a row: the type selects a row and the contact selects the certificate's word
    // within it. A pair missing at either level raises KeyError, which stops the run before this
    // element is written.
    auto tipo_certificado = [&]() {
      nb::object fila = qp::item(global("diccTipoCerramiento"), qp::attr(c, "tipo"));
      return qp::item(fila, qp::attr(c, "enContactoCon"));
    };
    // The braced list is evaluated from left to right and in full before the call, so a bad area
    // or U leaves no half-written element behind.
    qp::call(metodo, {},
             {{"Nombre", qp::attr(c, "nombre")},
              {"Tipo", tipo_certificado()},
              {"Superficie", dos_decimales(qp::attr(c, "superficieBruta"))},
              {"Orientacion", orientacion},
              {"Transmitancia", dos_decimales(qp::attr(c, "U"))},
              {"ModoDeObtencion", modo_obtencion(qp::attr(c, "modoObtencion"))},
              {"Capas", nb::list()}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

constexpr const char kDocGetHuecosyLucernarios[] = R"(Writes the openings (windows and rooflights): area (m2), thermal
transmittance (W/m2K) and solar factor (fraction) as '%0.2f' texts,
obtaining modes 'Usuario' (HuecoConocidas) or 'Estimado', 'Techo'
written as 'Horizontal'.

Document calls: one xml.Hueco per opening (Nombre, Tipo, Superficie,
Transmitancia, FactorSolar, ModoDeObtencionTransmitancia,
ModoDeObtencionFactorSolar, Orientacion); an empty list writes one
placeholder filled with valorVacio.

Arguments:
  xml     the host XML document
  huecos  the building's openings (default [])
Returns: None.
Raises: TypeError or ValueError for values that are not finite numbers
(area and solar factor may be numeric text); the openings before the
failing one stay written.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0.)";

void getHuecosyLucernarios(nb::handle xml, nb::handle huecos) try {
  if (es_lista_vacia(huecos)) {
    // The two modes are literal certificate words here, because there is no opening whose class
    // could be translated.
    qp::method(xml, "Hueco")(
        {}, {{"Nombre", qp::text(kValorVacioTexto)},
             {"Tipo", qp::text("Hueco")},
             {"Superficie", valor_vacio()},
             {"Transmitancia", valor_vacio()},
             {"FactorSolar", valor_vacio()},
             {"ModoDeObtencionTransmitancia", qp::unicode_text("Estimado")},
             {"ModoDeObtencionFactorSolar", qp::unicode_text("Estimado")},
             {"Orientacion", qp::text("Norte")}});
    return;
  }
  for (nb::handle h : qp::iterate(huecos)) {
    // The class name held in __tipo__ settles the mode. One text serves both the transmittance and
    // the solar factor, so the two modes written for an opening are always equal.
    nb::str modo = qp::equal(qp::attr(h, "__tipo__"), qp::text("HuecoConocidas"))
                       ? qp::unicode_text("Conocidas")
                       : qp::unicode_text("Estimadas");
    nb::object orientacion = qp::attr(h, "orientacion");
    // Same renaming as for the opaque elements: a rooflight stored under 'Techo' is written as
    // 'Horizontal', and other orientations are kept as they are.
    if (qp::equal(orientacion, qp::text("Techo"))) orientacion = qp::text("Horizontal");
    nb::object metodo = qp::attr(xml, "Hueco");
    // U and the solar factor are not stored values: the opening computes them when its methods are
    // called here, once each. Area and solar factor go through the float-converting formatter,
    // which accepts numeric text such as '1.5', while U takes the plain one.
    qp::call(metodo, {},
             {{"Nombre", qp::attr(h, "descripcion")},
              {"Tipo", qp::attr(h, "tipo")},
              {"Superficie", dos_decimales_de_float(qp::attr(h, "superficie"))},
              {"Transmitancia", dos_decimales(qp::call(qp::attr(h, "calculoUhueco")))},
              {"FactorSolar", dos_decimales_de_float(qp::call(qp::attr(h, "calculoFShueco")))},
              {"ModoDeObtencionTransmitancia", modo_obtencion(modo)},
              {"ModoDeObtencionFactorSolar", modo_obtencion(modo)},
              {"Orientacion", orientacion}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

constexpr const char kDocGetPuentesTermicos[] = R"(Writes the thermal bridges: length (m) and linear transmittance
(W/mK) as '%0.2f' texts, mode 'Usuario' when position 5 is
'usuario_fi', else 'PorDefecto'.

Document calls: one xml.PuenteTermico per record (Nombre = position 0,
Tipo = 2, Longitud = 4, Transmitancia = 3, ModoDeObtencion); an empty
list writes nothing.

Arguments:
  xml              the host XML document
  puentesTermicos  the building's thermal bridge records (default [])
Returns: None.
Raises: IndexError for a record with fewer than six positions,
TypeError or ValueError for values that are not finite numbers.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0.)";

// There is no test for an empty list, unlike in the two functions above: the loop simply does not
// run and no placeholder appears.
void getPuentesTermicos(nb::handle xml, nb::handle puentesTermicos) try {
  for (nb::handle pt : qp::iterate(puentesTermicos)) {
    // Position 5 is read first, so a record that is too short fails before its call is made.
    // 'usuario_fi' ends up as 'Usuario', and any other value as 'PorDefecto'.
    nb::str modo = qp::equal(qp::item(pt, 5), qp::text("usuario_fi"))
                       ? modo_obtencion(qp::text("Conocid"))
                       : modo_obtencion(qp::text("PorDefecto"));
    nb::object metodo = qp::attr(xml, "PuenteTermico");
    // The positions do not follow the order of the certificate: length is at 4 and transmittance
    // at 3. Both are plain numbers, so swapping them would raise no error and only show up as
    // wrong figures.
    qp::call(metodo, {},
             {{"Nombre", qp::item(pt, 0)},
              {"Tipo", qp::item(pt, 2)},
              {"Longitud", dos_decimales_de_float(qp::item(pt, 4))},
              {"Transmitancia", dos_decimales_de_float(qp::item(pt, 3))},
              {"ModoDeObtencion", modo}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

// The default lists are created once, at registration, and shared by later calls, so the functions
// must not modify them; here they are only compared and iterated. The none() marks let None
// through to the function body instead of having it refused at the call.
void registra_envolvente(nb::module_& m) {
  m.def("getCerramientosOpacos", &getCerramientosOpacos, nb::arg("xml").none(),
        nb::arg("cerramientos").none() = nb::list(),
        kDocGetCerramientosOpacos);
  m.def("getHuecosyLucernarios", &getHuecosyLucernarios, nb::arg("xml").none(),
        nb::arg("huecos").none() = nb::list(),
        kDocGetHuecosyLucernarios);
  m.def("getPuentesTermicos", &getPuentesTermicos, nb::arg("xml").none(),
        nb::arg("puentesTermicos").none() = nb::list(),
        kDocGetPuentesTermicos);
}

}  // namespace quirova::emisor
