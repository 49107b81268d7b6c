// The envelope: opaque elements, openings and thermal bridges.
#include "emisorInforme/comun.h"

namespace quirova::emisor {

namespace {

bool es_lista_vacia(nb::handle v) { return qp::equal(v, nb::list()); }

void getCerramientosOpacos(nb::handle xml, nb::handle cerramientos) try {
  if (es_lista_vacia(cerramientos)) {
    qp::call(qp::attr(xml, "CerramientoOpaco"), {},
             {{"Nombre", qp::text(kValorVacioTexto)},
              {"Tipo", qp::text("Adiabatico")},
              {"Superficie", valor_vacio()},
              {"Orientacion", qp::text("Vertical")},
              {"Transmitancia", valor_vacio()},
              {"ModoDeObtencion", qp::text("PorDefecto")},
              {"Capas", nb::list()}});
    return;
  }
  for (nb::handle c : qp::iterate(cerramientos)) {
    nb::object tipo = qp::attr(c, "tipo");
    nb::object orientacion;
    if (qp::equal(tipo, qp::text("Partición Interior"))) {
      orientacion = qp::equal(qp::attr(c, "enContactoCon"), qp::text("vertical"))
                        ? qp::text("Vertical")
                        : qp::text("Horizontal");
    } else {
      orientacion = qp::attr(c, "orientacion");
      if (qp::equal(orientacion, qp::text("Techo"))) orientacion = qp::text("Horizontal");
    }
    nb::object metodo = qp::attr(xml, "CerramientoOpaco");
    auto tipo_certificado = [&]() {
      nb::object fila = qp::item(global("diccTipoCerramiento"), qp::attr(c, "tipo"));
      return qp::item(fila, qp::attr(c, "enContactoCon"));
    };
    qp::call(metodo, {},
             {{"Nombre", qp::attr(c, "nombre")},
              {"Tipo", tipo_certificado()},
              {"Superficie", format_fixed2(qp::attr(c, "superficieBruta"))},
              {"Orientacion", orientacion},
              {"Transmitancia", format_fixed2(qp::attr(c, "U"))},
              {"ModoDeObtencion", modo_obtencion(qp::attr(c, "modoObtencion"))},
              {"Capas", nb::list()}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getHuecosyLucernarios(nb::handle xml, nb::handle huecos) try {
  if (es_lista_vacia(huecos)) {
    qp::call(qp::attr(xml, "Hueco"), {},
             {{"Nombre", qp::text(kValorVacioTexto)},
              {"Tipo", qp::text("Hueco")},
              {"Superficie", valor_vacio()},
              {"Transmitancia", valor_vacio()},
              {"FactorSolar", valor_vacio()},
              {"ModoDeObtencionTransmitancia", qp::text("Estimado")},
              {"ModoDeObtencionFactorSolar", qp::text("Estimado")},
              {"Orientacion", qp::text("Norte")}});
    return;
  }
  for (nb::handle h : qp::iterate(huecos)) {
    nb::str modo = qp::equal(qp::attr(h, "__tipo__"), qp::text("HuecoConocidas"))
                       ? qp::text("Conocidas")
                       : qp::text("Estimadas");
    nb::object orientacion = qp::attr(h, "orientacion");
    if (qp::equal(orientacion, qp::text("Techo"))) orientacion = qp::text("Horizontal");
    nb::object metodo = qp::attr(xml, "Hueco");
    qp::call(metodo, {},
             {{"Nombre", qp::attr(h, "descripcion")},
              {"Tipo", qp::attr(h, "tipo")},
              {"Superficie", float_fixed2(qp::attr(h, "superficie"))},
              {"Transmitancia", format_fixed2(qp::call(qp::attr(h, "calculoUhueco")))},
              {"FactorSolar", float_fixed2(qp::call(qp::attr(h, "calculoFShueco")))},
              {"ModoDeObtencionTransmitancia", modo_obtencion(modo)},
              {"ModoDeObtencionFactorSolar", modo_obtencion(modo)},
              {"Orientacion", orientacion}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getPuentesTermicos(nb::handle xml, nb::handle puentesTermicos) try {
  for (nb::handle pt : qp::iterate(puentesTermicos)) {
    nb::str modo = qp::equal(qp::item(pt, 5), qp::text("usuario_fi"))
                       ? modo_obtencion(qp::text("Conocid"))
                       : modo_obtencion(qp::text("PorDefecto"));
    nb::object metodo = qp::attr(xml, "PuenteTermico");
    qp::call(metodo, {},
             {{"Nombre", qp::item(pt, 0)},
              {"Tipo", qp::item(pt, 2)},
              {"Longitud", float_fixed2(qp::item(pt, 4))},
              {"Transmitancia", float_fixed2(qp::item(pt, 3))},
              {"ModoDeObtencion", modo}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

void registra_envolvente(nb::module_& m) {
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
}

}  // namespace quirova::emisor
