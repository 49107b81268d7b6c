// Reading real numbers from host arguments: a number (int, float, bool,
// numpy scalar or anything else float() accepts) becomes a double with
// float() semantics; text and other non-numbers raise TypeError instead of
// being parsed.
#pragma once

#include <nanobind/nanobind.h>

#include <vector>

namespace quirova::py {

namespace nb = nanobind;

// float(v) for a number.  Text (str, bytes, bytearray), None and objects
// float() refuses raise TypeError naming `name`; an int too large for a
// double raises OverflowError.
double real_arg(nb::handle v, const char* name);

// The value of `v` as a double, as math.cos(v) would read it: floats, ints,
// bools and objects with __float__ or __index__.  Anything else raises the
// interpreter's TypeError ("must be real number, not str"); an int too large
// for a double raises OverflowError.  Strings are not parsed.
inline double math_arg(nb::handle v) {
  PyObject* o = v.ptr();
  if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  const double d = PyFloat_AsDouble(o);
  if (d == -1.0 && PyErr_Occurred()) throw nb::python_error();
  return d;
}

// Every item of a sequence or other iterable (list, tuple, numpy array,
// ...) read with real_arg, in order.  A non-iterable or text raises
// TypeError naming `name`.
std::vector<double> real_sequence(nb::handle seq, const char* name);

}  // namespace quirova::py
