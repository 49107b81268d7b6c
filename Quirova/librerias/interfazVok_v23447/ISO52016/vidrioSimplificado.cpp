// Quirova.librerias.interfazVok_v23447.ISO52016.vidrioSimplificado: solar
// geometry, the simplified-glazing equivalent layer and the monthly solar
// factor used when windows are handed to the ISO 52016 hourly method.
//
// The numbers come from the numeric core (numeric/solar.h,
// numeric/glazing.h); this file reads the arguments as the interpreter's
// math functions would, and returns the core's results and errors.
#include "pyutil/binding.h"

#include "pyutil/binding_stl.h"

#include <datetime.h>

#include <string>
#include <vector>

#include "pyutil/module.h"
#include "pyutil/host.h"
#include "numeric/checked_math.h"
#include "numeric/glazing.h"
#include "numeric/solar.h"
#include "pyutil/arguments.h"

namespace nb = nanobind;
namespace num = quirova::num;
namespace qp = quirova::py;
using qp::math_arg;

namespace {

// repr() of a float, for the signatures shown by help().
std::string repr_of(double v) { return qp::utf8_text(nb::repr(nb::float_(v))); }

// A named argument that also accepts None, so that the value reaches the
// interpreter's own conversion (and its TypeError), or is ignored if unused.
auto arg(const char* nombre) { return nb::arg(nombre).none(); }

constexpr const char kDocDiaDelAnno[] = R"(Day of the year of a date: 1 for 1 January, 365 for 31 December (366 in a
leap year).

Arguments:
  fecha  the date, a datetime.date (by position)
Returns: the day of the year (int).
Raises: AttributeError when `fecha` is not a date.
Reference: the Gregorian calendar (datetime's ordinal day).)";

// Gives the day number by one of two routes: the numeric core for a plain date or datetime, and
// the object's own timetuple for the rest. A date of 1 March gives 60, or 61 in a leap year.
nb::object dia_del_anno_gregoriano(nb::handle fecha) {
  PyObject* o = fecha.ptr();
  // The field macros read the object's memory directly and are valid only for date objects. The
  // checks ask for the exact type because a subclass may override timetuple, and its answer would
  // be skipped here.
  if (PyDate_CheckExact(o) || PyDateTime_CheckExact(o))
    return nb::int_(num::diaDelAnnoGregoriano(PyDateTime_GET_YEAR(o), PyDateTime_GET_MONTH(o),
                                              PyDateTime_GET_DAY(o)));
  // Any other object is asked for its time tuple, like a date would be; one
  // without it raises AttributeError.
  return qp::attr(qp::call_method(fecha, "timetuple"), "tm_yday");
}

// Example: day 355 gives (355 + 10)/365 = 1, a full turn with cosine 1, hence the yearly minimum
// of -23.45 degrees, about -0.409 rad.
constexpr const char kDocAnguloDeclinacion[] = R"(Solar declination (rad) on a day of the year:

  declinacion = radians(-23.45) * cos(2*pi*(nDia + 10) / 365.0)

Arguments:
  nDia  day of the year, 1 = 1 January, integer or real (by position)
Returns: the declination, rad (float).
Raises: TypeError for a non-number, ValueError for an infinite day.
Reference: J. A. Duffie and W. A. Beckman, Solar Engineering of Thermal
Processes, section 1.6.)";

// Exact floats and moderate exact ints go straight to the core as a double; other objects are
// computed with Python operators first. The routes must keep giving the same value for the same
// day.
double angulo_declinacion(nb::handle nDia) {
  PyObject* o = nDia.ptr();
  // Subclasses of float, such as numpy.float64, are left to the general route because they can
  // define their own arithmetic.
  if (PyFloat_CheckExact(o)) return num::anguloDeclinacion(PyFloat_AS_DOUBLE(o));
  if (PyLong_CheckExact(o)) {
    int overflow = 0;
    // An int that does not fit sets overflow and returns -1 without raising, so the flag has to be
    // tested before v is used. No Python error is pending when the code then falls through.
    const long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    constexpr long long kExacto = 1LL << 53;  // beyond this nDia + 10 is not exact in a double
    if (!overflow && v >= -kExacto && v <= kExacto)
      return num::anguloDeclinacion(static_cast<double>(v));
  }
  // Other numbers (bools, numpy scalars, fractions, very large ints) take the
  // interpreter's own arithmetic for 2*pi*(nDia + 10)/365.0, with its errors.
  nb::object suma = nb::steal(PyNumber_Add(o, nb::int_(10).ptr()));
  // A failed number operation returns null with the Python error already set; python_error carries
  // that same error out. The test must come before the next operation, which needs a valid
  // operand.
  if (!suma.ptr()) throw nb::python_error();
  // The steps keep Python's left-to-right order: 2*pi first, then the product with the sum, then
  // the division. Regrouping them, for instance into one constant 2*pi/365, could change the last
  // digit of the result.
  nb::object dosPi = nb::float_(2.0 * num::checked::kPi);
  nb::object producto = nb::steal(PyNumber_Multiply(dosPi.ptr(), suma.ptr()));
  if (!producto.ptr()) throw nb::python_error();
  nb::object argumento = nb::steal(PyNumber_TrueDivide(producto.ptr(), nb::float_(365.0).ptr()));
  if (!argumento.ptr()) throw nb::python_error();
  // The argument already holds 2*pi*(nDia + 10)/365.0, so it goes to the core function that starts
  // from the cosine's argument; anguloDeclinacion would apply the day formula a second time.
  return num::anguloDeclinacionDeArgumento(math_arg(argumento));
}

// Shared by the registration at the end of the module and the lookup in factor_solar_calculado, so
// the published name and the name read cannot drift apart.
constexpr char kDeclinaciones[] = "declinacionTipicasDeCadaMes";

// Example of the cap: with g = 0.6, T_sol*tau = 0.5 and R_sol*rho = 0.1, the absorbed part is 0.4.
// N = 0.2 gives 0.5 + 0.08 = 0.58, which stands; N = 0.3 gives 0.62, which is cut to 0.6.
constexpr const char kDocFactorSolarCalculado[] = R"(Monthly solar factor (fraction, January first) of a window.  For the
characteristic day of each month (declinacionTipicasDeCadaMes, read at
every call), at the instant whose hour angle equals the azimuth:

  g_month = min(g, T_sol*tau(theta) + N*max(0, 1 - T_sol*tau(theta)
                                             - R_sol*rho(theta)))

with tau and rho the angular modifiers and theta the angle of incidence.
A month in which the azimuth is not strictly between the sunrise and
sunset hour angles (a north facade) keeps g.

Arguments:
  U                      thermal transmittance of the window, W/(m2 K)
  g                      solar factor at normal incidence, fraction
  anguloOrientacion      azimuth of the surface, rad, 0 = south (default 0)
  inclinacionSuperficie  tilt of the surface, rad, pi/2 = vertical
                         (default pi/2)
  latitud                latitude, rad (default 40.41 deg)
Returns: twelve solar factors, fractions (list of float).
Raises: ValueError('math domain error') for a latitude with polar day or
night, ZeroDivisionError for U = 0, TypeError for a non-number or a nan U
or g, NameError if declinacionTipicasDeCadaMes has been deleted.
Reference: EnergyPlus Engineering Reference 9.1, simple window model, with
the solar geometry of Duffie and Beckman, section 1.6.)";

// Converts the arguments, reads the declinations from the module, lets the core fill one result
// per declination and turns those into a Python list. The length of the answer follows the
// declination list: twelve with the module's own, none if the host empties it.
nb::list factor_solar_calculado(const qp::ModuleGlobals& globales, nb::handle U, nb::handle g,
                                nb::handle anguloOrientacion, nb::handle inclinacionSuperficie,
                                nb::handle latitud) {
  // The five numbers are converted in this order and before the declinations are looked up, so a
  // bad argument is reported ahead of a missing or faulty list.
  const double u = math_arg(U), gg = math_arg(g), gamma = math_arg(anguloOrientacion),
               beta = math_arg(inclinacionSuperficie), phi = math_arg(latitud);

  // The monthly declinations are read from the module's namespace at every
  // call, as a global name.
  nb::object lista = globales[kDeclinaciones];

  // A list of plain floats (the module's own) is read in place: reading
  // them runs no Python code.  Anything else is read from a snapshot, so
  // that converting an entry cannot pull the list out from under the loop.
  qp::RealBuffer declinaciones;
  qp::math_sequence(lista, declinaciones);
  // The count comes from the converted buffer, not from the Python list, so the result array, the
  // core's loop and the output list agree even if the list changes meanwhile.
  const Py_ssize_t n = static_cast<Py_ssize_t>(declinaciones.size());
  constexpr Py_ssize_t kMeses = 12;
  // Up to twelve results live on the stack; the vector is used only when the host has put in a
  // longer list. Both are declared at function level because the pointer chosen below is still
  // read when the output list is built.
  num::FactorSolarMes resultadoFijo[kMeses];
  std::vector<num::FactorSolarMes> resultadoVar;
  // The resize has to come before data() is taken below; resizing later could move the storage and
  // leave the pointer dangling.
  if (n > kMeses) resultadoVar.resize(static_cast<size_t>(n));
  num::FactorSolarMes* resultado = n <= kMeses ? resultadoFijo : resultadoVar.data();

  // Only the missing modifier is translated here. Other errors of the core, such as a domain error
  // or a zero divisor, pass through this block unchanged.
  try {
    num::factorSolarCalculado(u, gg, gamma, beta, phi, declinaciones.data(), static_cast<size_t>(n),
                              resultado);
  } catch (const num::ModificadorSinValor&) {
    // A nan U or g leaves the angular modifier without value (None), which
    // the layer transmittance or reflectance is then multiplied by.
    PyErr_SetString(PyExc_TypeError, "unsupported operand type(s) for *: 'float' and 'NoneType'");
    throw nb::python_error();
  }

  // Months held at g return the g given, as given.
  nb::list salida = nb::steal<nb::list>(PyList_New(n));
  // The new list has n empty slots. The loop below must fill them before the list reaches Python
  // code; if it throws halfway, the list can still be destroyed, because its deallocation accepts
  // empty slots.
  if (!salida.ptr()) throw nb::python_error();
  for (Py_ssize_t m = 0; m < n; ++m) {
    // A month held at g gets the caller's own object, so an int 1 comes back as the int 1 and not
    // as 1.0. borrow adds a reference and release hands it over, which makes both branches yield
    // an owned reference.
    PyObject* v = resultado[m].esG ? nb::borrow(g).release().ptr()
                                   : PyFloat_FromDouble(resultado[m].valor);
    if (!v) throw nb::python_error();
    // This macro takes over the reference and does not release an earlier entry, so it is right
    // only for the fresh slots of a new list, each filled once.
    PyList_SET_ITEM(salida.ptr(), m, v);
  }
  return salida;
}

// The values are first stored in one flat run where point (i, j) has index j*len(xs) + i. With
// three xs and two ys, the last x of the second y is number 1*3 + 2 = 5 and ends up as Z[1][2].
constexpr const char kDocNpmap2d[] = R"(Evaluates a function on a grid, for inspecting the correlations:

  Z[j][i] = fun(xs[i], ys[j])   or fun(xs[i], ys[j], puntoEvaluacion)
  xs = numpy.linspace(*x_spec), ys = numpy.linspace(*y_spec)

Points are visited row by row: for each y, every x in turn.

Arguments:
  fun              the function of two (or three) arguments
  x_spec           (start, stop[, number of points, 50 by default]) of x
  y_spec           the same for y
  doPrint          print [i, x, y, z] for each point (default False)
  puntoEvaluacion  third argument of fun when not None (default None)
Returns: (X, Y, Z), arrays of shape (len(ys), len(xs)) with
X, Y = numpy.meshgrid(xs, ys).
Raises: the errors of numpy.linspace or of fun.
Reference: numpy.linspace and numpy.meshgrid.)";

nb::tuple npmap2d_impl(nb::handle np, nb::handle fun, nb::handle x_spec, nb::handle y_spec,
                       nb::handle doPrint, nb::handle puntoEvaluacion) {
  // Spreads a specification as the positional arguments of linspace. Any iterable works, lists
  // included, and a pair leaves the number of points to numpy's default.
  auto espaciado = [&](nb::handle spec) {
    nb::object args = nb::steal(PySequence_Tuple(spec.ptr()));
    if (!args.ptr()) throw nb::python_error();
    return qp::call_args(qp::attr(np, "linspace"), args, nb::handle());
  };
  nb::object xs = espaciado(x_spec);
  nb::object ys = espaciado(y_spec);
  const size_t nx = nb::len(xs), ny = nb::len(ys);
  // numpy.empty leaves the entries uninitialised. The two loops write nx*ny values in sequence,
  // which covers the array exactly; skipping a point would leave an arbitrary number in the
  // result.
  nb::object Z = qp::call(qp::attr(np, "empty"), {nb::int_(nx * ny)});

  size_t i = 0;
  // The y loop must stay the outer one: meshgrid returns arrays with one row per y, and the final
  // reshape relies on the values having been stored in that order.
  for (nb::handle y : qp::iterate(ys)) {
    for (nb::handle x : qp::iterate(xs)) {
      const bool sinPunto = qp::equal(puntoEvaluacion, Py_None);
      nb::object valor = sinPunto ? qp::call(fun, {x, y}) : qp::call(fun, {x, y, puntoEvaluacion});
      // numpy.empty makes an array of floats by default, so storing converts what fun returned; a
      // value that cannot become a float raises here, at the point that produced it.
      qp::set_item(Z, static_cast<Py_ssize_t>(i), valor);
      if (qp::truth(doPrint)) {
        // A new list is built for each point and goes through Python's print, so the lines follow
        // a redirected sys.stdout, which C++ output would not.
        nb::list linea;
        linea.append(qp::int_value(static_cast<Py_ssize_t>(i)));
        linea.append(nb::float_(math_arg(x)));
        linea.append(nb::float_(math_arg(y)));
        // z is read back from the array, so the line shows the number as stored, after conversion.
        // The store above must therefore come first.
        linea.append(nb::float_(math_arg(qp::item(Z, static_cast<Py_ssize_t>(i)))));
        qp::call(qp::builtin("print"), {linea});
      }
      // The counter runs on across rows and is not reset for a new y; it is both the position in Z
      // and the number printed.
      ++i;
    }
  }
  nb::object rejillas = qp::call(qp::attr(np, "meshgrid"), {xs, ys});
  nb::object X = qp::item(rejillas, 0), Y = qp::item(rejillas, 1);
  // meshgrid's default layout has shape (len(ys), len(xs)), so taking the shape from X puts the
  // flat values in the right rows without computing it again.
  Z = qp::call_method(Z, "reshape", {qp::attr(X, "shape")});
  return nb::make_tuple(X, Y, Z);
}

// The parts the day's sun angles' docstrings share.
#define ARGUMENTOS_SOL                              \
  "Arguments:\n"                                    \
  "  latitud      latitude, rad (default 40 deg)\n" \
  "  declinacion  solar declination, rad (default 0)\n"
// Used by the sunrise and day-length texts; the sunset text spells out the same error itself,
// together with the condition that causes it.
#define POLAR_SOL                                                                \
  "Raises: ValueError('math domain error') for polar day or night, TypeError\n" \
  "for a non-number.\n"
// Has no newline at its end, so it has to be the last piece of a docstring.
#define REFERENCIA_SOL                                                          \
  "Reference: J. A. Duffie and W. A. Beckman, Solar Engineering of Thermal\n" \
  "Processes, section 1.6."

// Example: at latitude 40 degrees and declination 23.45 degrees the product of tangents is about
// 0.364, and acos(-0.364) is about 111.3 degrees. The minus sign is what makes the summer angle
// exceed 90 degrees in the northern hemisphere.
constexpr const char kDocAnguloAnochecer[] = R"(Sunset hour angle (rad, in [0, pi]):

  ws = acos(-tan(declinacion) * tan(latitud))

)" ARGUMENTOS_SOL R"(Returns: ws, rad (float).
Raises: ValueError('math domain error') for polar day or night
(|tan(declinacion) * tan(latitud)| > 1), TypeError for a non-number.
)" REFERENCIA_SOL;

constexpr const char kDocAnguloAmanecer[] = R"(Sunrise hour angle (rad), the negative of the sunset hour angle:

  -acos(-tan(declinacion) * tan(latitud))

)" ARGUMENTOS_SOL R"(Returns: the hour angle, rad (float).
)" POLAR_SOL REFERENCIA_SOL;

// The day runs from -ws to ws and a full turn takes 24 hours, hence 2*ws*24/(2*pi). For ws of
// about 111.3 degrees that is roughly 14.8 hours.
constexpr const char kDocDuracionDia[] = R"(Length of the day in hours, from the sunset hour angle ws:

  24 * ws / pi        (12.0 at zero declination, whatever the latitude)

)" ARGUMENTOS_SOL R"(Returns: the day length, h (float).
)" POLAR_SOL REFERENCIA_SOL;

// The sunset and sunrise hour angles and the day length, made alike: the
// numeric core's function of (latitud, declinacion), both arguments by
// position or keyword with the same defaults, any value (None too) handed
// to the number conversion and its TypeError; the result a float.
template <double (*F)(double, double)>
double sobre_latitud_declinacion(nb::handle latitud, nb::handle declinacion) {
  return F(math_arg(latitud), math_arg(declinacion));
}

void def_salida_y_puesta(nb::module_& m, double latitud, double declinacion) {
  // One row per function to register. fn is a plain function pointer, which fits because the core
  // function is a template argument of sobre_latitud_declinacion and nothing has to be captured.
  struct Funcion {
    const char* nombre;
    double (*fn)(nb::handle, nb::handle);
    const char* doc;
  };
  static const Funcion kFunciones[] = {
    {"anguloAnochecer", &sobre_latitud_declinacion<num::anguloAnochecer>, kDocAnguloAnochecer},
    {"anguloAmanecer", &sobre_latitud_declinacion<num::anguloAmanecer>, kDocAnguloAmanecer},
    {"duracionDia", &sobre_latitud_declinacion<num::duracionDia>, kDocDuracionDia},
  };
  // Built from the same two doubles that serve as defaults, so help() cannot disagree with the
  // call. For 40 degrees it reads latitud: float = 0.6981317007977318.
  const std::string parametros = "(latitud: float = " + repr_of(latitud) +
                                 ", declinacion: float = " + repr_of(declinacion) + ") -> float";
  // The string behind c_str() is a temporary that lives until the end of the m.def statement. Keep
  // it inside that statement; storing the pointer earlier would leave it dangling.
  for (const Funcion& f : kFunciones)
    m.def(f.nombre, f.fn, arg("latitud") = nb::float_(latitud),
          arg("declinacion") = nb::float_(declinacion),
          nb::sig(("def " + std::string(f.nombre) + parametros).c_str()), f.doc);
}

constexpr const char kDocAnguloIncidenciaRadiacionSolar[] = R"(Angle of incidence theta (rad, in [0, pi]) of beam radiation on a
surface:

  cos theta = sin(lat) sin(dec) cos(b) - cos(lat) sin(dec) sin(b) cos(az)
            + cos(lat) cos(dec) cos(w) cos(b)
            + sin(lat) cos(dec) cos(w) sin(b) cos(az)
            + cos(dec) sin(w) sin(b) sin(az)

An angle above pi/2 (sun behind the surface or below the horizon) is
returned as it is; a cosine that rounding carries beyond +-1 (sun on the
normal of the surface) counts as +-1.

Arguments:
  latitud                latitude lat, rad (default 45 deg)
  declinacion            solar declination dec, rad (default 20 deg)
  inclinacionSuperficie  tilt b of the surface, rad (default 90 deg)
  acimuth                azimuth az of the surface, rad, 0 = south (default 0)
  anguloHorario          hour angle w, rad (default 10 deg)
Returns: theta, rad (float).
Raises: ValueError('math domain error') for an infinite angle, TypeError
for a non-number.
Reference: J. A. Duffie and W. A. Beckman, Solar Engineering of Thermal
Processes, section 1.6.)";

double anguloIncidenciaRadiacionSolar(nb::handle latitud, nb::handle declinacion,
                                      nb::handle inclinacionSuperficie, nb::handle acimuth,
                                      nb::handle anguloHorario) {
  // The five angles share one type, so a swapped pair would compile and give wrong angles
  // silently. Keep the order latitude, declination, tilt, azimuth, hour angle.
  return num::anguloIncidenciaRadiacionSolar(math_arg(latitud), math_arg(declinacion),
                                             math_arg(inclinacionSuperficie),
                                             math_arg(acimuth), math_arg(anguloHorario));
}

// One function of the equivalent layer of U alone: the numeric core's `f`,
// U by position only.
void def_de_u(nb::module_& m, const char* nombre, double (*f)(double), const char* doc) {
  // The lambda copies the pointer f, so the binding stays valid after this helper returns. The
  // unnamed argument and the slash in the signature belong together: naming one without changing
  // the other would make help() wrong.
  m.def(nombre, [f](nb::handle U) { return f(math_arg(U)); },
        nb::arg().none(),  // U, positional only
        nb::sig((std::string("def ") + nombre + "(U: float, /) -> float").c_str()), doc);
}

// One function of the equivalent layer of U and SHGC: the numeric core's
// `f`, both by position or by name.
void def_de_u_y_shgc(nb::module_& m, const char* nombre, double (*f)(double, double),
                     const char* doc) {
  // U and SHGC are both doubles once converted, so the compiler will not notice if their order
  // differs from the core function's. The names given here are also keywords callers may use.
  m.def(nombre, [f](nb::handle U, nb::handle SHGC) { return f(math_arg(U), math_arg(SHGC)); },
        arg("U"), arg("SHGC"),
        nb::sig((std::string("def ") + nombre + "(U: float, SHGC: float) -> float").c_str()),
        doc);
}

// The characteristic day of each month (day of the year, the 15th, the
// 14th in February, of 2019) and the solar declination on it.
std::pair<nb::list, nb::list> dias_y_declinaciones_caracteristicos() {
  // The lists are filled in the same pass and match index by index. They are ordinary mutable
  // lists: editing the declinations changes later solar factors, while editing the days does not
  // recompute anything.
  nb::list dias, declinaciones;
  for (int mes = 1; mes <= 12; ++mes) {
    // 2019 is not a leap year, so the days run 15, 45, 74 and so on up to 349. Day 15 gives a
    // declination of about -21.3 degrees, or -0.372 rad.
    const int dia = num::diaDelAnnoGregoriano(2019, mes, mes == 2 ? 14 : 15);
    dias.append(nb::int_(dia));
    declinaciones.append(nb::float_(num::anguloDeclinacion(dia)));
  }
  return {dias, declinaciones};
}

constexpr const char kDocModulo[] = R"(Solar geometry, simplified-glazing equivalent layer (EnergyPlus 9.1 simple
window model, Eq. 7.135-7.147 and 7.150) and the monthly solar factor of a
window, for the transfer of windows to the ISO 52016 hourly method.

Angles are radians: latitude north positive; surface tilt 0 = horizontal,
pi/2 = vertical; surface azimuth 0 = south, in the sense of the hour angle;
hour angle 0 at solar noon, negative in the morning.  U in W/(m2 K); SHGC
(g) is the normal-incidence total solar energy transmittance, a fraction.

Arithmetic errors are the interpreter's own: ValueError('math domain error'),
ZeroDivisionError('float division by zero'), TypeError for a non-number.

diasCaracteristicosDeCadaMes: the characteristic day of each month (the
15th, the 14th in February, of 2019) as a day of the year, January first.
declinacionTipicasDeCadaMes: the solar declination on those days, rad
(factorSolarCalculado reads it at every call).)";

// Example: U = 2 gives 1/(0.359073*0.6931 + 6.949915) = 1/7.1988, about 0.1389. The two branches
// almost meet at U = 5.85, near 0.1319 and 0.1320, so a small step there is normal.
constexpr const char kDocRIw[] = R"(Inside surface resistance in winter conditions (m2 K/W):

  1/(0.359073 ln U + 6.949915)   for U < 5.85
  1/(1.788041 U - 2.886625)      otherwise

Arguments:
  U  thermal transmittance of the window, W/(m2 K) (by position)
Returns: the resistance, m2 K/W (float).
Raises: ValueError('math domain error') for U <= 0, ZeroDivisionError for a
zero denominator, TypeError for a non-number.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

constexpr const char kDocROw[] = R"(Outside surface resistance in winter conditions (m2 K/W):

  1/(0.025342 U + 29.163853)

Arguments:
  U  thermal transmittance of the window, W/(m2 K) (by position)
Returns: the resistance, m2 K/W (float).
Raises: ZeroDivisionError for a zero denominator, TypeError for a non-number.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

// Continuing with U = 2: 0.5 - 0.1389 - 0.0342 leaves about 0.3269. For high U the surface
// resistances take up most of 1/U, so this difference becomes small and sensitive to rounding.
constexpr const char kDocRLw[] = R"(Resistance of the bare equivalent layer (m2 K/W), without its surface
resistances:

  1.0/U - rIw(U) - rOw(U)

Arguments:
  U  thermal transmittance of the window, W/(m2 K) (by position)
Returns: the resistance, m2 K/W (float).
Raises: ZeroDivisionError('float division by zero') for U = 0,
ValueError('math domain error') for U < 0, TypeError for a non-number.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

constexpr const char kDocDetermineLayerThickness[] = R"(Thickness of the equivalent layer (m):

  0.002                        when 1/rLw(U) > 7.0
  0.05914 - 0.00714/rLw(U)     otherwise

Arguments:
  U  thermal transmittance of the window, W/(m2 K) (by position)
Returns: the thickness, m (float).
Raises: ZeroDivisionError when rLw(U) is 0 (or U is 0), ValueError for
U < 0, TypeError for a non-number.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

// For U = 2 this is about 0.0373/0.3269 = 0.114. Dividing by rLw makes thickness over conductivity
// return exactly the resistance of the bare layer.
constexpr const char kDocDetermineLayerThermalConductivity[] = R"(Thermal conductivity of the equivalent layer (W/(m K)):

  determineLayerThickness(U) / rLw(U)

Arguments:
  U  thermal transmittance of the window, W/(m2 K) (by position)
Returns: the conductivity, W/(m K) (float).
Raises: as determineLayerThickness.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

// In the middle band the weight of the high-U value is (U - 3.4)/1.1, so U = 3.95 takes half of
// each correlation. The band limits themselves belong to the interpolation, where one weight is
// zero.
constexpr const char kDocDetermineLayerSolarTransmittance[] = R"(Solar transmittance T_sol of the equivalent layer at normal incidence
(fraction): the high-U correlation for U > 4.5, the low-U one for U < 3.4,
and linear interpolation in U between them for 3.4 <= U <= 4.5.

Arguments:
  U     thermal transmittance of the window, W/(m2 K)
  SHGC  solar heat gain coefficient of the window, fraction
Returns: T_sol, a fraction (float).
Raises: TypeError for a non-number.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

constexpr const char kDocRIs[] = R"(Inside surface resistance in summer conditions (m2 K/W), a cubic in
SHGC - T_sol, with the U bands of determineLayerSolarTransmittance.

Arguments:
  U     thermal transmittance of the window, W/(m2 K)
  SHGC  solar heat gain coefficient of the window, fraction
Returns: the resistance, m2 K/W (float).
Raises: ZeroDivisionError for a zero denominator, TypeError for a non-number.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

constexpr const char kDocROs[] = R"(Outside surface resistance in summer conditions (m2 K/W), linear in
SHGC - T_sol, with the U bands of determineLayerSolarTransmittance.

Arguments:
  U     thermal transmittance of the window, W/(m2 K)
  SHGC  solar heat gain coefficient of the window, fraction
Returns: the resistance, m2 K/W (float).
Raises: ZeroDivisionError for a zero denominator, TypeError for a non-number.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

// Heat absorbed halfway through the layer has half of rLw and rOs between it and the outside. For
// example rOs = 0.04, rLw = 0.32 and rIs = 0.12 give N = 0.20/0.48, about 0.417.
constexpr const char kDocInwardFlowingFraction[] = R"(Fraction N of the absorbed solar heat that flows inwards:

  N = (rOs + 0.5 rLw) / (rOs + rLw + rIs)

Arguments:
  U     thermal transmittance of the window, W/(m2 K)
  SHGC  solar heat gain coefficient of the window, fraction
Returns: N, a fraction (float).
Raises: ZeroDivisionError('float division by zero') for U = 0,
ValueError('math domain error') for U < 0, TypeError for a non-number.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

// SHGC - T_sol is the absorbed heat that gets inside, and dividing it by N recovers the total
// absorbed. With T_sol = 0.5, SHGC = 0.6 and N = 0.4 the layer absorbs 0.25 and reflects the
// remaining 0.25.
constexpr const char kDocSolarReflectances[] = R"(Solar reflectance R_sol of either face of the equivalent layer at normal
incidence (fraction):

  R_sol = 1 - T_sol - (SHGC - T_sol) / N

Arguments:
  U     thermal transmittance of the window, W/(m2 K)
  SHGC  solar heat gain coefficient of the window, fraction
Returns: R_sol, a fraction (float).
Raises: as inwardFlowingFraction, and ZeroDivisionError when N is 0.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

// The limits 3.41 and 4.54 are not the 3.4 and 4.5 used for T_sol, so the two sets must not be
// merged. A nan U fails every comparison, which is why it ends with no value.
constexpr const char kDocTransmisionNormalizada[] = R"(Angular modifier of the solar transmittance (fraction): the
transmittance at an angle of incidence relative to normal incidence, a
fourth-degree polynomial in the angle's cosine.  Curve J for U >= 4.54,
curve C for U <= 3.41, linear in U between.

Arguments:
  U                 thermal transmittance of the window, W/(m2 K)
  SHGC              solar heat gain coefficient, accepted and not used
  anguloIncidencia  angle of incidence, rad
Returns: the modifier, a fraction (float), or None when U is nan.
Raises: TypeError for a non-number U or angle.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

// The curve is chosen by SHGC here, not by U, and without interpolation: 0.35 uses curve J and
// 0.3499 curve C, so results can step at that limit.
constexpr const char kDocReflexionNormalizada[] = R"(Angular modifier of the solar reflectance (fraction): the reflectance
at an angle of incidence relative to normal incidence, a fourth-degree
polynomial in the angle's cosine.  Curve J for SHGC >= 0.35, curve C
below.

Arguments:
  U                 thermal transmittance, accepted and not used
  SHGC              solar heat gain coefficient of the window, fraction
  anguloIncidencia  angle of incidence, rad
Returns: the modifier, a fraction (float), or None when SHGC is nan.
Raises: TypeError for a non-number SHGC or angle.
Reference: EnergyPlus Engineering Reference 9.1, simple window model.)";

}  // namespace

QUIROVA_MODULE(vidrioSimplificado, m) {
  // Fills the C API pointer that the date macros in dia_del_anno_gregoriano use. It must run
  // before that function can be called; on failure the pointer stays null with a Python error set.
  PyDateTime_IMPORT;
  if (!PyDateTimeAPI) throw nb::python_error();
  // Only npmap2d uses numpy, but it is imported here, so without numpy the whole module fails to
  // import.
  nb::object np = qp::import_module("numpy");
  m.doc() = kDocModulo;

  // Defaults are converted from degrees once and then used for both the bound default and the
  // printed signature. kDec0 also serves as the default azimuth, so changing it would move more
  // than the declination.
  const double kLat40 = num::checked::radians(40.0);
  const double kLat45 = num::checked::radians(45.0);
  const double kDec0 = num::checked::radians(0.0);
  const double kDec20 = num::checked::radians(20.0);
  const double kBeta90 = num::checked::radians(90.0);
  const double kHora10 = num::checked::radians(10.0);
  const double kLat4041 = num::checked::radians(40.41);

  // ---- Solar geometry -------------------------------------------------------
  m.def("diaDelAnno", &dia_del_anno_gregoriano, nb::arg().none(),  // fecha, positional only
        nb::sig("def diaDelAnno(fecha: datetime.date, /) -> int"),
        kDocDiaDelAnno);

  m.def("anguloDeclinacion", &angulo_declinacion, nb::arg().none(),  // nDia, positional only
        nb::sig("def anguloDeclinacion(nDia: float, /) -> float"),
        kDocAnguloDeclinacion);

  def_salida_y_puesta(m, kLat40, kDec0);

  m.def("anguloIncidenciaRadiacionSolar", &anguloIncidenciaRadiacionSolar,
        arg("latitud") = nb::float_(kLat45), arg("declinacion") = nb::float_(kDec20),
        arg("inclinacionSuperficie") = nb::float_(kBeta90), arg("acimuth") = nb::float_(kDec0),
        arg("anguloHorario") = nb::float_(kHora10),
        nb::sig(("def anguloIncidenciaRadiacionSolar(latitud: float = " + repr_of(kLat45) +
                 ", declinacion: float = " + repr_of(kDec20) +
                 ", inclinacionSuperficie: float = " + repr_of(kBeta90) +
                 ", acimuth: float = " + repr_of(kDec0) + ", anguloHorario: float = " +
                 repr_of(kHora10) + ") -> float")
                    .c_str()),
        kDocAnguloIncidenciaRadiacionSolar);

  // ---- Equivalent layer -----------------------------------------------------
  def_de_u(m, "rIw", &num::rIw, kDocRIw);
  def_de_u(m, "rOw", &num::rOw, kDocROw);
  def_de_u(m, "rLw", &num::rLw, kDocRLw);
  def_de_u(m, "determineLayerThickness", &num::determineLayerThickness,
           kDocDetermineLayerThickness);
  def_de_u(m, "determineLayerThermalConductivity", &num::determineLayerThermalConductivity,
           kDocDetermineLayerThermalConductivity);

  def_de_u_y_shgc(m, "determineLayerSolarTransmittance", &num::determineLayerSolarTransmittance,
                  kDocDetermineLayerSolarTransmittance);
  def_de_u_y_shgc(m, "rIs", &num::rIs, kDocRIs);
  def_de_u_y_shgc(m, "rOs", &num::rOs, kDocROs);
  def_de_u_y_shgc(m, "inwardFlowingFraction", &num::inwardFlowingFraction,
                  kDocInwardFlowingFraction);
  def_de_u_y_shgc(m, "solarReflectances", &num::solarReflectances, kDocSolarReflectances);

  // Takes the same three arguments as reflexionNormalizada, so callers can use the two alike. The
  // SHGC passed here is never converted, so even a text or None in that place raises nothing.
  m.def("transmisionNormalizada",
        [](nb::handle U, nb::handle /*SHGC*/, nb::handle anguloIncidencia) {
          return num::transmisionNormalizada(math_arg(U), math_arg(anguloIncidencia));
        },
        arg("U"), arg("SHGC"), arg("anguloIncidencia"),
        nb::sig("def transmisionNormalizada(U: float, SHGC: float, anguloIncidencia: float) "
                "-> float | None"),
        kDocTransmisionNormalizada);

  // Here U is the argument left unread, the opposite of transmisionNormalizada. Dropping it would
  // shift the positional arguments of existing calls.
  m.def("reflexionNormalizada",
        [](nb::handle /*U*/, nb::handle SHGC, nb::handle anguloIncidencia) {
          return num::reflexionNormalizada(math_arg(SHGC), math_arg(anguloIncidencia));
        },
        arg("U"), arg("SHGC"), arg("anguloIncidencia"),
        nb::sig("def reflexionNormalizada(U: float, SHGC: float, anguloIncidencia: float) "
                "-> float | None"),
        kDocReflexionNormalizada);

  // ---- Monthly solar factor ---------------------------------------------------
  auto [dias, declinaciones] = dias_y_declinaciones_caracteristicos();
  m.attr("diasCaracteristicosDeCadaMes") = dias;
  // This is the very list factorSolarCalculado looks up; if the host binds another object under
  // this name, the next call uses that one.
  m.attr(kDeclinaciones) = declinaciones;

  // The function keeps the module's namespace alive, as a Python function
  // keeps its globals: the host may hold it after the module is dropped.
  qp::ModuleGlobals globales(m);
  // globales is captured by copy, since the local variable is gone once the module body returns.
  m.def("factorSolarCalculado",
        [globales](nb::handle U, nb::handle g, nb::handle anguloOrientacion,
                   nb::handle inclinacionSuperficie, nb::handle latitud) {
          return factor_solar_calculado(globales, U, g, anguloOrientacion, inclinacionSuperficie,
                                        latitud);
        },
        arg("U"), arg("g"), arg("anguloOrientacion") = nb::float_(kDec0),
        arg("inclinacionSuperficie") = nb::float_(kBeta90),
        arg("latitud") = nb::float_(kLat4041),
        nb::sig(("def factorSolarCalculado(U: float, g: float, anguloOrientacion: float = " +
                 repr_of(kDec0) + ", inclinacionSuperficie: float = " + repr_of(kBeta90) +
                 ", latitud: float = " + repr_of(kLat4041) + ") -> list[float]")
                    .c_str()),
        kDocFactorSolarCalculado);

  // The lambda holds its own reference to numpy, so later calls do not import it again. doPrint
  // arrives as a plain object and is judged by truth value, so any Python value is accepted.
  m.def("npmap2d",
        [np](nb::handle fun, nb::handle x_spec, nb::handle y_spec, nb::handle doPrint,
             nb::handle puntoEvaluacion) {
          return npmap2d_impl(np, fun, x_spec, y_spec, doPrint, puntoEvaluacion);
        },
        arg("fun"), arg("x_spec"), arg("y_spec"), arg("doPrint") = false,
        arg("puntoEvaluacion") = nb::none(),
        nb::sig("def npmap2d(fun: Callable, x_spec: Sequence, y_spec: Sequence, "
                "doPrint: bool = False, puntoEvaluacion: object = None) "
                "-> tuple[numpy.ndarray, numpy.ndarray, numpy.ndarray]"),
        kDocNpmap2d);
}
