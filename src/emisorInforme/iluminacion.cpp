// Lighting installations and the operating and occupancy conditions of the
// building's spaces.
#include <utility>

#include "emisorInforme/comun.h"
#include "emisorInforme/arithmetic.h"
#include "emisorInforme/reglas.h"

namespace quirova::emisor {

namespace {

constexpr const char kDocGetInstalacionesIluminacion[] = R"(Writes the lighting of a non-residential building (nothing when
objEdificio.programa == 'Residencial'): the installed power per floor
area (W/m2),
    PotenciaTotalInstalada = sum(float(item 2)) / datosIniciales.area,
then each system of datosIniciales.sistemasIluminacion with its power
(W), VEEI (W/m2 per 100 lux) and mean illuminance (lux) as '%0.2f'
texts of their float.

Document calls: one xml.PotenciaTotalInstaladaIluminacion
(PotenciaTotalInstalada), then one xml.InstalacionIluminacion per
system (Nombre = item 0, PotenciaInstalada = item 2, VEEI = item 3,
IluminanciaMedia = item 1 of item 9, ModoDeObtencion from item 8).

Arguments:
  xml          the host XML document
  objEdificio  the host building object (default None)
Returns: None.
Raises: ZeroDivisionError for a floor area of 0; TypeError for an area
that is not a number; ValueError, TypeError or IndexError for bad
records (a bad power before anything is written); AttributeError for
missing fields.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (InstalacionesIluminacion).)";

// Goes over the systems twice: first to add up their power, then to write them. A power that
// cannot be converted is thus found before the document is touched.
void getInstalacionesIluminacion(nb::handle xml, nb::handle objEdificio) try {
  // Leaves before any lighting data are read, so a residential building may lack them altogether.
  if (es_residencial(qp::attr(objEdificio, "programa"))) return;
  // Fetches the list anew for each of the two passes. It must be something that can be iterated
  // twice, since a one-shot iterator would be used up by the sum and leave no systems to write.
  auto sistemas = [&]() {
    return qp::attr(qp::attr(objEdificio, "datosIniciales"), "sistemasIluminacion");
  };
  double total = 0.0;
  // Item 2 is converted with float, so numeric text counts as well: '120' and 80 add up to 200.
  // With no systems the total stays 0.0 and is still written.
  for (nb::handle s : qp::iterate(sistemas())) total += qp::float_value(qp::item(s, 2));
  nb::object metodo = qp::attr(xml, "PotenciaTotalInstaladaIluminacion");
  // The area is taken as it is, without the float conversion given to the powers, so numeric text
  // fails in the division below.
  nb::object area = qp::attr(qp::attr(objEdificio, "datosIniciales"), "area");
  // With 200 W over 100 m2 this gives '2.00'. An area of 0 raises ZeroDivisionError at this point,
  // while the document is still untouched.
  nb::str potencia = dos_decimales_de_float(true_divide(nb::float_(total), area));
  qp::call(metodo, {}, {{"PotenciaTotalInstalada", potencia}});

  // From here on the total is already written, so a bad VEEI or illuminance in one system leaves
  // the total and the systems before it in place.
  for (nb::handle s : qp::iterate(sistemas())) {
    nb::object instalacion = qp::attr(xml, "InstalacionIluminacion");
    // The mean illuminance sits one level deeper than the rest: item 9 is itself a sequence, and
    // its item 1 is the value.
    qp::call(instalacion, {},
             {{"Nombre", qp::item(s, 0)},
              {"PotenciaInstalada", dos_decimales_de_float(qp::item(s, 2))},
              {"VEEI", dos_decimales_de_float(qp::item(s, 3))},
              {"IluminanciaMedia", dos_decimales_de_float(qp::item(qp::item(s, 9), 1))},
              {"ModoDeObtencion", modo_obtencion(qp::item(s, 8))}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// Usage of a non-residential building -> usage profile of the certificate
// (made once).
nb::handle tabla_perfiles() {
  // The lambda runs on the first call only; if it throws, the next call tries again. A raw pointer
  // is kept instead of an nb::dict because a static object would drop its reference during process
  // shutdown, when the interpreter may already be gone.
  static PyObject* tabla = [] {
    nb::dict t;
    // The first entry spells out the pair type so that the list's element type can be deduced, and
    // the others convert to it. Keys must match the stored usage to the letter: 'Intensidad Media
    // - 12h' gives 'noresidencial-12h-media', and a variant in case or spacing is a KeyError.
    for (const auto& [uso, perfil] :
         {std::pair<qp::Literal, qp::Literal>{"Intensidad Baja - 8h", "noresidencial-8h-baja"},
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
      t[qp::unicode_text(uso)] = qp::unicode_text(perfil);
    return t.release().ptr();  // kept for the life of the process
  }();
  // Returned as a borrowed handle: the table keeps its own reference, and callers must neither
  // release nor change it.
  return tabla;
}

constexpr const char kDocGetCondicionesFuncionamientoyOcupacion[] = R"(Writes the operating and occupancy conditions: each zone of
objEdificio.subgrupos with its floor area (m2, '%0.2f' of its float),
then the floor area no zone covers,
    datosIniciales.area - sum(float(superficie)),
as one more space when the zones add up to less than the area.  Every
space is 'Acondicionado'.  The usage profile is
'residencial-24h-baja' when programa == 'Residencial', else
'noresidencial-<8h|12h|16h|24h>-<baja|media|alta>' from
datosIniciales.tipoEdificio ('Intensidad Baja|Media|Alta - <hours>').

Document calls: one xml.CondicionesFuncionamientoyOcupacion per zone
(Nombre, Superficie, NivelDeAcondicionamiento, PerfilDeUso), and one
named 'Edificio Objeto' for the remainder.

Arguments:
  xml          the host XML document
  objEdificio  the host building object (default None)
Returns: None.
Raises: KeyError for a usage outside the table (nothing written);
ValueError or TypeError for an area that is not a finite number;
AttributeError for missing fields; the zones written before a
failure stay.
Reference: official certificate format DatosEnergeticosDelEdificio,
version 2.0 (CondicionesFuncionamientoyOcupacion, PerfilDeUso).)";

// The profile is settled before the first zone, so an unknown usage fails with nothing written.
// Zones are then written while their areas are added up, and the uncovered remainder comes last.
void getCondicionesFuncionamientoyOcupacion(nb::handle xml, nb::handle objEdificio) try {
  // For a residential building neither the table nor tipoEdificio is consulted. The same profile
  // then goes to every space, the remainder included.
  nb::object perfil =
      es_residencial(qp::attr(objEdificio, "programa"))
          ? nb::object(qp::text("residencial-24h-baja"))
          : qp::item(tabla_perfiles(),
                     qp::attr(qp::attr(objEdificio, "datosIniciales"), "tipoEdificio"));
  double total = 0.0;
  for (nb::handle zona : qp::iterate(qp::attr(objEdificio, "subgrupos"))) {
    nb::object metodo = qp::attr(xml, "CondicionesFuncionamientoyOcupacion");
    qp::call(metodo, {},
             {{"Nombre", qp::attr(zona, "nombre")},
              {"Superficie", dos_decimales_de_float(qp::attr(zona, "superficie"))},
              {"NivelDeAcondicionamiento", qp::text("Acondicionado")},
              {"PerfilDeUso", perfil}});
    // Adds the area itself, not the two-decimal text just written, so rounding in the certificate
    // does not build up in the remainder.
    total += qp::float_value(qp::attr(zona, "superficie"));
  }
  // The floor area no zone covers is one more conditioned space.
  nb::object area = qp::attr(qp::attr(objEdificio, "datosIniciales"), "area");
  // With an area of 100 and zones of 60 and 30, the covered sum is 90 and a space of '10.00'
  // follows. Without zones the sum is 0.0 and the whole area becomes that one space.
  nb::float_ cubierta(total);
  // The comparison is strict: zones that add up to exactly the area, or to more, produce no extra
  // space, so a negative area is never written.
  if (!less_than(cubierta, area)) return;
  nb::object sinZona = subtract(area, cubierta);
  nb::object metodo = qp::attr(xml, "CondicionesFuncionamientoyOcupacion");
  qp::call(metodo, {},
           {{"Nombre", qp::text("Edificio Objeto")},
            {"Superficie", dos_decimales_de_float(sinZona)},
            {"NivelDeAcondicionamiento", qp::text("Acondicionado")},
            {"PerfilDeUso", perfil}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

// Both functions read programa from the building first, so the default of None only makes the
// argument optional at the call; leaving it out ends in an AttributeError.
void registra_iluminacion(nb::module_& m) {
  m.def("getInstalacionesIluminacion", &getInstalacionesIluminacion, nb::arg("xml").none(),
        nb::arg("objEdificio").none() = nb::none(),
        kDocGetInstalacionesIluminacion);
  m.def("getCondicionesFuncionamientoyOcupacion", &getCondicionesFuncionamientoyOcupacion,
        nb::arg("xml").none(), nb::arg("objEdificio").none() = nb::none(),
        kDocGetCondicionesFuncionamientoyOcupacion);
}

}  // namespace quirova::emisor
