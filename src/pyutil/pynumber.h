// Numeric arguments of calculation functions.  A quantity the host passes
// must be a real number: int, float, bool or any object the interpreter
// can turn into a float through __float__ or __index__ (numpy scalars,
// Fraction, Decimal).  Text is not a number here, not even "3.0": arithmetic
// on text raises TypeError in the interpreter, and so does this.
#pragma once

#include <nanobind/nanobind.h>

namespace quirova::py {

namespace nb = nanobind;

// The value of the argument `name` as a double.  TypeError, naming the
// argument and the type received, for text, None, complex and other
// non-numbers; OverflowError for an int too large for a double.
double real_arg(nb::handle v, const char* name);

// Raises the interpreter's ZeroDivisionError("float division by zero").
[[noreturn]] void raise_float_division_by_zero();

}  // namespace quirova::py
