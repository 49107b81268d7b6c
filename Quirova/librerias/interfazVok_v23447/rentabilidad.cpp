// Quirova.librerias.interfazVok_v23447.rentabilidad: net present value and
// internal rate of return of a set of improvement measures.  The numbers
// are computed by the numeric core (numeric/finance.h); this module reads
// the host's arguments and maps the core's errors to the interpreter's.
#include "pyutil/binding.h"

#include "pyutil/module.h"

#include "numeric/finance.h"
#include "pyutil/host.h"
#include "pyutil/arguments.h"

namespace nb = nanobind;
namespace fin = quirova::num;
using quirova::py::real_arg;
using quirova::py::real_sequence;

namespace {

// With zero rates, 1000 invested, 100 saved a year, 10 of yearly maintenance and a life of 10.5, N
// is int(11.5) - 1 = 10. The result is -1000 + 10 * 100 - 10 * 10.5 = -105: the half year adds
// maintenance but no saving.
constexpr const char kDocFormulaVan[] = R"(Net present value of an improvement measure, in currency units (float):

    -inversionInicial
    + sum over years i = 1..N of
      ahorroEconomicoAnual * (1 + tasaIncrementoPrecioEnergia)**i
                           / (1 + tasaRetornoInversion)**i
    - costesMantenimientoAnual * vidaUtil

where N = int(vidaUtil + 1) - 1 whole years (a life of 10.5 sums 10
years) and none when that is below 1.  Maintenance is charged for the
whole life, fraction included, neither escalated nor discounted.  All
arithmetic is real (no integer division).

Arguments:
  inversionInicial             initial investment, currency (default 0.0)
  ahorroEconomicoAnual         saving of the first year, currency (default 0.0)
  tasaIncrementoPrecioEnergia  yearly rise of the energy price, fraction per
                               year (default 0.0)
  costesMantenimientoAnual     yearly maintenance cost, currency (default 0.0)
  tasaRetornoInversion         discount rate, fraction per year (default 0.0)
  vidaUtil                     useful life, years (default 0.0)
Returns: the net present value, currency units (float).
Raises: ZeroDivisionError for tasaRetornoInversion = -1 (with at least one
year), TypeError for a non-number, ValueError for a NaN life or one of
10001 years or more (more than 10000 yearly terms), OverflowError for an
infinite life.
Reference: net present value by discounted cash flow, savings growing
geometrically with the energy price.)";

// The parameters are plain handles so that real_arg, not the binding layer, converts each one and
// can name the argument it rejects. The interpreter stays locked throughout, as the sum is limited
// to 10000 yearly terms.
double formulaVan(nb::handle inversionInicial, nb::handle ahorroEconomicoAnual,
                  nb::handle tasaIncrementoPrecioEnergia, nb::handle costesMantenimientoAnual,
                  nb::handle tasaRetornoInversion, nb::handle vidaUtil) {
  // C++ leaves the order of these six conversions open, so when two arguments are bad either one
  // may be the one reported. The values are passed by position and all are doubles, so swapping
  // two would compile without complaint.
  return fin::formulaVan(real_arg(inversionInicial, "inversionInicial"),
                         real_arg(ahorroEconomicoAnual, "ahorroEconomicoAnual"),
                         real_arg(tasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia"),
                         real_arg(costesMantenimientoAnual, "costesMantenimientoAnual"),
                         real_arg(tasaRetornoInversion, "tasaRetornoInversion"),
                         real_arg(vidaUtil, "vidaUtil"));
}

// For 1000 invested, 300 saved a year, a life of 5 and the other amounts at 0, the value is 500 at
// rate 0.0, about 137 at 0.1 and about -103 at 0.2, which gives (0.1, 0.2). When the first rate
// tried is already negative, both ends equal tasaInicial.
constexpr const char kDocFuncionTirAproximacion[] = R"(Brackets a sign change of the net present value (formulaVan) on the
rates numpy.arange(tasaInicial, tasaFinal, step) yields (fractions per
year, tasaFinal normally excluded).

The rates are tried in order; a positive value makes the rate the lower
rate (which starts as tasaInicial), the first negative value ends the
search.  A value of exactly 0 changes nothing.

Arguments:
  inversionInicial             initial investment, currency (default 0.0)
  ahorroEconomicoAnual         saving of the first year, currency (default 0.0)
  tasaIncrementoPrecioEnergia  yearly rise of the energy price, fraction per
                               year (default 0.0)
  costesMantenimientoAnual     yearly maintenance cost, currency (default 0.0)
  vidaUtil                     useful life, years (default 0.0)
  tasaInicial                  first rate tried, fraction per year (default 0.0)
  tasaFinal                    end of the rates, excluded (default 1.0)
  step                         distance between rates (default 0.1)
Returns: (lower rate, first rate with a negative value) as floats, or
(None, None) when no rate gives a negative value.
Raises: ZeroDivisionError for step 0, ValueError for a grid whose length
cannot be computed (NaN) or whose worst case needs more than 20 000 000
yearly terms (rates times years), and what formulaVan raises.
Reference: bracketing search of the internal rate of return on a grid of
rates (numpy.arange).)";

// There is no discount rate among the parameters because it is the quantity the search varies. The
// result is built as a Python tuple, so that step has to happen with the interpreter held.
nb::tuple funcionTirAproximacion(nb::handle inversionInicial, nb::handle ahorroEconomicoAnual,
                                 nb::handle tasaIncrementoPrecioEnergia,
                                 nb::handle costesMantenimientoAnual, nb::handle vidaUtil,
                                 nb::handle tasaInicial, nb::handle tasaFinal, nb::handle step) {
  // Unlike the arguments of a function call, the items of a braced list are evaluated left to
  // right, so the first bad argument in this order is the one reported. The order must also follow
  // the fields of DatosVan, where the life comes last.
  const fin::DatosVan van{
      real_arg(inversionInicial, "inversionInicial"),
      real_arg(ahorroEconomicoAnual, "ahorroEconomicoAnual"),
      real_arg(tasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia"),
      real_arg(costesMantenimientoAnual, "costesMantenimientoAnual"),
      real_arg(vidaUtil, "vidaUtil")};
  // The grid limits are converted here, before the lock is given up, because reading a Python
  // object needs the interpreter.
  const double inicial = real_arg(tasaInicial, "tasaInicial");
  const double final_ = real_arg(tasaFinal, "tasaFinal");
  const double paso = real_arg(step, "step");
  // Declared outside the block so that the result is still there once the interpreter has been
  // taken back.
  fin::Horquilla b;
  {
    // Nothing up to the closing brace may touch a Python object; the search gets only C++ values.
    // The destructor takes the interpreter back even when the core throws, so the error is
    // translated with the lock held.
    nb::gil_scoped_release unlocked;  // up to a fraction of a second of pure C++
    b = fin::funcionTirAproximacion(van, inicial, final_, paso);
  }
  // A pair is returned here too, so callers can unpack two values in either case and test one of
  // them for None.
  if (!b.encontrada) return nb::make_tuple(nb::none(), nb::none());
  return nb::make_tuple(b.inferior, b.superior);
}

// As an example of the scaling, 1000 with a life of 10 and 600 with a life of 20 count as 1000 *
// 20 / 10 + 600 = 2600 invested over 20 years.
constexpr const char kDocTir[] = R"(Internal rate of return of a set of improvement measures, as a fraction
per year: the rate at which the net present value (formulaVan) of the
set changes sign.  Each investment is scaled to the longest life
(investment * longest / life); the maintenance costs are summed.  The
sign change is bracketed with steps of 0.1 over [0, 200), then 0.01 and
0.001, and interpolated linearly between the last two rates.

Arguments:
  arrayInversionInicial          investment of each measure, currency; any
                                 sequence of numbers (default [])
  ahorroEconomicoAnual           yearly saving of the whole set, currency
                                 (default 0.0)
  tasaIncrementoPrecioEnergia    yearly rise of the energy price, fraction
                                 per year (default 0.0)
  arrayCostesMantenimientoAnual  yearly maintenance cost of each measure,
                                 currency (default [])
  arrayVidaUtil                  useful life of each measure, years
                                 (default [])
Returns: the rate, a fraction per year (float), or None when the net
present value does not change sign: a set that never pays back, or one
still profitable at every rate below 200 (20 000 %).
Raises: ValueError for an empty arrayVidaUtil, ZeroDivisionError for a
life of 0, TypeError for non-numbers, and what formulaVan raises.
Reference: internal rate of return by bracketing and linear
interpolation of the net present value.)";

nb::object tir(nb::handle arrayInversionInicial, nb::handle ahorroEconomicoAnual,
               nb::handle tasaIncrementoPrecioEnergia, nb::handle arrayCostesMantenimientoAnual,
               nb::handle arrayVidaUtil) {
  // Read in the order the calculation uses them.
  quirova::py::RealBuffer vidas, inversiones, costes;
  // The lives come first, so a bad life is reported ahead of a bad investment, saving or cost.
  real_sequence(arrayVidaUtil, "arrayVidaUtil", vidas);
  real_sequence(arrayInversionInicial, "arrayInversionInicial", inversiones);
  const double ahorro = real_arg(ahorroEconomicoAnual, "ahorroEconomicoAnual");
  const double incremento =
      real_arg(tasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia");
  real_sequence(arrayCostesMantenimientoAnual, "arrayCostesMantenimientoAnual", costes);
  // The three series are built from a pointer and a length into the buffers above. Those buffers
  // must stay alive and unchanged until the calculation ends, which holds because they are locals
  // of this function.
  const fin::Serie serieInversiones(inversiones.data(), inversiones.size());
  const fin::Serie serieCostes(costes.data(), costes.size());
  const fin::Serie serieVidas(vidas.data(), vidas.size());
  // One lambda serves both branches below, so they cannot drift apart. It captures only C++
  // values, which lets it run with or without the interpreter.
  const auto calcula = [&] {
    return fin::tir(serieInversiones, ahorro, incremento, serieCostes, serieVidas);
  };
  std::optional<double> r;
  // A search that may take long lets other threads have the interpreter
  // meanwhile; a short one is not worth handing it over and back.
  if (fin::tirPuedeTardar(serieInversiones, ahorro, incremento, serieCostes, serieVidas)) {
    nb::gil_scoped_release unlocked;  // up to a fraction of a second of pure C++
    r = calcula();
  } else {
    r = calcula();
  }
  // This tests whether a rate is present, not its value: a rate of exactly 0.0 is a valid answer
  // and goes back as 0.0, not None.
  if (!r) return nb::none();
  return nb::float_(*r);
}

constexpr const char kDocModulo[] = R"(Profitability indicators of a set of improvement measures: net present
value (formulaVan) and internal rate of return (tir), with the bracketing
search tir is built on (funcionTirAproximacion).

Rates are fractions per year (0.05 is 5 %), money amounts are in one
currency unit, lives are in years and may be fractional.)";

}  // namespace

QUIROVA_MODULE(rentabilidad, m) {
  m.doc() = kDocModulo;

  // numpy supplies the rate grids' semantics; the host expects it loaded.
  quirova::py::import_module("numpy");

  // The none() marks let a None reach real_arg instead of being turned away by the binding. The
  // nb::arg entries must keep the order of the C++ parameters, and nb::sig shows float where the
  // handles would otherwise appear as plain objects.
  m.def(
      "formulaVan", &formulaVan,
      nb::arg("inversionInicial").none() = 0.0, nb::arg("ahorroEconomicoAnual").none() = 0.0,
      nb::arg("tasaIncrementoPrecioEnergia").none() = 0.0,
      nb::arg("costesMantenimientoAnual").none() = 0.0,
      nb::arg("tasaRetornoInversion").none() = 0.0, nb::arg("vidaUtil").none() = 0.0,
      nb::sig("def formulaVan(inversionInicial: float = 0.0, ahorroEconomicoAnual: float = 0.0, "
              "tasaIncrementoPrecioEnergia: float = 0.0, costesMantenimientoAnual: float = 0.0, "
              "tasaRetornoInversion: float = 0.0, vidaUtil: float = 0.0) -> float"),
      kDocFormulaVan);

  // Called with no arguments, it tries ten rates from 0.0 to 0.9. With no investment, saving or
  // life the value is 0 at each of them, so the answer is (None, None).
  m.def(
      "funcionTirAproximacion", &funcionTirAproximacion,
      nb::arg("inversionInicial").none() = 0.0, nb::arg("ahorroEconomicoAnual").none() = 0.0,
      nb::arg("tasaIncrementoPrecioEnergia").none() = 0.0,
      nb::arg("costesMantenimientoAnual").none() = 0.0,
      nb::arg("vidaUtil").none() = 0.0, nb::arg("tasaInicial").none() = 0.0,
      nb::arg("tasaFinal").none() = 1.0,
      nb::arg("step").none() = 0.1,
      nb::sig("def funcionTirAproximacion(inversionInicial: float = 0.0, "
              "ahorroEconomicoAnual: float = 0.0, tasaIncrementoPrecioEnergia: float = 0.0, "
              "costesMantenimientoAnual: float = 0.0, vidaUtil: float = 0.0, "
              "tasaInicial: float = 0.0, tasaFinal: float = 1.0, step: float = 0.1) "
              "-> tuple[float, float] | tuple[None, None]"),
      kDocFuncionTirAproximacion);

  // The default lists are created once, at import, and shared by later calls, so tir must only
  // read them. Leaving out arrayVidaUtil passes an empty list, which ends in the ValueError
  // described above.
  m.def(
      "tir", &tir,
      nb::arg("arrayInversionInicial").none() = nb::list(),
      nb::arg("ahorroEconomicoAnual").none() = 0.0,
      nb::arg("tasaIncrementoPrecioEnergia").none() = 0.0,
      nb::arg("arrayCostesMantenimientoAnual").none() = nb::list(),
      nb::arg("arrayVidaUtil").none() = nb::list(),
      nb::sig("def tir(arrayInversionInicial: Sequence[float] = [], "
              "ahorroEconomicoAnual: float = 0.0, "
              "tasaIncrementoPrecioEnergia: float = 0.0, "
              "arrayCostesMantenimientoAnual: Sequence[float] = [], "
              "arrayVidaUtil: Sequence[float] = []) -> float | None"),
      kDocTir);
}
