#include "pyutil/pyvalue.h"

#include <cstring>

#include <nanobind/stl/string.h>

#include "pyutil/clase.h"
#include "pyutil/examen_pickle.h"
#include "pyutil/fin_de_linea.h"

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

// Error handler for single-byte code pages: a byte the codec leaves
// undefined decodes as the code point of the same number, and such a code
// point encodes back to its byte, so decoding and encoding again gives the
// original bytes.
constexpr const char* kByteFallback = "quirova.byte-fallback";

void register_byte_fallback() {
  nb::object codecs = nb::module_::import_("codecs");
  try {
    codecs.attr("lookup_error")(kByteFallback);
    return;
  } catch (nb::python_error& e) {
    if (!e.matches(PyExc_LookupError)) throw;
  }
  nb::object handler = nb::cpp_function([](nb::handle exc) -> nb::tuple {
    const Py_ssize_t start = nb::cast<Py_ssize_t>(exc.attr("start"));
    const Py_ssize_t end = nb::cast<Py_ssize_t>(exc.attr("end"));
    nb::object piece = nb::steal(PySequence_GetSlice(exc.attr("object").ptr(), start, end));
    if (!piece.ptr()) throw nb::python_error();
    if (PyObject_IsInstance(exc.ptr(), PyExc_UnicodeDecodeError) == 1)
      return nb::make_tuple(piece.attr("decode")("latin1"), end);
    if (PyObject_IsInstance(exc.ptr(), PyExc_UnicodeEncodeError) == 1) {
      // Only code points below 256 have a byte of the same number.
      try {
        return nb::make_tuple(piece.attr("encode")("latin1"), end);
      } catch (nb::python_error&) {
      }
    }
    PyErr_SetObject((PyObject*)Py_TYPE(exc.ptr()), exc.ptr());
    throw nb::python_error();
  });
  codecs.attr("register_error")(kByteFallback, handler);
}

[[noreturn]] void refuse(nb::handle module, nb::handle name) {
  nb::object err = nb::module_::import_("pickle").attr("UnpicklingError");
  nb::str text = nb::str(
      "the data names {}.{}, which is not plain data (dict, list, tuple, set, text, bytes, "
      "numbers, booleans, None, dates and times, Decimal); it is not loaded")
                     .format(module, name);
  PyErr_SetObject(err.ptr(), text.ptr());
  throw nb::python_error();
}

bool is(nb::handle s, const char* text) {
  return PyUnicode_Check(s.ptr()) && PyUnicode_CompareWithASCIIString(s.ptr(), text) == 0;
}

// A date, time or datetime constructor that first turns a state given as
// text (a Python 2 byte string decoded with `encoding`) back into the
// original bytes.
nb::object state_restoring(nb::object cls, const std::string& encoding) {
  return nb::cpp_function([cls, encoding](nb::args args, nb::kwargs kwargs) -> nb::object {
    if (nb::len(args) >= 1 && PyUnicode_Check(args[0].ptr())) {
      nb::list fixed;
      fixed.append(args[0].attr("encode")(encoding.c_str(), kByteFallback));
      for (size_t i = 1; i < nb::len(args); ++i) fixed.append(args[i]);
      return cls(*nb::steal<nb::tuple>(PySequence_Tuple(fixed.ptr())), **kwargs);
    }
    return cls(*args, **kwargs);
  });
}

// find_class of the reading unpickler.
nb::object find_global(nb::handle self, nb::handle module, nb::handle name, const std::string& encoding,
                       bool plain_only) {
  if (is(module, "datetime") && (is(name, "date") || is(name, "time") || is(name, "datetime")))
    return state_restoring(nb::module_::import_("datetime").attr(name), encoding);
  nb::object base = nb::module_::import_("pickle").attr("Unpickler");
  if (!plain_only) return base.attr("find_class")(self, module, name);
  const bool builtins = is(module, "builtins") || is(module, "__builtin__");
  if (builtins && (is(name, "set") || is(name, "frozenset") || is(name, "complex")))
    return nb::module_::import_("builtins").attr(name);
  if (is(module, "datetime") && (is(name, "timedelta") || is(name, "timezone")))
    return nb::module_::import_("datetime").attr(name);
  if (is(module, "decimal") && is(name, "Decimal")) return nb::module_::import_("decimal").attr(name);
  if (builtins && is(name, "bytes")) {
    // Protocols 0-2 write b"" as bytes().
    nb::object mod = nb::borrow(module), nm = nb::borrow(name);
    return nb::cpp_function([mod, nm](nb::args args) -> nb::object {
      if (nb::len(args) != 0) refuse(mod, nm);
      return nb::bytes("", 0);
    });
  }
  if (is(module, "_codecs") && is(name, "encode")) {
    // Protocols 0-2 write other bytes as _codecs.encode(text, "latin1").
    nb::object mod = nb::borrow(module), nm = nb::borrow(name);
    return nb::cpp_function([mod, nm](nb::args args) -> nb::object {
      if (nb::len(args) != 2 || !PyUnicode_Check(args[0].ptr()) || !is(args[1], "latin1")) refuse(mod, nm);
      return args[0].attr("encode")("latin1");
    });
  }
  refuse(module, name);
}

nb::tuple unpickle_n(nb::handle raw, size_t count, const PickleReading& how) {
  nb::object io = nb::module_::import_("io");
  nb::object pickle = nb::module_::import_("pickle");
  {
    // Sizes and memo indices the data cannot hold are refused before the
    // unpickler reserves memory for them.
    char* data = nullptr;
    Py_ssize_t n = 0;
    if (PyBytes_AsStringAndSize(raw.ptr(), &data, &n) != 0) throw nb::python_error();
    const std::string why = pickle_out_of_proportion(std::string_view(data, (size_t)n), count);
    if (!why.empty()) {
      PyErr_SetString(pickle.attr("UnpicklingError").ptr(), why.c_str());
      throw nb::python_error();
    }
  }
  // A buffered stream lets the unpickler take whole chunks (peek) instead
  // of calling readline for every line of a text-protocol pickle.
  nb::object stream = io.attr("BufferedReader")(io.attr("BytesIO")(raw));
  nb::tuple out = nb::steal<nb::tuple>(PyTuple_New((Py_ssize_t)count));
  const std::string encoding = how.encoding;
  if (encoding == "latin1" && !how.plain_data_only) {
    // The interpreter's own reading: Latin-1 keeps every byte.
    nb::object load = pickle.attr("load");
    for (size_t i = 0; i < count; ++i) {
      nb::object v = load(stream, nb::arg("encoding") = "latin1");
      PyTuple_SET_ITEM(out.ptr(), (Py_ssize_t)i, v.release().ptr());
    }
    return out;
  }
  register_byte_fallback();
  const bool plain_only = how.plain_data_only;
  nb::dict body;
  body["find_class"] = nb::cpp_function(
      [encoding, plain_only](nb::handle self, nb::handle module, nb::handle name) {
        return find_global(self, module, name, encoding, plain_only);
      },
      nb::is_method(), nb::name("find_class"));
  nb::object reader_class =
      make_class("DataUnpickler", nb::make_tuple(pickle.attr("Unpickler")), body, "quirova");
  nb::object reader = reader_class(stream, nb::arg("encoding") = encoding.c_str(),
                                   nb::arg("errors") = kByteFallback);
  for (size_t i = 0; i < count; ++i) {
    nb::object v = reader.attr("load")();
    PyTuple_SET_ITEM(out.ptr(), (Py_ssize_t)i, v.release().ptr());
  }
  return out;
}

}  // namespace

nb::tuple load_pickles(nb::handle path, size_t count, const PickleReading& how) {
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
  const std::string_view content(data, (size_t)n);
  if (!looks_text_mode_written(content)) return unpickle_n(raw, count, how);

  // Candidates in order of likelihood; the first that loads wins, and the
  // error of the first candidate is the one reported when none does.
  const std::string lf = crlf_to_lf(content);
  nb::object converted = nb::bytes(lf.data(), lf.size());
  nb::object first = binary_protocol ? raw : converted;
  nb::object second = binary_protocol ? converted : raw;
  try {
    return unpickle_n(first, count, how);
  } catch (nb::python_error& e) {
    try {
      return unpickle_n(second, count, how);
    } catch (nb::python_error&) {
      e.restore();
      throw nb::python_error();
    }
  }
}

}  // namespace quirova::py
