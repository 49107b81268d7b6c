#include "pyutil/realargs.h"

#include <string>

namespace quirova::py {

namespace {

[[noreturn]] void type_error(const std::string& msg) {
  PyErr_SetString(PyExc_TypeError, msg.c_str());
  throw nb::python_error();
}

bool is_text(PyObject* o) {
  return PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o);
}

std::string type_name(PyObject* o) { return Py_TYPE(o)->tp_name; }

}  // namespace

double real_arg(nb::handle v, const char* name) {
  PyObject* o = v.ptr();
  if (PyFloat_Check(o)) return PyFloat_AS_DOUBLE(o);
  if (is_text(o) || !PyNumber_Check(o)) {
    type_error(std::string(name) + " must be a real number, not '" + type_name(o) + "'");
  }
  PyObject* f = PyNumber_Float(o);
  if (!f) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      type_error(std::string(name) + " must be a real number, not '" + type_name(o) + "'");
    }
    throw nb::python_error();
  }
  const double d = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return d;
}

std::vector<double> real_sequence(nb::handle seq, const char* name) {
  PyObject* o = seq.ptr();
  const bool iterable = Py_TYPE(o)->tp_iter != nullptr || PySequence_Check(o);
  if (is_text(o) || !iterable) {
    type_error(std::string(name) + " must be a sequence of numbers, not '" + type_name(o) + "'");
  }
  // A tuple copy: converting an item may run Python code, which must not be
  // able to change the sequence under us.
  PyObject* tup = PySequence_Tuple(o);
  if (!tup) throw nb::python_error();
  nb::object guard = nb::steal(tup);

  const Py_ssize_t n = PyTuple_GET_SIZE(tup);
  std::vector<double> out;
  out.reserve(static_cast<size_t>(n));
  const std::string item_name = std::string(name) + " items";
  for (Py_ssize_t i = 0; i < n; ++i)
    out.push_back(real_arg(PyTuple_GET_ITEM(tup, i), item_name.c_str()));
  return out;
}

}  // namespace quirova::py
