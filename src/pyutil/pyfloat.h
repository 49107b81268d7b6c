// Real-number arguments taken the way the interpreter's math functions take
// them, and the numeric core's float errors (numeric/checked_math.h) raised
// as the interpreter's own exceptions.
#pragma once

#include <nanobind/nanobind.h>

namespace quirova::py {

namespace nb = nanobind;

// The value of `v` as a double, as math.cos(v) would read it: floats, ints,
// bools and objects with __float__ or __index__.  Anything else raises the
// interpreter's TypeError ("must be real number, not str"); an int too large
// for a double raises OverflowError.  Strings are not parsed.
inline double real_arg(nb::handle v) {
  PyObject* o = v.ptr();
  if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  const double d = PyFloat_AsDouble(o);
  if (d == -1.0 && PyErr_Occurred()) throw nb::python_error();
  return d;
}

// Makes MathDomainError raise ValueError("math domain error"),
// FloatDivisionByZero raise ZeroDivisionError("float division by zero") and
// FloatPowerOverflow raise OverflowError(34, 'Numerical result out of
// range'), exactly as the interpreter's float arithmetic does.  Call it from
// the module initialisation of every module that uses the numeric core;
// repeated registration is harmless.
void register_float_error_translator();

}  // namespace quirova::py
