// Lighting installations and the operating and occupancy conditions of the
// building's spaces.
#include <utility>

#include "emisorInforme/comun.h"

namespace quirova::emisor {

namespace {

bool es_residencial(nb::handle objEdificio) {
  return qp::equal(qp::attr(objEdificio, "programa"), qp::text("Residencial"));
}

// float(v), as the interpreter converts it (numeric text included).
double como_float(nb::handle v) {
  PyObject* f = PyNumber_Float(v.ptr());
  if (!f) throw nb::python_error();
  double d = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return d;
}

void getInstalacionesIluminacion(nb::handle xml, nb::handle objEdificio) try {
  if (es_residencial(objEdificio)) return;
  auto sistemas = [&]() {
    return qp::attr(qp::attr(objEdificio, "datosIniciales"), "sistemasIluminacion");
  };
  double total = 0.0;
  for (nb::handle s : qp::iterate(sistemas())) total += como_float(qp::item(s, 2));
  nb::object metodo = qp::attr(xml, "PotenciaTotalInstaladaIluminacion");
  nb::object area = qp::attr(qp::attr(objEdificio, "datosIniciales"), "area");
  qp::call(metodo, {},
           {{"PotenciaTotalInstalada", float_fixed2(true_divide(nb::float_(total), area))}});

  for (nb::handle s : qp::iterate(sistemas())) {
    nb::object instalacion = qp::attr(xml, QP_TEXTO("InstalacionIluminacion"));
    qp::call(instalacion, {},
             {{QP_TEXTO("Nombre"), qp::item(s, 0)},
              {QP_TEXTO("PotenciaInstalada"), float_fixed2(qp::item(s, 2))},
              {QP_TEXTO("VEEI"), float_fixed2(qp::item(s, 3))},
              {QP_TEXTO("IluminanciaMedia"), float_fixed2(qp::item(qp::item(s, 9), 1))},
              {QP_TEXTO("ModoDeObtencion"), modo_obtencion(qp::item(s, 8))}});
  }
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

// Usage of a non-residential building -> usage profile of the certificate
// (made once).
nb::handle tabla_perfiles() {
  static PyObject* tabla = [] {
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
      t[qp::text(uso)] = qp::text(perfil);
    return t.release().ptr();  // kept for the life of the process
  }();
  return tabla;
}

void getCondicionesFuncionamientoyOcupacion(nb::handle xml, nb::handle objEdificio) try {
  nb::object perfil =
      es_residencial(objEdificio)
          ? nb::object(qp::text("residencial-24h-baja"))
          : qp::item(tabla_perfiles(),
                     qp::attr(qp::attr(objEdificio, "datosIniciales"), "tipoEdificio"));
  double total = 0.0;
  for (nb::handle zona : qp::iterate(qp::attr(objEdificio, "subgrupos"))) {
    nb::object metodo = qp::attr(xml, QP_TEXTO("CondicionesFuncionamientoyOcupacion"));
    qp::call(metodo, {},
             {{QP_TEXTO("Nombre"), qp::attr(zona, QP_TEXTO("nombre"))},
              {QP_TEXTO("Superficie"), float_fixed2(qp::attr(zona, QP_TEXTO("superficie")))},
              {QP_TEXTO("NivelDeAcondicionamiento"), QP_TEXTO("Acondicionado")},
              {QP_TEXTO("PerfilDeUso"), perfil}});
    total += como_float(qp::attr(zona, QP_TEXTO("superficie")));
  }
  // The floor area no zone covers is one more conditioned space.
  nb::object area = qp::attr(qp::attr(objEdificio, "datosIniciales"), "area");
  nb::float_ cubierta(total);
  int menor = PyObject_RichCompareBool(cubierta.ptr(), area.ptr(), Py_LT);
  if (menor < 0) throw nb::python_error();
  if (!menor) return;
  PyObject* resto = PyNumber_Subtract(area.ptr(), cubierta.ptr());
  if (!resto) throw nb::python_error();
  nb::object sinZona = nb::steal(resto);
  nb::object metodo = qp::attr(xml, "CondicionesFuncionamientoyOcupacion");
  qp::call(metodo, {},
           {{"Nombre", qp::text("Edificio Objeto")},
            {"Superficie", float_fixed2(sinZona)},
            {"NivelDeAcondicionamiento", qp::text("Acondicionado")},
            {"PerfilDeUso", perfil}});
} catch (nb::python_error& e) {
  QUIROVA_FRAME(e);
}

}  // namespace

void registra_iluminacion(nb::module_& m) {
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
}

}  // namespace quirova::emisor
