#include "emisorInforme/comun.h"

#include <cstring>
#include <string_view>

#include "emisorInforme/arithmetic.h"
#include "numeric/fixed2.h"
#include "numeric/redondeo.h"

namespace quirova::emisor {

nb::object valor_vacio() { return nb::float_(kValorVacio); }

// ---------------------------------------------------------------------------
// Globals

namespace {
qp::ModuleGlobals g_globales;
}  // namespace

void inicia_globales(nb::handle module) { g_globales = qp::ModuleGlobals(module); }

nb::object global(qp::Literal name) { return g_globales[name]; }

// ---------------------------------------------------------------------------
// Values

nb::str dos_decimales(nb::handle v) {
  if (PyFloat_CheckExact(v.ptr())) {
    // A plain float: the same text without the interpreter's general
    // conversion (numeric/fixed2.h says why it is identical).
    char buf[quirova::num::kFixed2Max];
    const std::size_t n = quirova::num::fixed2(PyFloat_AS_DOUBLE(v.ptr()), buf);
    if (n) {
#if PY_MAJOR_VERSION >= 3
      PyObject* r = PyUnicode_New((Py_ssize_t)n, 127);  // ASCII
      if (!r) throw nb::python_error();
      std::memcpy(PyUnicode_1BYTE_DATA(r), buf, n);
#else
      PyObject* r = PyString_FromStringAndSize(buf, (Py_ssize_t)n);  // byte text, as "%0.2f" % v
      if (!r) throw nb::python_error();
#endif
      return nb::steal<nb::str>(r);
    }
  }
#if PY_MAJOR_VERSION >= 3
  PyObject* r = PyUnicode_Format(qp::text("%0.2f").ptr(), v.ptr());
#else
  PyObject* r = PyString_Format(qp::text("%0.2f").ptr(), v.ptr());
#endif
  if (!r) throw nb::python_error();
  nb::str text = nb::steal<nb::str>(r);
  // A finite value gives only a sign, digits and the point; "nan", "inf"
  // and "-inf" are the only other results.
  const std::string s = qp::utf8_text(text);
  if (std::strspn(s.c_str(), "-0123456789.") != s.size()) {
    PyErr_Format(PyExc_ValueError, "cannot write %s with two decimals: not a finite number",
                 s.c_str());
    throw nb::python_error();
  }
  return text;
}

nb::str dos_decimales_de_float(nb::handle v) { return dos_decimales(qp::float_of(v)); }

nb::object porcentaje_entero(nb::handle v) {
  // Like round() of the host's interpreter: real numbers only, the double
  // value rounded with halves away from zero.
  if (PyUnicode_Check(v.ptr()) || PyBytes_Check(v.ptr()) || PyByteArray_Check(v.ptr())) {
    PyErr_Format(PyExc_TypeError, "a whole percent needs a number, not %.100s",
                 Py_TYPE(v.ptr())->tp_name);
    throw nb::python_error();
  }
  double d = PyFloat_AsDouble(v.ptr());
  if (d == -1.0 && PyErr_Occurred()) throw nb::python_error();
  PyObject* r = PyLong_FromDouble(quirova::num::redondea_mitad_lejos_de_cero(d));
  if (!r) throw nb::python_error();
#if PY_MAJOR_VERSION < 3
  // int(round(v)) of Python 2: an int, a long only beyond the int range.
  PyObject* i = PyNumber_Int(r);
  Py_DECREF(r);
  if (!i) throw nb::python_error();
  r = i;
#endif
  return nb::steal(r);
}

nb::str texto_de_parte(nb::handle v) {
  if (PyUnicode_Check(v.ptr())) return nb::borrow<nb::str>(v);
  if (PyBytes_Check(v.ptr())) {
    const std::string_view bytes = qp::bytes_of(v);
    PyObject* r = PyUnicode_Decode(bytes.data(), (Py_ssize_t)bytes.size(), "cp1252", "strict");
    if (!r) throw nb::python_error();
    return nb::steal<nb::str>(r);
  }
  PyObject* r = PyObject_Str(v.ptr());
  if (!r) throw nb::python_error();
  return nb::steal<nb::str>(r);
}

nb::object une_fecha(nb::handle v, std::size_t count, bool exact, bool unicode) {
  // A date held as one text would be cut into characters ("5/3/2020" into
  // "5///3"): refuse it instead of writing a wrong date.
  if (PyUnicode_Check(v.ptr()) || PyBytes_Check(v.ptr()) || PyByteArray_Check(v.ptr())) {
    PyErr_Format(PyExc_TypeError, "a date must be a sequence of %zu parts, not %.100s", count,
                 Py_TYPE(v.ptr())->tp_name);
    throw nb::python_error();
  }
  nb::list parts;
  if (exact) {
    // Unpacking, as `a, b, c = v` does it (and says it).
    auto desempaqueta = [&]() {
      try {
        return qp::iterate(v);
      } catch (nb::python_error& e) {
        if (!e.matches(PyExc_TypeError)) throw;
        PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.100s object",
                     Py_TYPE(v.ptr())->tp_name);
        throw nb::python_error();
      }
    };
    std::size_t n = 0;
    for (nb::handle x : desempaqueta()) {
      if (n == count) {
        PyErr_Format(PyExc_ValueError, "too many values to unpack (expected %zu)", count);
        throw nb::python_error();
      }
      parts.append(x);
      ++n;
    }
    if (n < count) {
      PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected %zu, got %zu)",
                   count, n);
      throw nb::python_error();
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) parts.append(qp::item(v, (Py_ssize_t)i));
  }
  nb::list texts;
#if PY_MAJOR_VERSION < 3
  if (!unicode) {
    for (std::size_t i = 0; i < count; ++i) {
      nb::handle p = parts[i];
      if (qp::is_text(p)) {
        texts.append(p);
      } else {
        PyObject* t = PyObject_Str(p.ptr());  // byte text
        if (!t) throw nb::python_error();
        texts.append(nb::steal(t));
      }
    }
    return qp::call_method(qp::text("/"), "join", {texts});
  }
#else
  (void)unicode;  // one kind of text
#endif
  for (std::size_t i = 0; i < count; ++i) texts.append(texto_de_parte(parts[i]));
  PyObject* r = PyUnicode_Join(qp::text("/").ptr(), texts.ptr());
  if (!r) throw nb::python_error();
  return nb::steal<nb::str>(r);
}

}  // namespace quirova::emisor
