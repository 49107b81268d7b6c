#include "pyutil/writer_values.h"

#include <cmath>

#include "numeric/pymath.h"
#include "pyutil/pyvalue.h"

namespace quirova::py {

void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  throw nb::python_error();
}

bool py_equal(nb::handle a, nb::handle b) {
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) throw nb::python_error();
  return r == 1;
}

bool py_contains(nb::handle container, nb::handle item_) {
  int r = PySequence_Contains(container.ptr(), item_.ptr());
  if (r < 0) throw nb::python_error();
  return r == 1;
}

nb::object item(nb::handle container, Py_ssize_t index) {
  nb::object key = nb::steal(PyLong_FromSsize_t(index));
  if (!key.is_valid()) throw nb::python_error();
  PyObject* r = PyObject_GetItem(container.ptr(), key.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

nb::object attr(nb::handle obj, const char* name) {
  PyObject* r = PyObject_GetAttrString(obj.ptr(), name);
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

nb::str float_fixed2(nb::handle v) {
  PyObject* f = PyNumber_Float(v.ptr());
  if (!f) throw nb::python_error();
  nb::object fo = nb::steal(f);
  return format_fixed2(fo);
}

nb::object true_divide(nb::handle a, nb::handle b) {
  PyObject* r = PyNumber_TrueDivide(a.ptr(), b.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

nb::object whole_percent(nb::handle v) {
  // Like round() of the host's interpreter: real numbers only, the double
  // value rounded with halves away from zero.
  if (PyUnicode_Check(v.ptr()) || PyBytes_Check(v.ptr()) || PyByteArray_Check(v.ptr())) {
    PyErr_Format(PyExc_TypeError, "a whole percent needs a number, not %.100s",
                 Py_TYPE(v.ptr())->tp_name);
    throw nb::python_error();
  }
  double d = PyFloat_AsDouble(v.ptr());
  if (d == -1.0 && PyErr_Occurred()) throw nb::python_error();
  PyObject* r = PyLong_FromDouble(quirova::num::round_half_away(d));
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

nb::str text_part(nb::handle v) {
  if (PyUnicode_Check(v.ptr())) return nb::borrow<nb::str>(v);
  if (PyBytes_Check(v.ptr())) {
    PyObject* r = PyUnicode_Decode(PyBytes_AS_STRING(v.ptr()), PyBytes_GET_SIZE(v.ptr()),
                                   "cp1252", "strict");
    if (!r) throw nb::python_error();
    return nb::steal<nb::str>(r);
  }
  PyObject* r = PyObject_Str(v.ptr());
  if (!r) throw nb::python_error();
  return nb::steal<nb::str>(r);
}

nb::str join_date(nb::handle v, size_t count, bool exact) {
  // A date held as one text would be cut into characters ("5/3/2020" into
  // "5///3"): refuse it instead of writing a wrong date.
  if (PyUnicode_Check(v.ptr()) || PyBytes_Check(v.ptr()) || PyByteArray_Check(v.ptr())) {
    PyErr_Format(PyExc_TypeError, "a date must be a sequence of %zu parts, not %.100s", count,
                 Py_TYPE(v.ptr())->tp_name);
    throw nb::python_error();
  }
  nb::list parts;
  if (exact) {
    PyObject* it = PyObject_GetIter(v.ptr());
    if (!it) {
      if (PyErr_ExceptionMatches(PyExc_TypeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.100s object",
                     Py_TYPE(v.ptr())->tp_name);
      }
      throw nb::python_error();
    }
    nb::object iter = nb::steal(it);
    size_t n = 0;
    while (true) {
      PyObject* x = PyIter_Next(it);
      if (!x) {
        if (PyErr_Occurred()) throw nb::python_error();
        break;
      }
      nb::object xo = nb::steal(x);
      if (n == count) {
        PyErr_Format(PyExc_ValueError, "too many values to unpack (expected %zu)", count);
        throw nb::python_error();
      }
      parts.append(xo);
      ++n;
    }
    if (n < count) {
      PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected %zu, got %zu)",
                   count, n);
      throw nb::python_error();
    }
  } else {
    for (size_t i = 0; i < count; ++i) parts.append(item(v, (Py_ssize_t)i));
  }
  nb::list texts;
  for (size_t i = 0; i < count; ++i) texts.append(text_part(parts[i]));
  PyObject* r = PyUnicode_Join(nb::str("/").ptr(), texts.ptr());
  if (!r) throw nb::python_error();
  return nb::steal<nb::str>(r);
}

}  // namespace quirova::py
