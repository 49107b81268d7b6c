// Quirova.librerias.interfazVok_v23447.fraccionCierre: the monthly fraction
// of time the blinds are lowered, per climate zone, activation threshold and
// orientation.  At import the module declares the model class
// FraccionCierre on the host's model layer and creates one instance per row
// of the table it carries (data/fraccionCierre.txt, computed from the
// building code's reference climate files by genera_fraccion_cierre).  It
// also computes the same monthly values for any climate file, threshold and
// surface.
#include "pyutil/binding.h"
#include "pyutil/binding_stl.h"

#include "pyutil/module.h"

#include <cerrno>
#include <cmath>
#include <string>
#include <string_view>

#include "clima/archivo_met.h"
#include "clima/tabla_fraccion_cierre.h"
#include "numeric/irradiacion_solar.h"
#include "datos/files_py.h"
#include "pyutil/classes.h"
#include "pyutil/host.h"
#include "pyutil/arguments.h"

namespace quirova::clima {
// Holds the whole table as one text: a header line, then one line per row, with columns set apart
// by four spaces. The extern is needed because a const object at namespace scope would otherwise
// be local to this source file.
extern const std::string_view kTextoFraccionCierre;  // data/fraccionCierre.txt
}

namespace nb = nanobind;
namespace ir = quirova::num::irradiacion;
namespace qp = quirova::py;

namespace {

constexpr const char* kModulo = "Quirova.librerias.interfazVok_v23447.fraccionCierre";

// The position in this array is both the month index used by the calculation and the offset into a
// table row: index 0 (enero) is read from column 3 and index 11 (diciembre) from column 14.
// Reordering the names would put values under the wrong month without raising an error.
constexpr qp::Literal kMeses[ir::kMeses] = {"enero",      "febrero", "marzo",     "abril",
                                            "mayo",       "junio",   "julio",     "agosto",
                                            "septiembre", "octubre", "noviembre", "diciembre"};

// The length is passed explicitly because a string_view need not end in a null character.
nb::str texto(std::string_view s) { return nb::str(s.data(), s.size()); }

nb::list lista(std::initializer_list<nb::object> v) {
  nb::list l;
  for (const auto& o : v) l.append(o);
  return l;
}

constexpr const char kDocFraccionCierreInit[] = R"(FraccionCierre(auxL): one row of the table.  auxL holds fifteen texts
in the header's column order (zone, threshold, orientation, January to
December); they are stored as given, then the model layer's
constructor registers the instance with the class.  Raises IndexError
for fewer than fifteen fields.)";

// FraccionCierre(auxL): the fields from the fifteen texts of a table row,
// as given, then the model layer's own constructor.
void construye_fraccion_cierre(nb::handle self, nb::handle auxL, nb::handle model) {
  // Fields are filled one at a time and the model constructor comes last, so a short row fails
  // before that constructor runs. With ten texts, positions 0 to 9 are stored, the read of
  // position 10 (agosto) raises, and the instance is not registered. Texts after the fifteenth are
  // ignored.
  nb::object campos = nb::borrow(auxL);
  qp::set_attr(self, "zonaClimatica", qp::item(campos, 0));
  qp::set_attr(self, "umbralActivacionProteccionSolar", qp::item(campos, 1));
  qp::set_attr(self, "orientacion", qp::item(campos, 2));
  for (int m = 0; m < ir::kMeses; ++m) qp::set_attr(self, kMeses[m], qp::item(campos, 3 + m));
  // The base class's __init__ is called by name with self as its argument; going through
  // self.__init__ would enter this same function again. No field values are passed, since they are
  // already set as attributes.
  qp::call(qp::attr(model, "__init__"), {self});
}

// Builds the Python class at run time, because its base, Model, is itself a Python class that has
// to be imported first. The attributes are collected in a dictionary, and the class is then
// created from that dictionary in a single call.
nb::object clase_fraccion_cierre() {
  nb::object models = qp::import_module("Quirova.librerias.miDjangoModel_v122.models");
  nb::object Model = qp::attr(models, "Model");
  nb::object Manager = qp::attr(models, "Manager");
  nb::object ChoiceField = qp::attr(models, "ChoiceField");
  nb::object FloatField = qp::attr(models, "FloatField");

  // The class body, in declaration order.
  nb::dict cuerpo;
  // This manager is what carga_tabla later queries as FraccionCierre.objects.
  cuerpo["objects"] = qp::call(Manager);
  cuerpo["umbralActivacionProteccionSolar"] = qp::call(
      ChoiceField, {},
      {{"verbose_name",
        nb::str("Umbral de radiación incidente sobre el hueco para que se bajen las persinas (W/m²)")},
       {"default", nb::float_(300.0)},
       {"choices", lista({nb::float_(200.0), nb::float_(300.0), nb::float_(500.0)})}});
  nb::list orientaciones;
  // The choices come from the same constant that dicc_superficies walks, so the field's options
  // and the dictionary's keys stay in step.
  for (auto o : quirova::clima::kOrientacionesFraccionCierre) orientaciones.append(texto(o));
  cuerpo["orientacion"] = qp::call(
      ChoiceField, {}, {{"verbose_name", nb::str("Orientación")}, {"choices", orientaciones}});
  nb::list zonas;
  // The 32 zone names are written out here and not derived from the table: twelve plain ones,
  // sixteen ending in c and four alpha ones. A zone added to the data has to be added here as well
  // to appear among the choices.
  for (auto z : {"A3",  "A4",  "B3",  "B4",  "C1",  "C2",  "C3",  "C4",     "D1",     "D2",
                 "D3",  "E1",  "A1c", "A2c", "A3c", "A4c", "B1c", "B2c",    "B3c",    "B4c",
                 "C1c", "C2c", "C3c", "C4c", "D1c", "D2c", "D3c", "E1c",    "alpha1", "alpha2",
                 "alpha3", "alpha4"})
    zonas.append(nb::str(z));
  cuerpo["zonaClimatica"] = qp::call(
      ChoiceField, {}, {{"verbose_name", nb::str("Zona climática")}, {"choices", zonas}});
  // Takes the field names from kMeses, the array construye_fraccion_cierre uses to set the values,
  // so each declared field matches a stored attribute. The limits 0 and 1 follow from the value
  // being a share of a total.
  for (qp::Literal mes : kMeses) {
    const std::string nombre = "Fraccion tiempo persianas bajadas en " + std::string(mes.c_str());
    cuerpo[mes.c_str()] = qp::call(FloatField, {},
                                   {{"verbose_name", nb::str(nombre.c_str())},
                                    {"min", nb::float_(0.0)},
                                    {"max", nb::float_(1.0)}});
  }
  // The lambda holds its own reference to Model, since the function lives as long as the class and
  // long after this call has returned. is_method makes nanobind bind the instance as the first
  // argument, as for a method written in Python.
  cuerpo["__init__"] = nb::cpp_function(
      [Model](nb::handle self, nb::handle auxL) { construye_fraccion_cierre(self, auxL, Model); },
      nb::is_method(), nb::arg("auxL"), nb::name("__init__"),
      kDocFraccionCierreInit);
  return qp::make_class(
      "FraccionCierre", nb::make_tuple(Model), cuerpo, kModulo,
      "Gestiona la fracción del tiempo que están las persianas bajadas, para cada "
      "orientación, clima, radiación umbral y clima");
}

// --- on-demand computation -------------------------------------------------

double real_finito(nb::handle v, const char* nombre) {
  // The finite check also protects the range test in calcula_fracciones_cierre: every comparison
  // with NaN is false, so a NaN tilt would pass both beta < 0 and beta > 180.
  const double d = qp::real_arg(v, nombre);
  if (!std::isfinite(d)) throw nb::value_error((std::string(nombre) + " must be finite").c_str());
  return d;
}

// Turns a C++ read error into the Python exception and does not return. It uses the Python API, so
// the interpreter lock must be held when it is called.
[[noreturn]] void lanza_error_lectura(const quirova::clima::ErrorLecturaClima& e,
                                      nb::handle archivo) {
  // OSError of the errno's kind (FileNotFoundError, IsADirectoryError, ...),
  // as open() would raise it; CPython 2's open() raises IOError.
  errno = e.codigo();
#if PY_MAJOR_VERSION < 3
  PyObject* tipo = PyExc_IOError;
#else
  PyObject* tipo = PyExc_OSError;
#endif
  // This call reads the global errno, so nothing that could change errno may come between the
  // assignment above and this line. On Python 3 the code ENOENT, for example, gives
  // FileNotFoundError. The error it sets is then picked up by the python_error thrown next.
  PyErr_SetFromErrnoWithFilenameObject(tipo, archivo.ptr());
  throw nb::python_error();
}

constexpr const char kDocCalculaFraccionesCierre[] = R"(Monthly fraction of time the blinds are lowered (0 to 1) and monthly
solar irradiation (kWh/m2 per month) on a surface, from an hourly
reference climate file of the building code (.met).

  f_m = sum(I_h for the hours h of month m with I_h > umbral) / sum(I_h)
  (0 for a month without sun), H_m = sum(I_h) / 1000

I_h is the total irradiance on the surface in hour h (W/m2): beam,
Perez 1990 sky diffuse and ground-reflected with albedo 0.2, the sun's
position after EN ISO 52010-1 from the file's latitude, day and solar
hour, its zenith from the file.  The fraction is weighted by
irradiation, not a count of hours.

Arguments:
  archivoClima  path of the climate file (str, bytes or path object)
  umbral        activation threshold, W/m2 (the table has 200, 300, 500)
  inclinacion   tilt of the surface, degrees: 0 horizontal (roof), 90
                vertical (default), up to 180
  acimut        azimuth of the surface, degrees, EN ISO 52010-1: 0 faces
                south (default), +90 east, -90 west, 180 north.  This is
                the physical direction.  The table's labels follow the
                code's published tables, whose east and west are
                swapped: its 'Este', 'SE' and 'NE' rows hold the
                surfaces at acimut -90, -45, -135 and its 'Oeste', 'SO'
                and 'NO' rows those at +90, +45, +135
                (diccSuperficiesOrientaciones gives them all)
  convencionesPublicadas  True (default): compute as the code's published
                tables (day before on the dates 26 March to 28 October,
                fifth Perez clearness bin up to 2.28), so a table
                surface and threshold give the table's values; False:
                EN ISO 52010-1 and Perez 1990 as written (within about
                0.01 of the fractions)
  redondear     True (default): values rounded to two decimals, halves
                away from zero, as the table; False: unrounded

Returns: {'fracciones': [12 fractions], 'irradiacion': [12 kWh/m2]},
January first.

Raises: FileNotFoundError (or the OSError of the failure) when the file
cannot be read; ValueError naming the file and line when it is not a
climate file of 8760 hourly lines of 13 fields, for a threshold, tilt
or azimuth that is not finite, or a tilt outside 0..180; TypeError for
a threshold or angle that is not a number, or a file that is no path
(a number is never taken for a file descriptor).

Reference: EN ISO 52010-1:2017, 6.4 and 6.5; R. Perez et al., Modeling
daylight availability and irradiance components from direct and global
irradiance, Solar Energy 44 (1990) 271-289.)";

// Checks every argument before opening the file, so a bad threshold or angle is reported even if
// the file does not exist. The file is then read and summed without the interpreter lock, and the
// Python lists are built once the lock is held again.
nb::dict calcula_fracciones_cierre(nb::handle archivoClima, nb::handle umbral,
                                   nb::handle inclinacion, nb::handle acimut,
                                   bool convencionesPublicadas, bool redondear) {
  // The path is copied into a C++ string here because the reading below runs without the
  // interpreter lock and must not touch Python objects.
  const std::string ruta = quirova::datos::file_path_bytes(archivoClima, "archivoClima");
  const double u = real_finito(umbral, "umbral");
  const double beta = real_finito(inclinacion, "inclinacion");
  const double gamma = real_finito(acimut, "acimut");
  // Both ends are accepted: 0 and 180 are valid tilts. The azimuth has no such limit and only has
  // to be finite.
  if (beta < 0.0 || beta > 180.0) throw nb::value_error("inclinacion must be within 0..180 degrees");
  const ir::Convenciones& conv = convencionesPublicadas ? ir::kTablasPublicadas : ir::kNorma;

  // Declared outside the try block so that the sums outlive the scope in which the interpreter
  // lock is released.
  ir::SumasMensuales s;
  try {
    // The guard has to stay inside the try block. When an exception leaves the block, the guard is
    // destroyed and the lock taken back before a handler runs, and both handlers need the lock to
    // create Python errors.
    nb::gil_scoped_release unlocked;  // reading and 8760 hours of pure C++
    const quirova::clima::ArchivoMet a = quirova::clima::lee_archivo_met(ruta);
    // The threshold list has a single entry, which is why the results below are read with
    // threshold index 0.
    s = ir::sumas_mensuales(quirova::clima::horas_radiacion(a), a.latitud, {beta, gamma}, {u},
                            conv);
  } catch (const quirova::clima::ErrorLecturaClima& e) {
    lanza_error_lectura(e, archivoClima);
  } catch (const quirova::clima::FormatoClimaInvalido& e) {
    throw nb::value_error(e.what());
  }
  nb::list fracciones, irradiacion;
  for (int m = 0; m < ir::kMeses; ++m) {
    // Both values come from the unrounded sums, so rounding the irradiation does not affect the
    // fraction. A month with 120 kWh/m2, of which 30 fell in hours above the threshold, gives 30 /
    // 120 = 0.25.
    const double f = s.fraccion(0, m), kwh = s.irradiacion_kwh(m);
    // Halves move away from zero: 0.125 becomes 0.13, where Python 3's own round would give 0.12.
    fracciones.append(redondear ? ir::a_centesimas(f) : f);
    irradiacion.append(redondear ? ir::a_centesimas(kwh) : kwh);
  }
  nb::dict r;
  r["fracciones"] = fracciones;
  r["irradiacion"] = irradiacion;
  return r;
}

// Loads the table, step by step with the interpreter's own text operations:
// tablaStr, tablaAux1, encabezadoOrientaciones, one FraccionCierre per row
// and listadoInstanciasPersianasBajadas.
void carga_tabla(nb::module_& m, nb::handle FraccionCierre) {
  // Splitting on exactly four spaces keeps single spaces inside a field, and eight spaces in a row
  // give an empty field between them. Splitting on any whitespace would lose both.
  nb::str separador("    ");
  auto campos_de = [&separador](nb::handle linea) {
    return qp::call_method(qp::call_method(linea, "strip"), "split", {separador});
  };
  // The strip matters for the row loop: a line break left at the end would add an empty last line,
  // which splits into one empty field, and the FraccionCierre constructor would raise IndexError
  // on reading its second field.
  nb::object tablaStr = qp::call_method(texto(quirova::clima::kTextoFraccionCierre), "strip");
  m.attr("tablaStr") = tablaStr;
  nb::object tablaAux1 = qp::call_method(tablaStr, "split", {qp::text("\n")});
  m.attr("tablaAux1") = tablaAux1;
  // borrow only changes the C++ type and checks nothing; that is enough here because str.split
  // returns a list.
  nb::list lineas = nb::borrow<nb::list>(tablaAux1);
  nb::object encabezado = campos_de(lineas[0]);
  // The slice is the Python expression [1:], which drops the zone column's name. A header of
  // fifteen names leaves fourteen.
  m.attr("encabezadoOrientaciones") =
      qp::item(encabezado, nb::slice(nb::int_(1), nb::none(), nb::none()));
  for (std::size_t i = 1; i < nb::len(lineas); ++i) qp::call(FraccionCierre, {campos_de(lineas[i])});
  m.attr("listadoInstanciasPersianasBajadas") =
      qp::call_method(qp::attr(FraccionCierre, "objects"), "all");
}

// {label: (tilt, azimuth)} of the table's orientations, in degrees.
nb::dict dicc_superficies() {
  // The labels are resolved with the conventions of the published tables, so 'Este' gives azimuth
  // -90. The result is dereferenced without a test: a label added to kOrientacionesFraccionCierre
  // must also be known to superficie_de_etiqueta.
  nb::dict d;
  for (auto o : quirova::clima::kOrientacionesFraccionCierre) {
    const auto s = *ir::superficie_de_etiqueta(o, ir::kTablasPublicadas);
    d[texto(o)] = nb::make_tuple(s.inclinacion, s.acimut);
  }
  return d;
}

constexpr const char kDocModulo[] = R"(Monthly fraction of time the blinds are lowered, per climate zone,
activation threshold and orientation.

FraccionCierre
    model class of the host's model layer; one instance per table row
    (fields zonaClimatica, umbralActivacionProteccionSolar, orientacion,
    enero ... diciembre, all texts as the table writes them).
listadoInstanciasPersianasBajadas
    FraccionCierre.objects.all() after loading: the 846 rows in order.
encabezadoOrientaciones
    the header's column names after the first.
tablaStr, tablaAux1
    the table text (stripped) and its lines.
diccSuperficiesOrientaciones
    {orientation: (tilt, azimuth)} in degrees, the surfaces of the table's
    rows as calculaFraccionesCierre takes them.
calculaFraccionesCierre(archivoClima, umbral, inclinacion, acimut)
    the monthly fractions and irradiation for any climate file, threshold
    and surface.

A fraction is the share of the month's solar irradiation on the opening
received in hours whose irradiance exceeds the threshold, computed from
the hourly reference climate files of the building code with the solar
procedure of EN ISO 52010-1 and the Perez 1990 sky (as the code's
published tables, whose every cell it reproduces).)";

}  // namespace

// The order matters: the class must exist before carga_tabla creates its instances. An exception
// in any of these steps makes the import fail.
QUIROVA_MODULE(fraccionCierre, m) {
  m.doc() = kDocModulo;

  nb::object FraccionCierre = clase_fraccion_cierre();
  m.attr("FraccionCierre") = FraccionCierre;

  carga_tabla(m, FraccionCierre);

  m.attr("diccSuperficiesOrientaciones") = dicc_superficies();

  // nanobind rejects None for an argument unless it is marked with none(). With that mark, None
  // reaches real_finito and is judged there under the argument's own name, like any other value.
  m.def("calculaFraccionesCierre", &calcula_fracciones_cierre, nb::arg("archivoClima"),
        nb::arg("umbral").none(), nb::arg("inclinacion").none() = 90.0,
        nb::arg("acimut").none() = 0.0, nb::arg("convencionesPublicadas") = true,
        nb::arg("redondear") = true,
        nb::sig("def calculaFraccionesCierre(archivoClima: str | os.PathLike, umbral: float, "
                "inclinacion: float = 90.0, acimut: float = 0.0, "
                "convencionesPublicadas: bool = True, redondear: bool = True) "
                "-> dict[str, list[float]]"),
        kDocCalculaFraccionesCierre);
}
