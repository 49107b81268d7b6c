#include "pyutil/pyvalue.h"

#include <cstring>

namespace quirova::py {

nb::object import(const char* dotted) { return nb::module_::import_(dotted); }

nb::object builtin_or(const char* name, nb::handle fallback) {
  nb::object builtins = nb::module_::import_("builtins");
  if (nb::hasattr(builtins, name)) return builtins.attr(name);
  return nb::borrow(fallback);
}

double to_double(nb::handle v) {
  PyObject* f = PyNumber_Float(v.ptr());
  if (!f) throw nb::python_error();
  double d = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return d;
}

nb::str format_fixed2(nb::handle v) {
  nb::str fmt("%0.2f");
  PyObject* r = PyUnicode_Format(fmt.ptr(), v.ptr());
  if (!r) throw nb::python_error();
  nb::str text = nb::steal<nb::str>(r);
  // A finite value gives only a sign, digits and the point; "nan", "inf"
  // and "-inf" are the only other results.
  const char* s = text.c_str();
  if (std::strspn(s, "-0123456789.") != std::strlen(s)) {
    PyErr_Format(PyExc_ValueError, "cannot write %s with two decimals: not a finite number", s);
    throw nb::python_error();
  }
  return text;
}

nb::object global_name(nb::handle globals, nb::handle name) {
  PyObject* v = PyDict_GetItemWithError(globals.ptr(), name.ptr());
  if (v) return nb::borrow(v);
  if (PyErr_Occurred()) throw nb::python_error();
  nb::object builtins = nb::module_::import_("builtins");
  PyObject* b = PyObject_GetAttr(builtins.ptr(), name.ptr());
  if (b) return nb::steal(b);
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw nb::python_error();
  PyErr_Clear();
  PyErr_Format(PyExc_NameError, "name '%U' is not defined", name.ptr());
  throw nb::python_error();
}

nb::object global_name(nb::handle globals, const char* name) {
  return global_name(globals, nb::str(name));
}

nb::object path_join(std::initializer_list<nb::handle> parts) {
  nb::object join = nb::module_::import_("os.path").attr("join");
  nb::tuple args = nb::steal<nb::tuple>(PyTuple_New((Py_ssize_t)parts.size()));
  Py_ssize_t i = 0;
  for (nb::handle h : parts) PyTuple_SET_ITEM(args.ptr(), i++, nb::borrow(h).release().ptr());
  return join(*args);
}

namespace {

// True when the data looks like a text-mode write on Windows: it has line
// feeds and every one of them follows a carriage return.
bool looks_text_mode_written(const char* data, size_t n) {
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    if (data[i] == '\n') {
      if (i == 0 || data[i - 1] != '\r') return false;
      any = true;
    }
  }
  return any;
}

nb::bytes crlf_to_lf(const char* data, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') continue;
    out.push_back(data[i]);
  }
  return nb::bytes(out.data(), out.size());
}

nb::tuple unpickle_n(nb::handle raw, size_t count) {
  nb::object io = nb::module_::import_("io");
  nb::object pickle = nb::module_::import_("pickle");
  nb::object stream = io.attr("BytesIO")(raw);
  nb::object load = pickle.attr("load");
  nb::tuple out = nb::steal<nb::tuple>(PyTuple_New((Py_ssize_t)count));
  for (size_t i = 0; i < count; ++i) {
    nb::object v = load(stream, nb::arg("encoding") = "latin1");
    PyTuple_SET_ITEM(out.ptr(), (Py_ssize_t)i, v.release().ptr());
  }
  return out;
}

}  // namespace

nb::tuple load_pickles(nb::handle path, size_t count) {
  nb::object io = nb::module_::import_("io");
  nb::object raw;
  {
    nb::object f = io.attr("open")(path, "rb");
    try {
      raw = f.attr("read")();
    } catch (...) {
      f.attr("close")();
      throw;
    }
    f.attr("close")();
  }
  char* data = nullptr;
  Py_ssize_t n = 0;
  if (PyBytes_AsStringAndSize(raw.ptr(), &data, &n) != 0) throw nb::python_error();

  const bool binary_protocol = n > 0 && static_cast<unsigned char>(data[0]) == 0x80;
  if (!looks_text_mode_written(data, (size_t)n)) return unpickle_n(raw, count);

  // Candidates in order of likelihood; the first that loads wins, and the
  // error of the first candidate is the one reported when none does.
  nb::object converted = crlf_to_lf(data, (size_t)n);
  nb::object first = binary_protocol ? raw : converted;
  nb::object second = binary_protocol ? converted : raw;
  try {
    return unpickle_n(first, count);
  } catch (nb::python_error& e) {
    try {
      return unpickle_n(second, count);
    } catch (nb::python_error&) {
      e.restore();
      throw nb::python_error();
    }
  }
}

}  // namespace quirova::py
