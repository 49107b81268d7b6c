// Reading numbers from host arguments and values.  Real numbers: a number
// (int, float, bool, numpy scalar or anything else float() accepts) becomes
// a double with float() semantics; text and other non-numbers raise
// TypeError instead of being parsed.  Integers: index_value.
#pragma once

#include "pyutil/binding.h"

#include <cstddef>
#include <vector>

namespace quirova::py {

namespace nb = nanobind;

// The integer value of `v` (an int, or anything with __index__) as a
// Py_ssize_t.  Anything else raises TypeError naming `what` and the type it
// got ("<what> must be an integer, not NoneType"); an int out of range
// raises OverflowError.
Py_ssize_t index_value(nb::handle v, const char* what);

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

// The items of a sequence read as doubles, held in place up to kInline
// values (no allocation for the short lists of a call), beyond that on the
// heap.
class RealBuffer {
 public:
  static constexpr std::size_t kInline = 16;
  RealBuffer() = default;
  RealBuffer(const RealBuffer&) = delete;
  RealBuffer& operator=(const RealBuffer&) = delete;

  const double* data() const { return n_ <= kInline ? inline_ : heap_.data(); }
  std::size_t size() const { return n_; }

  // Room for n values, whose contents are then written through the pointer.
  double* prepare(std::size_t n) {
    n_ = n;
    if (n <= kInline) return inline_;
    heap_.resize(n);
    return heap_.data();
  }

 private:
  double inline_[kInline];
  std::vector<double> heap_;
  std::size_t n_ = 0;
};

// Every item of a sequence or other iterable (list, tuple, numpy array,
// ...) read with real_arg, in order, into `out`.  A non-iterable or text
// raises TypeError naming `name`.  A list or tuple of plain floats and ints
// is read in place: converting those runs no Python code, so nothing can
// change the sequence meanwhile; anything else is read from a tuple copy.
void real_sequence(nb::handle seq, const char* name, RealBuffer& out);

// The same into a vector.
std::vector<double> real_sequence(nb::handle seq, const char* name);

// Every item of a sequence or other iterable read with math_arg, in order,
// into `out`, as the interpreter's math functions read numbers: text and
// other non-numbers raise the interpreter's own TypeError, a non-iterable
// its "object is not iterable".  Read in place or from a tuple copy as
// real_sequence.
void math_sequence(nb::handle seq, RealBuffer& out);

}  // namespace quirova::py
