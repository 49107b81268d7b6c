#include "pyutil/arguments.h"

#include <string>

namespace quirova::py {

namespace {

// The error messages are built only when they are raised.
[[noreturn]] void type_error(const char* name, const char* suffix, const char* kind,
                             PyObject* o) {
  const std::string msg = std::string(name) + suffix + " must be " + kind + ", not '" +
                          Py_TYPE(o)->tp_name + "'";
  PyErr_SetString(PyExc_TypeError, msg.c_str());
  throw nb::python_error();
}

bool is_text(PyObject* o) {
  return PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o);
}

double real_value(PyObject* o, const char* name, const char* suffix) {
  if (PyFloat_Check(o)) return PyFloat_AS_DOUBLE(o);
  if (is_text(o) || !PyNumber_Check(o)) type_error(name, suffix, "a real number", o);
  PyObject* f = PyNumber_Float(o);
  if (!f) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      type_error(name, suffix, "a real number", o);
    }
    throw nb::python_error();
  }
  const double d = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return d;
}

// Reads a list or tuple of exact floats and ints in place.  Returns false,
// having read nothing that matters, at the first item of another kind; an
// int too large for a double raises OverflowError there, as float() would.
bool read_plain(PyObject* o, RealBuffer& out) {
  Py_ssize_t n;
  PyObject** items;
  if (PyList_CheckExact(o)) {
    n = PyList_GET_SIZE(o);
    items = reinterpret_cast<PyListObject*>(o)->ob_item;
  } else if (PyTuple_CheckExact(o)) {
    n = PyTuple_GET_SIZE(o);
    items = reinterpret_cast<PyTupleObject*>(o)->ob_item;
  } else {
    return false;
  }
  double* dst = out.prepare(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* it = items[i];
    if (PyFloat_CheckExact(it)) {
      dst[i] = PyFloat_AS_DOUBLE(it);
    } else if (PyLong_CheckExact(it)) {
      const double d = PyLong_AsDouble(it);
      if (d == -1.0 && PyErr_Occurred()) throw nb::python_error();
      dst[i] = d;
    } else {
      return false;
    }
  }
  return true;
}

// Reads the items of a tuple copy of `o` with `read` (converting an item
// may run Python code, which must not be able to change the sequence
// under us).
template <typename Read>
void read_copy(PyObject* o, RealBuffer& out, Read read) {
  nb::object tup = nb::steal(PySequence_Tuple(o));
  if (!tup.ptr()) throw nb::python_error();
  const Py_ssize_t n = PyTuple_GET_SIZE(tup.ptr());
  double* dst = out.prepare(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) dst[i] = read(PyTuple_GET_ITEM(tup.ptr(), i));
}

}  // namespace

Py_ssize_t index_value(nb::handle v, const char* what) {
  if (!PyIndex_Check(v.ptr())) {
    PyErr_Format(PyExc_TypeError, "%s must be an integer, not %.200s", what, Py_TYPE(v.ptr())->tp_name);
    throw nb::python_error();
  }
  const Py_ssize_t n = PyNumber_AsSsize_t(v.ptr(), PyExc_OverflowError);
  if (n == -1 && PyErr_Occurred()) throw nb::python_error();
  return n;
}

double real_arg(nb::handle v, const char* name) { return real_value(v.ptr(), name, ""); }

void real_sequence(nb::handle seq, const char* name, RealBuffer& out) {
  PyObject* o = seq.ptr();
  if (read_plain(o, out)) return;
  const bool iterable = Py_TYPE(o)->tp_iter != nullptr || PySequence_Check(o);
  if (is_text(o) || !iterable) type_error(name, "", "a sequence of numbers", o);
  read_copy(o, out, [name](PyObject* item) { return real_value(item, name, " items"); });
}

void math_sequence(nb::handle seq, RealBuffer& out) {
  PyObject* o = seq.ptr();
  if (read_plain(o, out)) return;
  read_copy(o, out, [](PyObject* item) { return math_arg(item); });
}

std::vector<double> real_sequence(nb::handle seq, const char* name) {
  RealBuffer buffer;
  real_sequence(seq, name, buffer);
  return std::vector<double>(buffer.data(), buffer.data() + buffer.size());
}

}  // namespace quirova::py
