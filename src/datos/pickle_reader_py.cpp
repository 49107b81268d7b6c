#include "datos/pickle_reader_py.h"

#include <cstring>

#include "pyutil/binding_stl.h"

#include "datos/files_py.h"
#include "datos/pickle_check.h"
#include "datos/line_ends.h"
#include "pyutil/classes.h"
#include "pyutil/errors.h"
#include "pyutil/host.h"

namespace quirova::datos {

namespace qp = quirova::py;

namespace {

// Error handler for single-byte code pages: a byte the codec leaves
// undefined decodes as the code point of the same number, and such a code
// point encodes back to its byte, so decoding and encoding again gives the
// original bytes.
constexpr const char* kByteFallback = "quirova.byte-fallback";

#if PY_MAJOR_VERSION >= 3
// (CPython 2 keeps its byte strings as they are: no codec takes part.)
void register_byte_fallback() {
  nb::object codecs = qp::import_module("codecs");
  try {
    qp::call_method(codecs, "lookup_error", {nb::str(kByteFallback)});
    return;
  } catch (nb::python_error& e) {
    if (!e.matches(PyExc_LookupError)) throw;
  }
  // As the interpreter's own handlers: a codec error is read through its
  // accessors (which check its fields), another exception is raised as it
  // is (strict), anything else is a TypeError.
  nb::object handler = nb::cpp_function(
      [](nb::handle exc) -> nb::tuple {
        PyObject* e = exc.ptr();
        Py_ssize_t start = 0, end = 0;
        if (PyObject_TypeCheck(e, reinterpret_cast<PyTypeObject*>(PyExc_UnicodeDecodeError))) {
          nb::object data = nb::steal(PyUnicodeDecodeError_GetObject(e));
          if (!data.ptr() || PyUnicodeDecodeError_GetStart(e, &start) < 0 ||
              PyUnicodeDecodeError_GetEnd(e, &end) < 0)
            throw nb::python_error();
          // No bytes to stand for (the interpreter would clamp the start to
          // -1 and read before the data): the error is not ours to handle.
          if (PyBytes_GET_SIZE(data.ptr()) == 0) {
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(e)), e);
            throw nb::python_error();
          }
          const Py_ssize_t n = end > start ? end - start : 0;
          nb::object text = nb::steal(PyUnicode_DecodeLatin1(PyBytes_AS_STRING(data.ptr()) + start, n, nullptr));
          if (!text.ptr()) throw nb::python_error();
          return nb::make_tuple(text, end);
        }
        if (PyObject_TypeCheck(e, reinterpret_cast<PyTypeObject*>(PyExc_UnicodeEncodeError))) {
          nb::object text = nb::steal(PyUnicodeEncodeError_GetObject(e));
          if (!text.ptr() || PyUnicodeEncodeError_GetStart(e, &start) < 0 ||
              PyUnicodeEncodeError_GetEnd(e, &end) < 0)
            throw nb::python_error();
          nb::object piece = nb::steal(PySequence_GetSlice(text.ptr(), start, end > start ? end : start));
          if (!piece.ptr()) throw nb::python_error();
          // Only code points below 256 have a byte of the same number.
          PyObject* bytes = PyUnicode_AsLatin1String(piece.ptr());
          if (bytes) return nb::make_tuple(nb::steal(bytes), end);
          PyErr_Clear();
        }
        if (PyExceptionInstance_Check(e)) {
          PyErr_SetObject(PyExceptionInstance_Class(e), e);
          throw nb::python_error();
        }
        PyErr_Format(PyExc_TypeError, "don't know how to handle %.200s in error callback",
                     Py_TYPE(e)->tp_name);
        throw nb::python_error();
      },
      nb::name("byte_fallback"), nb::arg("exc"),
      nb::sig("def byte_fallback(exc: UnicodeError) -> tuple"),
      "Codec error handler of the single-byte code pages: the undefined bytes\n"
      "of a decoding error become the code points of the same numbers, and\n"
      "code points below 256 that an encoding cannot write become the bytes of\n"
      "the same numbers; returns (replacement, position to resume at).\n\n"
      "Arguments:\n"
      "  exc  the codec's UnicodeDecodeError or UnicodeEncodeError.\n"
      "Returns: tuple (text or bytes, int).\n"
      "Raises: exc itself for any other exception or code point; TypeError for a\n"
      "value that is no exception.\n"
      "Reference: Python's codecs.register_error.");
  qp::call_method(codecs, "register_error", {nb::str(kByteFallback), handler});
}
#endif

// The unpickler's own error: pickle.UnpicklingError on CPython 3 (the C
// unpickler's); on CPython 2 the C unpickler (cPickle) has its own class,
// which is the one its loads raise.
nb::object unpickling_error() {
  return qp::attr(qp::import_module(PY_MAJOR_VERSION >= 3 ? "pickle" : "cPickle"), "UnpicklingError");
}

// Raises the unpickler's error with `message`; should the host have
// replaced that name by something that is no exception class, an Exception
// (the class the unpickler's error derives from, through PickleError).
[[noreturn]] void raise_unpickling_error(nb::handle message) {
  qp::raise_looked_up(unpickling_error(), nb::make_tuple(message), PyExc_Exception, message);
}

[[noreturn]] void refuse(nb::handle module, nb::handle name) {
#if PY_MAJOR_VERSION >= 3
  nb::str text = nb::str(
      "the data names {}.{}, which is not plain data (dict, list, tuple, set, text, bytes, "
      "numbers, booleans, None, dates and times, Decimal); it is not loaded")
                     .format(module, name);
#else
  // Byte text, as the names in the data are, with bytes beyond ASCII
  // escaped (\xf3): the message must stay readable as text whatever the
  // file holds.
  auto escaped = [](nb::handle s) -> nb::object {
    if (!PyString_Check(s.ptr())) return nb::borrow(s);
    PyObject* r = PyObject_CallMethod(s.ptr(), const_cast<char*>("encode"), const_cast<char*>("s"),
                                      "string_escape");
    if (!r) throw nb::python_error();
    return nb::steal(r);
  };
  nb::object names = nb::make_tuple(escaped(module), escaped(name));
  nb::object text = nb::steal(PyString_Format(
      qp::text("the data names %s.%s, which is not plain data (dict, list, tuple, set, text, "
               "numbers, booleans, None, dates and times, Decimal); it is not loaded")
          .ptr(),
      names.ptr()));
  if (!text.ptr()) throw nb::python_error();
#endif
  raise_unpickling_error(text);
}

bool is(nb::handle s, const char* text) {
#if PY_MAJOR_VERSION < 3
  // Names in the data are byte text on CPython 2.
  if (PyString_Check(s.ptr()))
    return static_cast<std::size_t>(PyString_GET_SIZE(s.ptr())) == std::strlen(text) &&
           std::strcmp(PyString_AS_STRING(s.ptr()), text) == 0;
  return PyUnicode_Check(s.ptr()) && qp::equal(s, nb::str(text));
#else
  return PyUnicode_Check(s.ptr()) && PyUnicode_CompareWithASCIIString(s.ptr(), text) == 0;
#endif
}

#if PY_MAJOR_VERSION >= 3
// A date, time or datetime constructor that first turns a state given as
// text (a Python 2 byte string decoded with `encoding`) back into the
// original bytes.
nb::object state_restoring(nb::object cls, const std::string& encoding) {
  return nb::cpp_function([cls, encoding](nb::args args, nb::kwargs kwargs) -> nb::object {
    if (nb::len(args) >= 1 && PyUnicode_Check(args[0].ptr())) {
      nb::list fixed;
      fixed.append(
          qp::call_method(args[0], "encode", {nb::str(encoding.c_str()), nb::str(kByteFallback)}));
      for (size_t i = 1; i < nb::len(args); ++i) fixed.append(args[i]);
      nb::object restored = nb::steal(PySequence_Tuple(fixed.ptr()));
      if (!restored.ptr()) throw nb::python_error();
      return qp::call_args(cls, restored, kwargs);
    }
    return qp::call_args(cls, args, kwargs);
  });
}
#endif

// find_class of the reading unpickler.
nb::object find_global(nb::handle self, nb::handle module, nb::handle name, const std::string& encoding,
                       bool plain_only) {
#if PY_MAJOR_VERSION >= 3
  if (is(module, "datetime") && (is(name, "date") || is(name, "time") || is(name, "datetime")))
    return state_restoring(qp::attr(qp::import_module("datetime"), name), encoding);
  nb::object base = qp::attr(qp::import_module("pickle"), "Unpickler");
  if (!plain_only) return qp::call_method(base, "find_class", {self, module, name});
#else
  // CPython 2 reads its own byte strings as they are: a date's state needs
  // no restoring, and the encoding plays no part.  Only the plain reading
  // has a find_global.
  (void)self;
  (void)encoding;
  (void)plain_only;
  if (is(module, "datetime") && (is(name, "date") || is(name, "time") || is(name, "datetime")))
    return qp::attr(qp::import_module("datetime"), name);
#endif
  const bool builtins = is(module, "builtins") || is(module, "__builtin__");
  if (builtins && (is(name, "set") || is(name, "frozenset") || is(name, "complex")))
    return qp::attr(qp::import_module(PY_MAJOR_VERSION >= 3 ? "builtins" : "__builtin__"), name);
  // (CPython 2's datetime has no timezone: a file naming it is refused.)
  if (is(module, "datetime") && (is(name, "timedelta") || (PY_MAJOR_VERSION >= 3 && is(name, "timezone"))))
    return qp::attr(qp::import_module("datetime"), name);
  if (is(module, "decimal") && is(name, "Decimal")) return qp::attr(qp::import_module("decimal"), name);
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
      return qp::call_method(args[0], "encode", {qp::text("latin1")});
    });
  }
  refuse(module, name);
}

nb::tuple unpickle_n(nb::handle raw, size_t count, const PickleReading& how) {
  {
    // Sizes and memo indices the data cannot hold are refused before the
    // unpickler reserves memory for them.
    const std::string why = pickle_out_of_proportion(qp::bytes_of(raw), count);
    if (!why.empty()) {
#if PY_MAJOR_VERSION >= 3
      raise_unpickling_error(nb::str(why.c_str()));
#else
      raise_unpickling_error(nb::bytes(why.data(), why.size()));  // CPython 2's byte text
#endif
    }
  }
#if PY_MAJOR_VERSION < 3
  // CPython 2 reads the files of its own pickle (protocols 0 to 2) with its
  // C unpickler, byte strings as byte strings; the plain reading gives it a
  // find_global that accepts plain data only.
  nb::object cpickle = qp::import_module("cPickle");
  nb::object stream = qp::call_method(qp::import_module("cStringIO"), "StringIO", {raw});
  nb::object reader = qp::call_method(cpickle, "Unpickler", {stream});
  if (how.plain_data_only) {
    const std::string encoding = how.encoding;
    qp::set_attr(reader, "find_global",
                 nb::cpp_function(
                     [encoding](nb::handle module, nb::handle name) {
                       return find_global(nb::handle(), module, name, encoding, true);
                     },
                     nb::name("find_global")));
  }
  nb::tuple out = nb::steal<nb::tuple>(PyTuple_New((Py_ssize_t)count));
  for (size_t i = 0; i < count; ++i) {
    nb::object v = qp::call_method(reader, "load");
    PyTuple_SET_ITEM(out.ptr(), (Py_ssize_t)i, v.release().ptr());
  }
  return out;
#else
  nb::object io = qp::import_module("io");
  nb::object pickle = qp::import_module("pickle");
  // A buffered stream lets the unpickler take whole chunks (peek) instead
  // of calling readline for every line of a text-protocol pickle.
  nb::object bytes_io = qp::call_method(io, "BytesIO", {raw});
  nb::object stream = qp::call_method(io, "BufferedReader", {bytes_io});
  nb::tuple out = nb::steal<nb::tuple>(PyTuple_New((Py_ssize_t)count));
  const std::string encoding = how.encoding;
  if (encoding == "latin1" && !how.plain_data_only) {
    // The interpreter's own reading: Latin-1 keeps every byte.
    nb::object load = qp::attr(pickle, "load");
    for (size_t i = 0; i < count; ++i) {
      nb::object v = qp::call(load, {stream}, {{"encoding", qp::text("latin1")}});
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
      qp::make_class("DataUnpickler", nb::make_tuple(pickle.attr("Unpickler")), body, "quirova");
  nb::object reader =
      qp::call(reader_class, {stream},
               {{"encoding", nb::str(encoding.c_str())}, {"errors", nb::str(kByteFallback)}});
  for (size_t i = 0; i < count; ++i) {
    nb::object v = qp::call_method(reader, "load");
    PyTuple_SET_ITEM(out.ptr(), (Py_ssize_t)i, v.release().ptr());
  }
  return out;
#endif
}

}  // namespace

nb::tuple load_pickles(nb::handle path, size_t count, const PickleReading& how) {
  nb::object raw = read_file(path, "the data file");
  const std::string_view content = qp::bytes_of(raw);
  const bool binary_protocol = !content.empty() && static_cast<unsigned char>(content[0]) == 0x80;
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
    // The first candidate's error is the one set, when pybind11 on CPython 2
    // could not write its text (pyutil/errors.h): kept aside meanwhile.
    PyObject *tipo = nullptr, *valor = nullptr, *traza = nullptr;
    PyErr_Fetch(&tipo, &valor, &traza);
    nb::object t = nb::steal(tipo), v = nb::steal(valor), tb = nb::steal(traza);
    try {
      return unpickle_n(second, count, how);
    } catch (nb::python_error&) {
      PyErr_Clear();
      if (t.ptr())
        PyErr_Restore(t.release().ptr(), v.release().ptr(), tb.release().ptr());
      else
        e.restore();
      throw nb::python_error();
    }
  }
}

}  // namespace quirova::datos
