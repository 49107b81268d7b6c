// Float arithmetic with the interpreter's error rules.
//
// The calculation modules promise their callers the same numbers and the
// same failures as the interpreter's own float arithmetic and math library:
// a logarithm or an inverse cosine outside its domain, a division by zero
// or an overflowing real power is an error, while products and sums simply
// follow IEEE 754 (inf and nan propagate).  These inline helpers carry those
// rules; the bindings turn the exceptions below into the interpreter's
// ValueError, ZeroDivisionError and OverflowError.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

// The C library's pow under another name: the compiler may not rewrite a
// call of it (it would turn pow(x, 2.0) into x * x, which can differ from
// the library's pow in the last bit).
extern "C" double quirova_libm_pow(double, double) __asm__("pow");

namespace quirova::num {

// A math-library function evaluated outside its domain ("math domain error").
struct MathDomainError : std::domain_error {
  MathDomainError() : std::domain_error("math domain error") {}
};

// A float divided by zero ("float division by zero", or a message that
// names the quantity that was zero).
struct FloatDivisionByZero : std::domain_error {
  explicit FloatDivisionByZero(const std::string& what = "float division by zero")
      : std::domain_error(what) {}
};

// A real power whose result overflows (ERANGE, "Numerical result out of
// range").
struct FloatPowerOverflow : std::overflow_error {
  FloatPowerOverflow() : std::overflow_error("Numerical result out of range") {}
};

namespace checked {

constexpr double kPi = 3.141592653589793;

// Degrees to radians, the same single product as the math library's
// radians(): deg * (pi / 180).
inline double radians(double deg) { return deg * (kPi / 180.0); }

// a / b; dividing by (signed) zero is an error even for inf or nan.
inline double div(double a, double b) {
  if (b == 0.0) throw FloatDivisionByZero();
  return a / b;
}

namespace detail {
// A finite argument that gives nan is outside the domain; a nan argument
// gives nan.
inline double domain_checked(double x, double r) {
  if (std::isnan(r) && !std::isnan(x)) throw MathDomainError();
  return r;
}
}  // namespace detail

inline double sin(double x) { return detail::domain_checked(x, std::sin(x)); }
inline double cos(double x) { return detail::domain_checked(x, std::cos(x)); }
inline double tan(double x) { return detail::domain_checked(x, std::tan(x)); }
inline double acos(double x) { return detail::domain_checked(x, std::acos(x)); }

// Natural logarithm: zero, negative numbers and -inf are outside the
// domain; nan and +inf go through.
inline double log(double x) {
  if (std::isfinite(x)) {
    if (x > 0.0) return std::log(x);
    throw MathDomainError();
  }
  if (std::isnan(x) || x > 0.0) return x;
  throw MathDomainError();
}

// x ** w for a positive whole exponent w given as a real (2.0, 3.0, 4.0):
// the power of |x| with the sign restored for an odd exponent, zero, nan
// and infinities passed through, and an overflow of a finite x an error.
inline double pow_whole(double x, double w) {
  const bool odd = std::fmod(w, 2.0) == 1.0;
  if (x == 0.0) return odd ? x : 0.0;
  if (std::isnan(x)) return x;
  if (std::isinf(x)) return (odd && x < 0.0) ? x : HUGE_VAL;
  bool negate = false;
  if (x < 0.0) {
    x = -x;
    negate = odd;
  }
  if (x == 1.0) return negate ? -1.0 : 1.0;
  const double r = quirova_libm_pow(x, w);
  if (std::isinf(r)) throw FloatPowerOverflow();
  return negate ? -r : r;
}

}  // namespace checked
}  // namespace quirova::num
