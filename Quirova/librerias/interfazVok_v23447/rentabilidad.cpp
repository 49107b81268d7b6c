// Quirova.librerias.interfazVok_v23447.rentabilidad: net present value and
// internal rate of return of a set of improvement measures.  The numbers
// are computed by the numeric core (numeric/finance.h); this module reads
// the host's arguments and maps the core's errors to the interpreter's.
#include "pyutil/binding.h"

#include "pyutil/module.h"

#include "numeric/finance.h"
#include "pyutil/arguments.h"

namespace nb = nanobind;
namespace fin = quirova::num;
using quirova::py::real_arg;
using quirova::py::real_sequence;

QUIROVA_MODULE(rentabilidad, m) {
  m.doc() =
      "Profitability indicators of a set of improvement measures: net present\n"
      "value (formulaVan) and internal rate of return (tir), with the bracketing\n"
      "search tir is built on (funcionTirAproximacion).\n\n"
      "Rates are fractions per year (0.05 is 5 %), money amounts are in one\n"
      "currency unit, lives are in years and may be fractional.";

  // numpy supplies the rate grids' semantics; the host expects it loaded.
  nb::module_::import_("numpy");

  m.def(
      "formulaVan",
      [](nb::handle inversionInicial, nb::handle ahorroEconomicoAnual,
         nb::handle tasaIncrementoPrecioEnergia, nb::handle costesMantenimientoAnual,
         nb::handle tasaRetornoInversion, nb::handle vidaUtil) {
        return fin::formulaVan(real_arg(inversionInicial, "inversionInicial"),
                               real_arg(ahorroEconomicoAnual, "ahorroEconomicoAnual"),
                               real_arg(tasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia"),
                               real_arg(costesMantenimientoAnual, "costesMantenimientoAnual"),
                               real_arg(tasaRetornoInversion, "tasaRetornoInversion"),
                               real_arg(vidaUtil, "vidaUtil"));
      },
      nb::arg("inversionInicial").none() = 0.0, nb::arg("ahorroEconomicoAnual").none() = 0.0,
      nb::arg("tasaIncrementoPrecioEnergia").none() = 0.0,
      nb::arg("costesMantenimientoAnual").none() = 0.0,
      nb::arg("tasaRetornoInversion").none() = 0.0, nb::arg("vidaUtil").none() = 0.0,
      nb::sig("def formulaVan(inversionInicial: float = 0.0, ahorroEconomicoAnual: float = 0.0, "
              "tasaIncrementoPrecioEnergia: float = 0.0, costesMantenimientoAnual: float = 0.0, "
              "tasaRetornoInversion: float = 0.0, vidaUtil: float = 0.0) -> float"),
      "Net present value of an improvement measure, in currency units (float):\n\n"
      "    -inversionInicial\n"
      "    + sum over years i = 1..N of\n"
      "      ahorroEconomicoAnual * (1 + tasaIncrementoPrecioEnergia)**i\n"
      "                           / (1 + tasaRetornoInversion)**i\n"
      "    - costesMantenimientoAnual * vidaUtil\n\n"
      "where N = int(vidaUtil + 1) - 1 whole years (a life of 10.5 sums 10\n"
      "years) and none when that is below 1.  Maintenance is charged for the\n"
      "whole life, fraction included, neither escalated nor discounted.  All\n"
      "arithmetic is real (no integer division).\n\n"
      "Arguments:\n"
      "  inversionInicial             initial investment, currency (default 0.0)\n"
      "  ahorroEconomicoAnual         saving of the first year, currency (default 0.0)\n"
      "  tasaIncrementoPrecioEnergia  yearly rise of the energy price, fraction per\n"
      "                               year (default 0.0)\n"
      "  costesMantenimientoAnual     yearly maintenance cost, currency (default 0.0)\n"
      "  tasaRetornoInversion         discount rate, fraction per year (default 0.0)\n"
      "  vidaUtil                     useful life, years (default 0.0)\n"
      "Returns: the net present value, currency units (float).\n"
      "Raises: ZeroDivisionError for tasaRetornoInversion = -1 (with at least one\n"
      "year), TypeError for a non-number, ValueError for a NaN life or one of\n"
      "10001 years or more (more than 10000 yearly terms), OverflowError for an\n"
      "infinite life.\n"
      "Reference: net present value by discounted cash flow, savings growing\n"
      "geometrically with the energy price.");

  m.def(
      "funcionTirAproximacion",
      [](nb::handle inversionInicial, nb::handle ahorroEconomicoAnual,
         nb::handle tasaIncrementoPrecioEnergia, nb::handle costesMantenimientoAnual,
         nb::handle vidaUtil, nb::handle tasaInicial, nb::handle tasaFinal,
         nb::handle step) -> nb::tuple {
        const fin::DatosVan van{
            real_arg(inversionInicial, "inversionInicial"),
            real_arg(ahorroEconomicoAnual, "ahorroEconomicoAnual"),
            real_arg(tasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia"),
            real_arg(costesMantenimientoAnual, "costesMantenimientoAnual"),
            real_arg(vidaUtil, "vidaUtil")};
        const double inicial = real_arg(tasaInicial, "tasaInicial");
        const double final_ = real_arg(tasaFinal, "tasaFinal");
        const double paso = real_arg(step, "step");
        fin::Horquilla b;
        {
          nb::gil_scoped_release unlocked;  // up to a fraction of a second of pure C++
          b = fin::funcionTirAproximacion(van, inicial, final_, paso);
        }
        if (!b.encontrada) return nb::make_tuple(nb::none(), nb::none());
        return nb::make_tuple(b.inferior, b.superior);
      },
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
      "Brackets a sign change of the net present value (formulaVan) on the\n"
      "rates numpy.arange(tasaInicial, tasaFinal, step) yields (fractions per\n"
      "year, tasaFinal normally excluded).\n\n"
      "The rates are tried in order; a positive value makes the rate the lower\n"
      "rate (which starts as tasaInicial), the first negative value ends the\n"
      "search.  A value of exactly 0 changes nothing.\n\n"
      "Arguments:\n"
      "  inversionInicial             initial investment, currency (default 0.0)\n"
      "  ahorroEconomicoAnual         saving of the first year, currency (default 0.0)\n"
      "  tasaIncrementoPrecioEnergia  yearly rise of the energy price, fraction per\n"
      "                               year (default 0.0)\n"
      "  costesMantenimientoAnual     yearly maintenance cost, currency (default 0.0)\n"
      "  vidaUtil                     useful life, years (default 0.0)\n"
      "  tasaInicial                  first rate tried, fraction per year (default 0.0)\n"
      "  tasaFinal                    end of the rates, excluded (default 1.0)\n"
      "  step                         distance between rates (default 0.1)\n"
      "Returns: (lower rate, first rate with a negative value) as floats, or\n"
      "(None, None) when no rate gives a negative value.\n"
      "Raises: ZeroDivisionError for step 0, ValueError for a grid whose length\n"
      "cannot be computed (NaN) or whose worst case needs more than 20 000 000\n"
      "yearly terms (rates times years), and what formulaVan raises.\n"
      "Reference: bracketing search of the internal rate of return on a grid of\n"
      "rates (numpy.arange).");

  m.def(
      "tir",
      [](nb::handle arrayInversionInicial, nb::handle ahorroEconomicoAnual,
         nb::handle tasaIncrementoPrecioEnergia, nb::handle arrayCostesMantenimientoAnual,
         nb::handle arrayVidaUtil) -> nb::object {
        // Read in the order the calculation uses them.
        quirova::py::RealBuffer vidas, inversiones, costes;
        real_sequence(arrayVidaUtil, "arrayVidaUtil", vidas);
        real_sequence(arrayInversionInicial, "arrayInversionInicial", inversiones);
        const double ahorro = real_arg(ahorroEconomicoAnual, "ahorroEconomicoAnual");
        const double incremento =
            real_arg(tasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia");
        real_sequence(arrayCostesMantenimientoAnual, "arrayCostesMantenimientoAnual", costes);
        const fin::Serie serieInversiones(inversiones.data(), inversiones.size());
        const fin::Serie serieCostes(costes.data(), costes.size());
        const fin::Serie serieVidas(vidas.data(), vidas.size());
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
        if (!r) return nb::none();
        return nb::float_(*r);
      },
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
      "Internal rate of return of a set of improvement measures, as a fraction\n"
      "per year: the rate at which the net present value (formulaVan) of the\n"
      "set changes sign.  Each investment is scaled to the longest life\n"
      "(investment * longest / life); the maintenance costs are summed.  The\n"
      "sign change is bracketed with steps of 0.1 over [0, 200), then 0.01 and\n"
      "0.001, and interpolated linearly between the last two rates.\n\n"
      "Arguments:\n"
      "  arrayInversionInicial          investment of each measure, currency; any\n"
      "                                 sequence of numbers (default [])\n"
      "  ahorroEconomicoAnual           yearly saving of the whole set, currency\n"
      "                                 (default 0.0)\n"
      "  tasaIncrementoPrecioEnergia    yearly rise of the energy price, fraction\n"
      "                                 per year (default 0.0)\n"
      "  arrayCostesMantenimientoAnual  yearly maintenance cost of each measure,\n"
      "                                 currency (default [])\n"
      "  arrayVidaUtil                  useful life of each measure, years\n"
      "                                 (default [])\n"
      "Returns: the rate, a fraction per year (float), or None when the net\n"
      "present value does not change sign: a set that never pays back, or one\n"
      "still profitable at every rate below 200 (20 000 %).\n"
      "Raises: ValueError for an empty arrayVidaUtil, ZeroDivisionError for a\n"
      "life of 0, TypeError for non-numbers, and what formulaVan raises.\n"
      "Reference: internal rate of return by bracketing and linear\n"
      "interpolation of the net present value.");
}
