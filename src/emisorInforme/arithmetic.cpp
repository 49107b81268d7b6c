/*
 * Applies Python's number protocol and rich comparison to host values, turning the C API's failure
 * results into a thrown nb::python_error.
 */
#include "emisorInforme/arithmetic.h"

namespace quirova::emisor {

namespace {

// Takes ownership of a new reference; null means the interpreter's error is already set.
nb::object resultado(PyObject* r) {
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

bool compara(nb::handle a, nb::handle b, int op) {
  // Negative is an error, 0 false, 1 true. Identical objects give false for Py_NE without their
  // own comparison running.
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
  if (r < 0) throw nb::python_error();
  return r == 1;
}

}  // namespace

nb::object add(nb::handle a, nb::handle b) { return resultado(PyNumber_Add(a.ptr(), b.ptr())); }

nb::object subtract(nb::handle a, nb::handle b) {
  return resultado(PyNumber_Subtract(a.ptr(), b.ptr()));
}

nb::object multiply(nb::handle a, nb::handle b) {
  return resultado(PyNumber_Multiply(a.ptr(), b.ptr()));
}

nb::object true_divide(nb::handle a, nb::handle b) {
  return resultado(PyNumber_TrueDivide(a.ptr(), b.ptr()));
}

bool less_than(nb::handle a, nb::handle b) { return compara(a, b, Py_LT); }
bool greater_than(nb::handle a, nb::handle b) { return compara(a, b, Py_GT); }
bool not_equal(nb::handle a, nb::handle b) { return compara(a, b, Py_NE); }

}  // namespace quirova::emisor
