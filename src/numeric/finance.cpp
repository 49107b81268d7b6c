#include "numeric/finance.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

namespace quirova::num {

namespace {

// Years (i) appear in a double exponent; every count here is far below 2^53.
double power(double base, std::int64_t i) { return std::pow(base, static_cast<double>(i)); }

// Walks `grid`, then `closing` if given, as funcionTirAproximacion does.
Bracket search(const VanInputs& van, const RateGrid& grid, std::optional<double> closing) {
  Bracket b;
  b.lower = grid.start;
  const std::int64_t total = grid.count + (closing ? 1 : 0);
  if (total <= 0) return b;

  const std::int64_t terms = yearlyTerms(van.vidaUtil);
  const std::int64_t perRate = terms > 0 ? terms : 1;
  if (total > kMaxSearchTerms / perRate) {
    throw std::invalid_argument(
        "funcionTirAproximacion: " + std::to_string(total) + " rates of " +
        std::to_string(terms) + " yearly terms each exceed the " +
        std::to_string(kMaxSearchTerms) + " terms one search may compute; use a larger step");
  }

  for (std::int64_t k = 0; k < total; ++k) {
    const double rate = k < grid.count ? grid[k] : *closing;
    const double v = van.at(rate);
    if (v > 0.0) b.lower = rate;
    if (v < 0.0) {
      b.found = true;
      b.upper = rate;
      return b;
    }
  }
  return b;
}

}  // namespace

std::int64_t yearlyTerms(double vidaUtil) {
  const double n = std::trunc(vidaUtil + 1.0);
  if (std::isnan(n)) {
    throw std::invalid_argument("vidaUtil is NaN: cannot convert float NaN to integer");
  }
  if (std::isinf(n)) {
    throw std::overflow_error("vidaUtil is infinite: cannot convert float infinity to integer");
  }
  if (n - 1.0 > static_cast<double>(kMaxYearlyTerms)) {
    std::ostringstream msg;
    msg << "vidaUtil of " << std::setprecision(12) << vidaUtil
        << " years is too long: at most " << kMaxYearlyTerms << " yearly terms are computed";
    throw std::invalid_argument(msg.str());
  }
  return n > 1.0 ? static_cast<std::int64_t>(n) - 1 : 0;
}

double formulaVan(double inversionInicial, double ahorroEconomicoAnual,
                  double tasaIncrementoPrecioEnergia, double costesMantenimientoAnual,
                  double tasaRetornoInversion, double vidaUtil) {
  const std::int64_t terms = yearlyTerms(vidaUtil);
  const double crecimiento = 1.0 + tasaIncrementoPrecioEnergia;
  const double descuento = 1.0 + tasaRetornoInversion;

  if (descuento == 0.0 && terms > 0) {
    throw FloatDivisionByZero(
        "formulaVan: float division by zero (tasaRetornoInversion is -1, so "
        "(1 + tasaRetornoInversion) ** i is 0)");
  }

  double ahorrosFuturos = 0.0;
  for (std::int64_t i = 1; i <= terms; ++i) {
    const double num = power(crecimiento, i);
    const double den = power(descuento, i);
    // Product first, then the division, term by term in year order.
    double term = std::numeric_limits<double>::quiet_NaN();
    if (std::isfinite(num) && std::isfinite(den) && den != 0.0) {
      term = ahorroEconomicoAnual * num / den;
    }
    if (!std::isfinite(term)) {
      // A power or the product left the range of doubles (long lives at
      // high rates): the same term as one power of the ratio, which stays
      // in range or goes to 0 or infinity as the term itself does.
      term = ahorroEconomicoAnual * power(crecimiento / descuento, i);
    }
    ahorrosFuturos += term;
  }
  return -inversionInicial + ahorrosFuturos - costesMantenimientoAnual * vidaUtil;
}

RateGrid rateGrid(double start, double stop, double step) {
  RateGrid g;
  g.start = start;
  g.step = step;
  g.delta = (start + step) - start;
  if (step == 0.0) throw FloatDivisionByZero("rate grid: step is 0 (division by zero)");

  const double span = stop - start;
  const double q = span / step;
  if (q == 0.0 && span != 0.0) {
    // The quotient underflowed (or step is infinite): one rate if it was
    // positive, as numpy does.
    g.count = std::signbit(q) ? 0 : 1;
    return g;
  }
  const double c = std::ceil(q);
  if (std::isnan(c)) throw std::invalid_argument("rate grid: cannot compute the number of rates");
  if (c <= 0.0) return g;
  // Beyond 2^62 numpy cannot allocate the grid either; any count this large
  // is refused later by the search budget.
  if (!(c < 4611686018427387904.0)) {
    throw std::invalid_argument("rate grid: too many rates (maximum allowed size exceeded)");
  }
  g.count = static_cast<std::int64_t>(c);
  return g;
}

Bracket funcionTirAproximacion(const VanInputs& van, double tasaInicial, double tasaFinal,
                               double step) {
  return search(van, rateGrid(tasaInicial, tasaFinal, step), std::nullopt);
}

std::optional<double> tir(const std::vector<double>& arrayInversionInicial,
                          double ahorroEconomicoAnual, double tasaIncrementoPrecioEnergia,
                          const std::vector<double>& arrayCostesMantenimientoAnual,
                          const std::vector<double>& arrayVidaUtil) {
  if (arrayVidaUtil.empty()) {
    throw std::invalid_argument("tir: arrayVidaUtil is empty (max() arg is an empty sequence)");
  }
  // max() as the interpreter takes it: a later item replaces the current
  // one only when it compares greater.
  double vidaMaxima = arrayVidaUtil.front();
  for (double v : arrayVidaUtil)
    if (v > vidaMaxima) vidaMaxima = v;

  // Each investment is repeated over the longest life.
  double inversionTotal = 0.0;
  const size_t pares = std::min(arrayInversionInicial.size(), arrayVidaUtil.size());
  for (size_t k = 0; k < pares; ++k) {
    if (arrayVidaUtil[k] == 0.0) {
      throw FloatDivisionByZero("tir: float division by zero (arrayVidaUtil[" + std::to_string(k) +
                           "] is 0, a useful life of 0 years)");
    }
    inversionTotal += arrayInversionInicial[k] * vidaMaxima / arrayVidaUtil[k];
  }

  double costes = 0.0;
  for (double c : arrayCostesMantenimientoAnual) costes += c;

  const VanInputs van{inversionTotal, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia, costes,
                      vidaMaxima};

  Bracket b = search(van, rateGrid(0.0, 200.0, 0.1), std::nullopt);
  if (!b.found) return std::nullopt;
  for (double step : {0.01, 0.001}) {
    // The previous upper rate is known to give a negative value; it closes
    // the finer grid, which stops one step short of it.
    const std::optional<double> closing =
        b.lower < b.upper ? std::optional<double>(b.upper) : std::nullopt;
    b = search(van, rateGrid(b.lower, b.upper, step), closing);
    if (!b.found) return std::nullopt;
  }

  const double a = b.lower;
  const double vA = van.at(a);
  const double vB = van.at(b.upper);
  const double den = vA - vB;
  if (den == 0.0) throw FloatDivisionByZero("tir: float division by zero in the interpolation");
  return a - (a - b.upper) * vA / den;
}

}  // namespace quirova::num
