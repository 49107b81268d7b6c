#include "pyutil/pyvalue.h"

#include <cstring>

namespace quirova::py {

nb::object import(const char* dotted) { return nb::module_::import_(dotted); }

nb::object builtin_or(const char* name, nb::handle fallback) {
  nb::object builtins = nb::module_::import_("builtins");
  if (nb::hasattr(builtins, name)) return builtins.attr(name);
  return nb::borrow(fallback);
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
