// Financial indicators of a set of improvement measures: net present value
// (formulaVan) and internal rate of return (tir), found by a three-stage
// grid search on the net present value and a final linear interpolation.
//
// Rates are fractions per year (0.05 = 5 %), money is in one currency unit,
// lives are in years and may be fractional.  Everything is computed in
// doubles with true division.
//
// Errors are C++ exceptions that the Python module turns into the
// interpreter's own:
//   FloatDivisionByZero    -> ZeroDivisionError
//   std::overflow_error    -> OverflowError (an infinite life)
//   std::invalid_argument  -> ValueError
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "numeric/checked_math.h"

namespace quirova::num {

// Longest useful life accepted, in whole yearly terms.  It bounds the work
// of one net present value; no real measure comes anywhere near it.
inline constexpr std::int64_t kMaxTerminosAnuales = 10000;

// Most net-present-value terms one bracketing search may need in the worst
// case (rates tried x yearly terms): the first stage of tir, 2000 rates, at
// the longest life accepted.
inline constexpr std::int64_t kMaxTerminosBusqueda = 2000 * kMaxTerminosAnuales;

// Number of yearly terms of a life: trunc(vidaUtil + 1) - 1, and 0 when
// that is negative.  NaN raises std::invalid_argument, an infinite life
// std::overflow_error, a life over kMaxTerminosAnuales std::invalid_argument.
std::int64_t terminos_anuales(double vidaUtil);

// Net present value of an investment with yearly savings that grow at
// tasaIncrementoPrecioEnergia and constant yearly maintenance costs,
// discounted at tasaRetornoInversion:
//   -inversionInicial
//   + sum_{i=1}^{N} ahorro * (1 + tasaIncremento)^i / (1 + tasaRetorno)^i
//   - costesMantenimientoAnual * vidaUtil
// with N = terminos_anuales(vidaUtil).  Maintenance is charged for the whole
// life, fractional part included, neither escalated nor discounted.  A
// term whose powers or product leave the range of doubles is taken as one
// power of the ratio (1 + tasaIncremento) / (1 + tasaRetorno).
// Raises FloatDivisionByZero for tasaRetornoInversion = -1 when N >= 1, and
// what terminos_anuales raises.
double formulaVan(double inversionInicial, double ahorroEconomicoAnual,
                  double tasaIncrementoPrecioEnergia, double costesMantenimientoAnual,
                  double tasaRetornoInversion, double vidaUtil);

// The rates numpy.arange(inicio, fin, paso) yields: cuenta is
// ceil((fin - inicio) / paso) in doubles (0 when not positive; 1 when the
// quotient underflows to +0 with fin != inicio); rate 0 is inicio, rate 1 is
// inicio + paso and rate k >= 2 is inicio + k * ((inicio + paso) - inicio).
struct RejillaTasas {
  double inicio = 0.0;
  double paso = 0.0;
  double delta = 0.0;  // (inicio + paso) - inicio
  std::int64_t cuenta = 0;

  double operator[](std::int64_t k) const {
    if (k == 0) return inicio;
    if (k == 1) return inicio + paso;
    return inicio + static_cast<double>(k) * delta;
  }
};

// Builds the grid.  paso 0 raises FloatDivisionByZero; a count that cannot be
// computed (NaN) or is unbounded raises std::invalid_argument, as numpy
// refuses them.
RejillaTasas rejilla_tasas(double inicio, double fin, double paso);

// Present-value inputs shared by every rate of a search.
struct DatosVan {
  double inversionInicial = 0.0;
  double ahorroEconomicoAnual = 0.0;
  double tasaIncrementoPrecioEnergia = 0.0;
  double costesMantenimientoAnual = 0.0;
  double vidaUtil = 0.0;

  double valor(double tasa) const {
    return formulaVan(inversionInicial, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia,
                      costesMantenimientoAnual, tasa, vidaUtil);
  }
};

// Result of a bracketing search.  `inferior` is always meaningful: the last
// rate that gave a positive value before the first negative one (or before
// the rates ran out), else the search's first rate.  `superior` is the first
// rate with a negative value; `encontrada` says whether there was one.
struct Horquilla {
  bool encontrada = false;
  double inferior = 0.0;
  double superior = 0.0;
};

// How each rate of a search is decided.  `Filtrada` (the default) decides
// the sign of the net present value with a cheap evaluation and a rigorous
// bound on its distance from formulaVan's value, and calls formulaVan only
// where the bound cannot decide; `Exacta` calls formulaVan for every rate.
// Both give the same brackets, results and errors; `Exacta` is the
// reference the filter is checked against.
enum class Evaluacion { Filtrada, Exacta };

// Walks the rates of the grid in order: a positive value makes the rate the
// new lower rate, a negative one ends the search; exactly 0 (or NaN)
// changes nothing.  A grid whose worst case exceeds kMaxTerminosBusqueda
// raises std::invalid_argument before any work is done.
Horquilla funcionTirAproximacion(const DatosVan& van, double tasaInicial, double tasaFinal,
                               double step, Evaluacion modo = Evaluacion::Filtrada);

// Sign of formulaVan's value at one rate, as the filter sees it.
enum class Signo { Positivo, Negativo, Nulo, Indeciso };

// The filter alone at one rate: Positivo / Negativo when formulaVan(rate)
// is certainly > 0 / < 0, Nulo when it is certainly 0 (or NaN), Indeciso
// when the bound cannot tell (the search then calls formulaVan).  Never
// throws; a life refused by terminos_anuales gives Indeciso.
Signo signoFiltrado(const DatosVan& van, double tasa);

// A read-only run of doubles (a std::vector, or values held elsewhere).
struct Serie {
  const double* datos = nullptr;
  std::size_t n = 0;
  Serie(const double* d, std::size_t len) : datos(d), n(len) {}
  Serie(const std::vector<double>& v) : datos(v.data()), n(v.size()) {}  // NOLINT: implicit
  bool empty() const { return n == 0; }
  std::size_t size() const { return n; }
  double operator[](std::size_t k) const { return datos[k]; }
  const double* begin() const { return datos; }
  const double* end() const { return datos + n; }
};

// Internal rate of return of a set of measures (one investment, yearly
// maintenance cost and life per measure) with common yearly savings, or
// nullopt when no sign change of the net present value is found: a set
// that never pays back, or one still profitable at every rate below 200.
//
// The investments are brought to the longest life (a measure lasting half
// as long counts twice), the maintenance costs are summed; the sign change
// is bracketed on grids of step 0.1 over [0, 200), then 0.01 and 0.001
// inside the previous bracket, and interpolated linearly.  The finer
// searches also try the previous bracket's upper rate, so a sign change in
// their last step is not lost.
//
// Raises std::invalid_argument for an empty list of lives, FloatDivisionByZero
// for a life of 0, and whatever formulaVan raises.
std::optional<double> tir(Serie arrayInversionInicial, double ahorroEconomicoAnual,
                          double tasaIncrementoPrecioEnergia, Serie arrayCostesMantenimientoAnual,
                          Serie arrayVidaUtil, Evaluacion modo = Evaluacion::Filtrada);
inline std::optional<double> tir(const std::vector<double>& arrayInversionInicial,
                                 double ahorroEconomicoAnual, double tasaIncrementoPrecioEnergia,
                                 const std::vector<double>& arrayCostesMantenimientoAnual,
                                 const std::vector<double>& arrayVidaUtil,
                                 Evaluacion modo = Evaluacion::Filtrada) {
  return tir(Serie(arrayInversionInicial), ahorroEconomicoAnual, tasaIncrementoPrecioEnergia,
             Serie(arrayCostesMantenimientoAnual), Serie(arrayVidaUtil), modo);
}

// Whether tir with these inputs may take long enough (up to a fraction of a
// second) for a caller to let other threads run meanwhile: a life past 60
// years (up to 2000 rates of that many terms each), or inputs the filter
// leaves to formulaVan at every rate (amounts that are not finite, an
// escalation of -1 or less).  Any other search takes microseconds.
bool tirPuedeTardar(Serie arrayInversionInicial, double ahorroEconomicoAnual,
                    double tasaIncrementoPrecioEnergia, Serie arrayCostesMantenimientoAnual,
                    Serie arrayVidaUtil);

}  // namespace quirova::num
