#include "numeric/finance.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

namespace quirova::num {

namespace {

// base ** i as the interpreter's float power computes it: a base of exactly
// 1.0 gives 1.0 without calling the C library (whose pow gives 1.0 as well,
// so only the cost changes); any other base goes to the C library's pow.
// Years (i) appear as a double exponent; every count here is far below 2^53.
double potencia(double base, std::int64_t i) {
  if (base == 1.0) return 1.0;
  return quirova_libm_pow(base, static_cast<double>(i));
}

// Year i's term of formulaVan's sum, ahorro * crecimiento^i / descuento^i,
// with num = potencia(crecimiento, i).
inline double termino(double ahorro, double crecimiento, double num, double descuento,
                      std::int64_t i) {
  const double den = potencia(descuento, i);
  // Product first, then the division.
  double term = std::numeric_limits<double>::quiet_NaN();
  if (std::isfinite(num) && std::isfinite(den) && den != 0.0) term = ahorro * num / den;
  if (!std::isfinite(term)) {
    // A power or the product left the range of doubles (long lives at
    // high rates): the same term as one power of the ratio, which stays
    // in range or goes to 0 or infinity as the term itself does.
    term = ahorro * potencia(crecimiento / descuento, i);
  }
  return term;
}

// ---------------------------------------------------------------------------
// Filtered sign of the net present value.
//
// A search only needs the sign of formulaVan's value v at each rate.  The
// filter computes a cheap approximation of the savings sum, with no pow
// call, and a bound on its distance from the sum formulaVan computes; when
// the bound leaves no doubt about the sign of v it decides, otherwise the
// search calls formulaVan.  The decision is therefore always the one
// formulaVan's own value gives: brackets and results are identical, only
// the number of pow calls changes.
//
// Notation.  u = 2^-53 (unit roundoff of doubles, round to nearest);
// gamma_k = k u / (1 - k u).  Inputs: I (inversionInicial), A (ahorro), C
// (costes), L (vidaUtil), N = terminos_anuales(L) >= 1; qg = fl(1 + g) and
// qd = fl(1 + r) are the same doubles in formulaVan and in the filter, so
// they are exact inputs here.  The real terms are T_i = A (qg/qd)^i.
//
// 1. formulaVan's terms.  Main branch: P_g = pow(qg, i), P_d = pow(qd, i),
//    t_i = fl(fl(A P_g) / P_d).  We rely on the C library's pow being
//    within 4 ulps, |pow(x, y) / x^y - 1| <= 8u (glibc's and musl's pow
//    state a worst case of 0.54 ulp); with two more roundings,
//    |t_i / T_i - 1| <= (1+u)^2 (1+8u) / (1-8u) - 1 <= 18u (1 + 1e-10).
//    Fallback branch (a power or the product out of range):
//    t_i = fl(A pow(rho', i)) with rho' = fl(qg/qd) = rho (1 + d0):
//    |t_i / T_i - 1| <= (1+u)^(i+1) (1+8u) - 1 <= (i + 9) u (1 + 1e-10).
//    Either way, for i <= N: |t_i - T_i| <= (N + 18) u (1 + 1e-10) |T_i|,
//    provided no result is subnormal (checked below).
// 2. formulaVan's sum S_e = (..((0 + t_1) + t_2) ..) + t_N: recursive
//    summation, |S_e - sum t_i| <= gamma_(N-1) sum |t_i| (Higham, Accuracy
//    and Stability of Numerical Algorithms, 2nd ed., eq. 4.4).
// 3. The filter's terms: t~_1 = fl(A rho'), t~_i = fl(t~_(i-1) rho'), so
//    t~_i = T_i (1 + d0)^i prod_(k<=i) (1 + d_k): |t~_i / T_i - 1| <=
//    gamma_(2i) <= gamma_(2N).  Its sum S_f is summed as in 2.
// 4. Every T_i has the sign of A (rho > 0), so sum |T_i| = |sum T_i|.
//    Adding 1 to 3, with N <= 10^4 (N u < 2e-12, so every second-order
//    term is below 1e-10 of the first-order ones):
//      |S_e - S_f| <= (5N + 16) u (1 + 1e-10) sum |T_i|
//      sum |T_i|   <= |S_f| / (1 - 3N u (1 + 1e-10)).
//    The filter takes B = fl((8N + 64) u |S_f|) (8N + 64 <= 2^17, so
//    (8N + 64) u is exact and B carries one rounding).  The margin
//    (3N + 48) u |S_f| > 48 u |S_f| covers the quotient above and the
//    roundings of S_lo = fl(S_f - B) and S_hi = fl(S_f + B) (each at most
//    u (|S_f| + B)), so S_lo <= S_e <= S_hi.
// 5. formulaVan returns v = h(S_e) with h(S) = fl(fl(-I + S) - K), K =
//    fl(C L).  Rounding to nearest is monotone and so is h: h(S_lo) <= v <=
//    h(S_hi), infinities included (no NaN arises with I, K, S finite).  So
//    h(S_lo) > 0 proves v > 0, h(S_hi) < 0 proves v < 0, and h(S_lo) ==
//    h(S_hi) gives v itself.  Anything else goes to formulaVan.
// 6. Range.  The bounds above hold when no power, product or term is
//    subnormal and no sum overflows.  For rates with qd in [qd_min, qd_max]
//    and i in [1, N], the filter requires, in binary logarithms (i x over
//    i in [1, N] is extreme at i = 1 or i = N):
//      qg^i >= 2^-1000, qd^i >= 2^-1000, |A| qg^i >= 2^-1000,
//      rho in [2^-1000, 2^1000] and |A| rho^i in [2^-1000, 2^1000]
//    (|A| read as 1 when A is 0).  Then the main branch, when taken, works
//    on normal numbers; a power or a product may overflow, but then the
//    fallback branch's term is in range; the terms stay below 2^1000 and
//    their sum below 2^1014.  The logarithms are bounded without the C
//    library: x = m 2^e with m in [1, 2), and log2 m lies between the chord
//    m - 1 and the tangent (m - 1) / ln 2 of the concave log2.  The 22
//    binades to the limits (2^-1022, 2^1024) absorb the roundings of these
//    bounds and of rho' against rho.  Rates outside the range, a
//    non-positive qg or qd, or a non-finite I, A or K, go to formulaVan.
// 7. N = 0: the sum is 0 in both, so h(0) is v itself.
// ---------------------------------------------------------------------------

static_assert(kMaxTerminosAnuales <= 10000, "the bound of step 4 assumes N <= 10^4");

// Rates evaluated side by side: a search's first block is short (most
// searches end within a few rates), the next ones full.
constexpr int kBloque = 8;
constexpr int kPrimerBloque = 4;
constexpr double kBinadas = 1000.0;  // the range of step 6, in binades

// Bounds lo <= log2(x) <= hi of a positive finite x (step 6).
struct Log2 {
  double lo, hi;
  explicit Log2(double x) {
    int e = 0;
    const double m = 2.0 * std::frexp(x, &e);  // x = m 2^(e - 1), m in [1, 2)
    const double binada = static_cast<double>(e - 1);
    lo = binada + (m - 1.0);
    hi = binada + (m - 1.0) * 1.4426950408889634;
  }
};

class FiltroVan {
 public:
  FiltroVan(const DatosVan& van, std::int64_t terminos)
      : I_(van.inversionInicial),
        A_(van.ahorroEconomicoAnual),
        K_(van.costesMantenimientoAnual * van.vidaUtil),
        qg_(1.0 + van.tasaIncrementoPrecioEnergia),
        terminos_(terminos),
        n_(static_cast<double>(terminos)),
        coef_((8.0 * static_cast<double>(terminos) + 64.0) * 0x1p-53) {
    valido_ = std::isfinite(I_) && std::isfinite(A_) && std::isfinite(K_) &&
              std::isfinite(qg_) && qg_ > 0.0;
  }

  std::int64_t terminos() const { return terminos_; }

  // Whether the bounds hold for every rate in [tMin, tMax] (step 6).  The
  // last range found good is remembered: the finer stages of tir search
  // inside the first one's.
  bool cubre(double tMin, double tMax) const {
    if (terminos_ == 0) return true;  // step 7: nothing to bound
    if (!valido_) return false;
    if (cubierto_min_ <= tMin && tMax <= cubierto_max_) return true;
    const double qdMin = 1.0 + tMin, qdMax = 1.0 + tMax;
    if (!(qdMin > 0.0) || !std::isfinite(qdMax)) return false;
    const Log2 lg(qg_), ldMin(qdMin), ldMax(qdMax);
    const Log2 la(A_ != 0.0 ? std::fabs(A_) : 1.0);
    const double dLo = lg.lo - ldMax.hi, dHi = lg.hi - ldMin.lo;  // log2 of rho
    const double M = kBinadas;
    const bool ok = minimo(lg.lo) >= -M && minimo(ldMin.lo) >= -M &&
                    la.lo + minimo(lg.lo) >= -M && dLo >= -M && dHi <= M &&
                    la.lo + minimo(dLo) >= -M && la.hi + maximo(dHi) <= M;
    if (ok) {
      cubierto_min_ = tMin;
      cubierto_max_ = tMax;
    }
    return ok;
  }

  // Bounds lo <= v <= hi of formulaVan's value at each of k <= L rates
  // (steps 3 to 5).
  template <int L>
  void cotas(const double* tasas, int k, double* lo, double* hi) const {
    double rho[L], t[L], s[L];
    for (int j = 0; j < L; ++j) {
      // Lanes past k repeat the last rate, so that every lane is defined.
      const double qd = 1.0 + tasas[j < k ? j : k - 1];
      rho[j] = qg_ / qd;
      t[j] = A_ * rho[j];
      s[j] = 0.0 + t[j];
    }
    if (terminos_ == 0)
      for (int j = 0; j < L; ++j) s[j] = 0.0;
    for (std::int64_t i = 2; i <= terminos_; ++i) {
      for (int j = 0; j < L; ++j) {
        t[j] = t[j] * rho[j];
        s[j] = s[j] + t[j];
      }
    }
    for (int j = 0; j < k; ++j) {
      const double b = coef_ * std::fabs(s[j]);
      lo[j] = (-I_ + (s[j] - b)) - K_;
      hi[j] = (-I_ + (s[j] + b)) - K_;
    }
  }

 private:
  // Extremes of i x over i in [1, N].
  double minimo(double x) const { return x < 0.0 ? n_ * x : x; }
  double maximo(double x) const { return x > 0.0 ? n_ * x : x; }

  double I_, A_, K_, qg_;
  std::int64_t terminos_;
  double n_, coef_;
  bool valido_ = false;
  mutable double cubierto_min_ = std::numeric_limits<double>::infinity();
  mutable double cubierto_max_ = -std::numeric_limits<double>::infinity();
};

Signo decide(double lo, double hi) {
  if (lo > 0.0) return Signo::Positivo;
  if (hi < 0.0) return Signo::Negativo;
  if (lo == hi) return Signo::Nulo;  // v is lo itself: 0
  return Signo::Indeciso;
}

// Walks `rejilla`, then `cierre` if given, as funcionTirAproximacion does.
// `filtro` is the filter of `van`'s inputs (shared by the stages of tir).
Horquilla busca(const DatosVan& van, const RejillaTasas& rejilla, std::optional<double> cierre,
               Evaluacion modo, const FiltroVan* filtro = nullptr) {
  Horquilla b;
  b.inferior = rejilla.inicio;
  const std::int64_t total = rejilla.cuenta + (cierre ? 1 : 0);
  if (total <= 0) return b;

  const std::int64_t terminos = filtro ? filtro->terminos() : terminos_anuales(van.vidaUtil);
  const std::int64_t por_tasa = terminos > 0 ? terminos : 1;
  if (total > kMaxTerminosBusqueda || total * por_tasa > kMaxTerminosBusqueda) {
    throw std::invalid_argument(
        "funcionTirAproximacion: " + std::to_string(total) + " rates of " +
        std::to_string(terminos) + " yearly terms each exceed the " +
        std::to_string(kMaxTerminosBusqueda) + " terms one search may compute; use a larger step");
  }

  const auto tasa = [&](std::int64_t idx) { return idx < rejilla.cuenta ? rejilla[idx] : *cierre; };
  const FiltroVan propio(van, terminos);
  if (!filtro) filtro = &propio;
  // The range check once for the whole search when it covers every rate
  // (the usual case); otherwise block by block.  Rates 2 .. count-1 of a
  // grid are start + k * delta, monotone in k, so the extremes of the whole
  // search are among rates 0, 1, 2, the last one and the closing rate.
  bool todo_cubierto = false;
  if (modo == Evaluacion::Filtrada) {
    double wMin = tasa(0), wMax = wMin;
    for (const std::int64_t idx : {std::int64_t{1}, std::int64_t{2}, rejilla.cuenta - 1, total - 1}) {
      if (idx <= 0 || idx >= total) continue;
      const double t = tasa(idx);
      if (t < wMin) wMin = t;
      if (t > wMax) wMax = t;
    }
    todo_cubierto = filtro->cubre(wMin, wMax);
  }

  double tasas[kBloque], lo[kBloque], hi[kBloque];
  for (std::int64_t k0 = 0; k0 < total;) {
    const int bloque = k0 == 0 ? kPrimerBloque : kBloque;
    const int k = static_cast<int>(std::min<std::int64_t>(bloque, total - k0));
    for (int j = 0; j < k; ++j) tasas[j] = tasa(k0 + j);
    bool filtrar = todo_cubierto;
    if (modo == Evaluacion::Filtrada && !filtrar) {
      double tMin = tasas[0], tMax = tasas[0];
      for (int j = 1; j < k; ++j) {
        if (tasas[j] < tMin) tMin = tasas[j];
        if (tasas[j] > tMax) tMax = tasas[j];
      }
      filtrar = filtro->cubre(tMin, tMax);
    }
    if (filtrar) {
      if (bloque == kPrimerBloque)
        filtro->cotas<kPrimerBloque>(tasas, k, lo, hi);
      else
        filtro->cotas<kBloque>(tasas, k, lo, hi);
    }

    // Rates in order; formulaVan only where the filter cannot decide, so
    // its errors arise exactly where they would without the filter.
    for (int j = 0; j < k; ++j) {
      const double tasa_j = tasas[j];
      Signo signo = filtrar ? decide(lo[j], hi[j]) : Signo::Indeciso;
      if (signo == Signo::Indeciso) {
        const double v = van.valor(tasa_j);
        signo = v > 0.0 ? Signo::Positivo : v < 0.0 ? Signo::Negativo : Signo::Nulo;
      }
      if (signo == Signo::Positivo) b.inferior = tasa_j;
      if (signo == Signo::Negativo) {
        b.encontrada = true;
        b.superior = tasa_j;
        return b;
      }
    }
    k0 += k;
  }
  return b;
}

}  // namespace

Signo signoFiltrado(const DatosVan& van, double tasa) {
  std::int64_t terminos = 0;
  try {
    terminos = terminos_anuales(van.vidaUtil);
  } catch (const std::exception&) {
    return Signo::Indeciso;
  }
  const FiltroVan filtro(van, terminos);
  if (!filtro.cubre(tasa, tasa)) return Signo::Indeciso;
  double lo[kBloque], hi[kBloque];
  filtro.cotas<1>(&tasa, 1, lo, hi);
  return decide(lo[0], hi[0]);
}

bool tirPuedeTardar(Serie arrayInversionInicial, double ahorroEconomicoAnual,
                    double tasaIncrementoPrecioEnergia, Serie arrayCostesMantenimientoAnual,
                    Serie arrayVidaUtil) {
  for (double vida : arrayVidaUtil)
    if (!(vida <= 60.0)) return true;
  auto finitos = [](Serie s) {
    return std::all_of(s.begin(), s.end(), [](double v) { return std::isfinite(v); });
  };
  // What FiltroVan needs to be valid: finite amounts, 1 + escalation > 0.
  return !(std::isfinite(ahorroEconomicoAnual) && tasaIncrementoPrecioEnergia > -1.0 &&
           std::isfinite(tasaIncrementoPrecioEnergia) && finitos(arrayInversionInicial) &&
           finitos(arrayCostesMantenimientoAnual));
}

std::int64_t terminos_anuales(double vidaUtil) {
  const double n = std::trunc(vidaUtil + 1.0);
  if (std::isnan(n)) {
    throw std::invalid_argument("vidaUtil is NaN: cannot convert float NaN to integer");
  }
  if (std::isinf(n)) {
    throw std::overflow_error("vidaUtil is infinite: cannot convert float infinity to integer");
  }
  if (n - 1.0 > static_cast<double>(kMaxTerminosAnuales)) {
    std::ostringstream msg;
    msg << "vidaUtil of " << std::setprecision(12) << vidaUtil
        << " years is too long: at most " << kMaxTerminosAnuales << " yearly terms are computed";
    throw std::invalid_argument(msg.str());
  }
  return n > 1.0 ? static_cast<std::int64_t>(n) - 1 : 0;
}

double formulaVan(double inversionInicial, double ahorroEconomicoAnual,
                  double tasaIncrementoPrecioEnergia, double costesMantenimientoAnual,
                  double tasaRetornoInversion, double vidaUtil) {
  const std::int64_t terminos = terminos_anuales(vidaUtil);
  const double crecimiento = 1.0 + tasaIncrementoPrecioEnergia;
  const double descuento = 1.0 + tasaRetornoInversion;

  if (descuento == 0.0 && terminos > 0) {
    throw FloatDivisionByZero(
        "formulaVan: float division by zero (tasaRetornoInversion is -1, so "
        "(1 + tasaRetornoInversion) ** i is 0)");
  }

  double ahorros_futuros = 0.0;
  for (std::int64_t i = 1; i <= terminos; ++i)
    ahorros_futuros += termino(ahorroEconomicoAnual, crecimiento, potencia(crecimiento, i), descuento, i);
  return -inversionInicial + ahorros_futuros - costesMantenimientoAnual * vidaUtil;
}

namespace {

// formulaVan at two rates in one pass over the years (the interpolation of
// tir): each value takes exactly formulaVan's operations, the growth power
// is taken once for both, and the two rates' powers interleave.
void formula_van_par(const DatosVan& van, double tasaA, double tasaB, double& vA, double& vB) {
  const std::int64_t terminos = terminos_anuales(van.vidaUtil);
  const double crecimiento = 1.0 + van.tasaIncrementoPrecioEnergia;
  const double descuentoA = 1.0 + tasaA, descuentoB = 1.0 + tasaB;
  if ((descuentoA == 0.0 || descuentoB == 0.0) && terminos > 0) {
    vA = van.valor(tasaA);  // raises as formulaVan does, in the same order
    vB = van.valor(tasaB);
    return;
  }
  const double A = van.ahorroEconomicoAnual;
  double sumaA = 0.0, sumaB = 0.0;
  for (std::int64_t i = 1; i <= terminos; ++i) {
    const double num = potencia(crecimiento, i);
    sumaA += termino(A, crecimiento, num, descuentoA, i);
    sumaB += termino(A, crecimiento, num, descuentoB, i);
  }
  const double mantenimiento = van.costesMantenimientoAnual * van.vidaUtil;
  vA = -van.inversionInicial + sumaA - mantenimiento;
  vB = -van.inversionInicial + sumaB - mantenimiento;
}

}  // namespace

RejillaTasas rejilla_tasas(double inicio, double fin, double paso) {
  RejillaTasas g;
  g.inicio = inicio;
  g.paso = paso;
  g.delta = (inicio + paso) - inicio;
  if (paso == 0.0) throw FloatDivisionByZero("rate grid: step is 0 (division by zero)");

  const double tramo = fin - inicio;
  const double q = tramo / paso;
  if (q == 0.0 && tramo != 0.0) {
    // The quotient underflowed (or paso is infinite): one rate if it was
    // positive, as numpy does.
    g.cuenta = std::signbit(q) ? 0 : 1;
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
  g.cuenta = static_cast<std::int64_t>(c);
  return g;
}

Horquilla funcionTirAproximacion(const DatosVan& van, double tasaInicial, double tasaFinal,
                               double step, Evaluacion modo) {
  return busca(van, rejilla_tasas(tasaInicial, tasaFinal, step), std::nullopt, modo);
}

std::optional<double> tir(Serie arrayInversionInicial, double ahorroEconomicoAnual,
                          double tasaIncrementoPrecioEnergia, Serie arrayCostesMantenimientoAnual,
                          Serie arrayVidaUtil, Evaluacion modo) {
  if (arrayVidaUtil.empty()) {
    throw std::invalid_argument("tir: arrayVidaUtil is empty (max() arg is an empty sequence)");
  }
  // max() as the interpreter takes it: a later item replaces the current
  // one only when it compares greater.
  double vida_maxima = arrayVidaUtil[0];
  for (double v : arrayVidaUtil)
    if (v > vida_maxima) vida_maxima = v;

  // Each investment is repeated over the longest life.
  double inversion_total = 0.0;
  const size_t pares = std::min(arrayInversionInicial.size(), arrayVidaUtil.size());
  for (size_t k = 0; k < pares; ++k) {
    if (arrayVidaUtil[k] == 0.0) {
      throw FloatDivisionByZero("tir: float division by zero (arrayVidaUtil[" + std::to_string(k) +
                           "] is 0, a useful life of 0 years)");
    }
    inversion_total += arrayInversionInicial[k] * vida_maxima / arrayVidaUtil[k];
  }

  double costes = 0.0;
  for (double c : arrayCostesMantenimientoAnual) costes += c;

  const DatosVan van{inversion_total, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia, costes,
                      vida_maxima};

  // One filter for the three stages (terminos_anuales raises here for a life
  // it refuses, before any search, as the first search would).
  const FiltroVan filtro(van, terminos_anuales(van.vidaUtil));
  Horquilla b = busca(van, rejilla_tasas(0.0, 200.0, 0.1), std::nullopt, modo, &filtro);
  if (!b.encontrada) return std::nullopt;
  for (double paso : {0.01, 0.001}) {
    // The previous upper rate is known to give a negative value; it closes
    // the finer grid, which stops one step short of it.
    const std::optional<double> cierre =
        b.inferior < b.superior ? std::optional<double>(b.superior) : std::nullopt;
    b = busca(van, rejilla_tasas(b.inferior, b.superior, paso), cierre, modo, &filtro);
    if (!b.encontrada) return std::nullopt;
  }

  const double a = b.inferior;
  double vA = 0.0, vB = 0.0;
  formula_van_par(van, a, b.superior, vA, vB);
  const double den = vA - vB;
  if (den == 0.0) throw FloatDivisionByZero("tir: float division by zero in the interpolation");
  return a - (a - b.superior) * vA / den;
}

}  // namespace quirova::num
