#include "pyutil/pynumber.h"

namespace quirova::py {

double real_arg(nb::handle v, const char* name) {
  PyObject* o = v.ptr();
  if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  if (PyNumber_Check(o) && !PyComplex_Check(o)) {
    const double d = PyFloat_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) throw nb::python_error();
    return d;
  }
  PyErr_Format(PyExc_TypeError, "%s must be a real number, not '%s'", name, Py_TYPE(o)->tp_name);
  throw nb::python_error();
}

void raise_float_division_by_zero() {
  PyErr_SetString(PyExc_ZeroDivisionError, "float division by zero");
  throw nb::python_error();
}

}  // namespace quirova::py
