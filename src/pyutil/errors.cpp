#include "pyutil/errors.h"

#include <exception>
#include <new>

namespace quirova::py {

namespace {

// Takes the error indicator as a normalised exception instance that
// carries its traceback; clears the indicator.
nb::object fetch_exception() noexcept {
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  if (!type) return nb::none();
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb && value) PyException_SetTraceback(value, tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  if (!value) return nb::none();
  return nb::steal(value);
}

}  // namespace

// _PyTraceback_Add is the interpreter's private helper for traceback
// entries of C code (3.11); an interpreter upgrade must check it is there.
nb::object caught_exception(const char* file, const char* function, int line) noexcept {
  try {
    throw;
  } catch (nb::python_error& e) {
    e.restore();
  } catch (std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "unknown C++ error");
  }
  if (function) _PyTraceback_Add(function, file, line);
  return fetch_exception();
}

void rethrow_with_frame(nb::python_error& e, const char* file, const char* function, int line) {
  e.restore();
  _PyTraceback_Add(function, file, line);
  throw nb::python_error();
}

HandledException::HandledException(nb::handle exc) : previous_(PyErr_GetHandledException()) {
  PyErr_SetHandledException(exc.is_none() ? nullptr : exc.ptr());
}

HandledException::~HandledException() {
  PyErr_SetHandledException(previous_);
  Py_XDECREF(previous_);
}

}  // namespace quirova::py
