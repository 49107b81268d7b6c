// The interpreter calls of CPython 3 the code uses that CPython 2 lacks, in
// their CPython 2 form, for the build on the host's CPython 2.7 (included
// by pyutil/binding.h; nothing on CPython 3).  Only calls whose meaning is
// the same on both: what differs by nature (text kinds, exception types,
// the standard library's names) is written out where it is used, under
// `#if PY_MAJOR_VERSION < 3`.
#pragma once

#include <Python.h>

#if PY_MAJOR_VERSION < 3

inline PyObject* Py_NewRef(PyObject* o) {
  Py_INCREF(o);
  return o;
}

inline PyObject* PyObject_CallNoArgs(PyObject* fn) { return PyObject_CallObject(fn, nullptr); }

#define PyDict_GET_SIZE PyDict_Size

// CPython 2's PyDict_GetItem hides an error of the key's hash or
// comparison; the keys looked up this way are str (names), whose hash and
// comparison raise nothing, so "absent" is the only other outcome.
inline PyObject* PyDict_GetItemWithError(PyObject* d, PyObject* key) { return PyDict_GetItem(d, key); }

#endif

#if PY_MAJOR_VERSION < 3
#include <cstddef>

// json.detect_encoding(b) of CPython 3.6 and later (absent from CPython 2's
// json): the codec of a JSON text from its first bytes, a byte-order mark
// or the pattern of NUL bytes of its first two characters (RFC 8259, 8.1;
// requests' guess_json_utf reads them the same way).  Any other start is
// UTF-8.
inline const char* json_detect_encoding(const char* b, std::size_t n) {
  auto starts = [&](const char* p, std::size_t k) {
    if (n < k) return false;
    for (std::size_t i = 0; i < k; ++i)
      if (b[i] != p[i]) return false;
    return true;
  };
  if (starts("\x00\x00\xfe\xff", 4) || starts("\xff\xfe\x00\x00", 4)) return "utf-32";
  if (starts("\xfe\xff", 2) || starts("\xff\xfe", 2)) return "utf-16";
  if (starts("\xef\xbb\xbf", 3)) return "utf-8-sig";
  if (n >= 4) {
    if (!b[0]) return b[1] ? "utf-16-be" : "utf-32-be";
    if (!b[1]) return b[2] || b[3] ? "utf-16-le" : "utf-32-le";
  } else if (n == 2) {
    if (!b[0]) return "utf-16-be";
    if (!b[1]) return "utf-16-le";
  }
  return "utf-8";
}
#endif
