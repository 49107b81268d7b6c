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
