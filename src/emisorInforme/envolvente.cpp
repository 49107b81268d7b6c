// The envelope: opaque elements, openings and thermal bridges.
#include "emisorInforme/comun.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

bool es_lista_vacia(nb::handle v) { return qp::equal(v, nb::list()); }

void getCerramientosOpacos(nb::handle xml, nb::handle cerramientos) try {
  if (es_lista_vacia(cerramientos)) {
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
  for (nb::handle c : qp::iterate(cerramientos)) {
    nb::object tipo = qp::attr(c, "tipo");
    nb::object orientacion;
    if (qp::equal(tipo, qp::unicode_text("Partición Interior"))) {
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
              {"Superficie", dos_decimales(qp::attr(c, "superficieBruta"))},
              {"Orientacion", orientacion},
              {"Transmitancia", dos_decimales(qp::attr(c, "U"))},
              {"ModoDeObtencion", modo_obtencion(qp::attr(c, "modoObtencion"))},
              {"Capas", nb::list()}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

void getHuecosyLucernarios(nb::handle xml, nb::handle huecos) try {
  if (es_lista_vacia(huecos)) {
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
    nb::str modo = qp::equal(qp::attr(h, "__tipo__"), qp::text("HuecoConocidas"))
                       ? qp::unicode_text("Conocidas")
                       : qp::unicode_text("Estimadas");
    nb::object orientacion = qp::attr(h, "orientacion");
    if (qp::equal(orientacion, qp::text("Techo"))) orientacion = qp::text("Horizontal");
    nb::object metodo = qp::attr(xml, "Hueco");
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

void getPuentesTermicos(nb::handle xml, nb::handle puentesTermicos) try {
  for (nb::handle pt : qp::iterate(puentesTermicos)) {
    nb::str modo = qp::equal(qp::item(pt, 5), qp::text("usuario_fi"))
                       ? modo_obtencion(qp::text("Conocid"))
                       : modo_obtencion(qp::text("PorDefecto"));
    nb::object metodo = qp::attr(xml, "PuenteTermico");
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

void registra_envolvente(nb::module_& m) {
  m.def("getCerramientosOpacos", &getCerramientosOpacos, nb::arg("xml").none(),
        nb::arg("cerramientos").none() = nb::list(),
        "Writes the opaque elements of the envelope: area (m2) and thermal\n"
        "transmittance U (W/m2K) as '%0.2f' texts, the certificate's type from\n"
        "diccTipoCerramiento[tipo][enContactoCon], the orientation ('Techo' and\n"
        "horizontal partitions as 'Horizontal') and the obtaining mode.\n\n"
        "Document calls: one xml.CerramientoOpaco per element (Nombre, Tipo,\n"
        "Superficie, Orientacion, Transmitancia, ModoDeObtencion, Capas=[]); an\n"
        "empty list writes one placeholder filled with valorVacio.\n\n"
        "Arguments:\n"
        "  xml           the host XML document\n"
        "  cerramientos  the building's opaque elements (default [])\n"
        "Returns: None.\n"
        "Raises: KeyError for a type and contact pair not in the table,\n"
        "TypeError for an area or U that is not a number, ValueError for one\n"
        "that is not finite; the elements before the failing one stay written.\n"
        "Reference: official certificate format DatosEnergeticosDelEdificio,\n"
        "version 2.0.");
  m.def("getHuecosyLucernarios", &getHuecosyLucernarios, nb::arg("xml").none(),
        nb::arg("huecos").none() = nb::list(),
        "Writes the openings (windows and rooflights): area (m2), thermal\n"
        "transmittance (W/m2K) and solar factor (fraction) as '%0.2f' texts,\n"
        "obtaining modes 'Usuario' (HuecoConocidas) or 'Estimado', 'Techo'\n"
        "written as 'Horizontal'.\n\n"
        "Document calls: one xml.Hueco per opening (Nombre, Tipo, Superficie,\n"
        "Transmitancia, FactorSolar, ModoDeObtencionTransmitancia,\n"
        "ModoDeObtencionFactorSolar, Orientacion); an empty list writes one\n"
        "placeholder filled with valorVacio.\n\n"
        "Arguments:\n"
        "  xml     the host XML document\n"
        "  huecos  the building's openings (default [])\n"
        "Returns: None.\n"
        "Raises: TypeError or ValueError for values that are not finite numbers\n"
        "(area and solar factor may be numeric text); the openings before the\n"
        "failing one stay written.\n"
        "Reference: official certificate format DatosEnergeticosDelEdificio,\n"
        "version 2.0.");
  m.def("getPuentesTermicos", &getPuentesTermicos, nb::arg("xml").none(),
        nb::arg("puentesTermicos").none() = nb::list(),
        "Writes the thermal bridges: length (m) and linear transmittance\n"
        "(W/mK) as '%0.2f' texts, mode 'Usuario' when position 5 is\n"
        "'usuario_fi', else 'PorDefecto'.\n\n"
        "Document calls: one xml.PuenteTermico per record (Nombre = position 0,\n"
        "Tipo = 2, Longitud = 4, Transmitancia = 3, ModoDeObtencion); an empty\n"
        "list writes nothing.\n\n"
        "Arguments:\n"
        "  xml              the host XML document\n"
        "  puentesTermicos  the building's thermal bridge records (default [])\n"
        "Returns: None.\n"
        "Raises: IndexError for a record with fewer than six positions,\n"
        "TypeError or ValueError for values that are not finite numbers.\n"
        "Reference: official certificate format DatosEnergeticosDelEdificio,\n"
        "version 2.0.");
}

}  // namespace quirova::emisor
