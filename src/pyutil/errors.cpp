#include "pyutil/errors.h"

#include <frameobject.h>  // PyFrame_New: not in Python.h since 3.11

#include <exception>
#include <new>
#include <typeinfo>

namespace quirova::py {

namespace {

// Takes the error indicator as a normalised exception instance that
// carries its traceback; clears the indicator.
nb::object fetch_exception() noexcept {
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  if (!type) return nb::none();
  PyErr_NormalizeException(&type, &value, &tb);
#if PY_MAJOR_VERSION >= 3
  if (tb && value) PyException_SetTraceback(value, tb);
#else
  // CPython 2's exceptions carry no traceback: it is kept as the instance's
  // attribute __traceback__ (CPython 3's name), so HandledException can
  // make it part of sys.exc_info() again.
  if (tb && value && PyObject_SetAttrString(value, "__traceback__", tb) != 0) PyErr_Clear();
#endif
  Py_XDECREF(type);
  Py_XDECREF(tb);
  if (!value) return nb::none();
  return nb::steal(value);
}

// The message of a failed conversion: nanobind's cast_error carries no
// information, and its what() ("std::bad_cast") is C++ text.  The helpers
// that convert host values (arguments.h, datos/files_py.h) name the value
// instead; this is what a conversion they do not cover says.
constexpr const char* kConversionFailed =
    "a value of the wrong type reached the add-on (it could not be converted to the type "
    "needed)";

#if !defined(QUIROVA_PYBIND11)
PyObject* builtin_class(nb::exception_type type) {
  switch (type) {
    case nb::exception_type::stop_iteration: return PyExc_StopIteration;
    case nb::exception_type::index_error: return PyExc_IndexError;
    case nb::exception_type::key_error: return PyExc_KeyError;
    case nb::exception_type::value_error: return PyExc_ValueError;
    case nb::exception_type::buffer_error: return PyExc_BufferError;
    case nb::exception_type::import_error: return PyExc_ImportError;
    case nb::exception_type::attribute_error: return PyExc_AttributeError;
    case nb::exception_type::runtime_error: return PyExc_RuntimeError;
    default: return PyExc_TypeError;  // type_error, next_overload
  }
}
#endif

// One traceback entry (file, function, line) for C++ code on the error
// being raised, through the public API only: an empty code object that
// names the place (its first line is `line`, which a fresh frame reports),
// a frame of it, and PyTraceBack_Here.  The error is set aside while they
// are made, since decoding the file name may run Python code; if making
// them fails, the error goes on without the entry.
void add_traceback_entry(const char* file, const char* function, int line) noexcept {
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  PyFrameObject* frame = nullptr;
  if (PyObject* globals = PyDict_New()) {
    if (PyCodeObject* code = PyCode_NewEmpty(file, function, line)) {
      frame = PyFrame_New(PyThreadState_Get(), code, globals, nullptr);
      Py_DECREF(code);
    }
    Py_DECREF(globals);
  }
  PyErr_Clear();
  PyErr_Restore(type, value, tb);
  if (frame) {
    PyTraceBack_Here(frame);
    Py_DECREF(frame);
  }
}

}  // namespace

void set_caught_error() noexcept {
  try {
    throw;
  } catch (nb::python_error& e) {
    restore_error(e);
#if defined(QUIROVA_PYBIND11)
  } catch (const nb::cast_error&) {  // pybind11's is no std::bad_cast
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, kConversionFailed);
  } catch (const nb::reference_cast_error&) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, kConversionFailed);
  } catch (const nb::builtin_exception& e) {
    e.set_error();
#else
  } catch (const nb::builtin_exception& e) {
    PyErr_SetString(builtin_class(e.type()), e.what());
#endif
  } catch (const std::bad_cast&) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, kConversionFailed);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "unknown C++ error");
  }
}

void forget_failed_module(nb::handle module) noexcept {
#if PY_MAJOR_VERSION < 3
  if (!module.ptr() || !PyModule_Check(module.ptr())) return;
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  const char* name = PyModule_GetName(module.ptr());
  PyObject* modules = PyImport_GetModuleDict();
  if (name && modules && PyDict_GetItemString(modules, name) == module.ptr())
    PyDict_DelItemString(modules, name);
  PyErr_Clear();
  PyErr_Restore(type, value, traceback);
#else
  (void)module;
#endif
}

void register_cast_error_translator() {
  nb::register_exception_translator([](const std::exception_ptr& p, void*) {
    try {
      std::rethrow_exception(p);
    } catch (const std::bad_cast&) {
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, kConversionFailed);
    }
#if defined(QUIROVA_PYBIND11)
    catch (const nb::cast_error&) {
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, kConversionFailed);
    } catch (const nb::reference_cast_error&) {
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, kConversionFailed);
    }
#endif
  });
}

nb::object caught_exception(const char* file, const char* function, int line) noexcept {
  set_caught_error();
  if (function) add_traceback_entry(file, function, line);
  return fetch_exception();
}

void raise_looked_up(nb::handle cls, nb::handle args, PyObject* fallback, nb::handle message) {
  if (PyExceptionClass_Check(cls.ptr())) {
    PyObject* exc = PyObject_Call(cls.ptr(), args.ptr(), nullptr);
    if (!exc) throw nb::python_error();
    if (PyExceptionInstance_Check(exc)) {
      PyErr_SetObject(PyExceptionInstance_Class(exc), exc);
      Py_DECREF(exc);
      throw nb::python_error();
    }
    Py_DECREF(exc);
  }
  PyErr_SetObject(fallback, message.ptr());
  throw nb::python_error();
}

void rethrow_with_frame(nb::python_error& e, const char* file, const char* function, int line) {
  restore_error(e);
  add_traceback_entry(file, function, line);
  throw nb::python_error();
}

// The handled-exception calls are 3.11's; 3.10 has the triple of
// sys.exc_info() instead, and CPython 2 that triple in the thread state.
#if PY_MAJOR_VERSION < 3
HandledException::HandledException(nb::handle exc) : previous_(nullptr) {
  PyThreadState* ts = PyThreadState_GET();
  previous_ = PyTuple_Pack(3, ts->exc_type ? ts->exc_type : Py_None,
                           ts->exc_value ? ts->exc_value : Py_None,
                           ts->exc_traceback ? ts->exc_traceback : Py_None);
  if (!previous_) PyErr_Clear();  // out of memory: the old triple is lost
  PyObject* type = exc.is_none() ? nullptr : reinterpret_cast<PyObject*>(Py_TYPE(exc.ptr()));
  PyObject *old_type = ts->exc_type, *old_value = ts->exc_value, *old_tb = ts->exc_traceback;
  Py_XINCREF(type);
  ts->exc_type = type;
  ts->exc_value = type ? exc.ptr() : nullptr;
  Py_XINCREF(ts->exc_value);
  // The traceback kept by caught_exception, as a Python 2 `except:` block
  // sees it in sys.exc_info().
  ts->exc_traceback = nullptr;
  if (type) {
    PyObject* tb = PyObject_GetAttrString(exc.ptr(), "__traceback__");
    if (tb && PyTraceBack_Check(tb))
      ts->exc_traceback = tb;
    else
      Py_XDECREF(tb);
    if (!tb) PyErr_Clear();
  }
  Py_XDECREF(old_type);
  Py_XDECREF(old_value);
  Py_XDECREF(old_tb);
}

HandledException::~HandledException() {
  PyThreadState* ts = PyThreadState_GET();
  PyObject *old_type = ts->exc_type, *old_value = ts->exc_value, *old_tb = ts->exc_traceback;
  ts->exc_type = ts->exc_value = ts->exc_traceback = nullptr;
  if (previous_) {
    for (int i = 0; i < 3; ++i) {
      PyObject* v = PyTuple_GET_ITEM(previous_, i);
      if (v == Py_None) continue;
      Py_INCREF(v);
      (i == 0 ? ts->exc_type : i == 1 ? ts->exc_value : ts->exc_traceback) = v;
    }
    Py_DECREF(previous_);
  }
  Py_XDECREF(old_type);
  Py_XDECREF(old_value);
  Py_XDECREF(old_tb);
}
#elif PY_VERSION_HEX >= 0x030B0000
HandledException::HandledException(nb::handle exc) : previous_(PyErr_GetHandledException()) {
  PyErr_SetHandledException(exc.is_none() ? nullptr : exc.ptr());
}

HandledException::~HandledException() {
  PyErr_SetHandledException(previous_);
  Py_XDECREF(previous_);
}
#else
namespace {
void set_handled(PyObject* exc) {  // borrowed; nullptr for none
  if (!exc) {
    PyErr_SetExcInfo(nullptr, nullptr, nullptr);
    return;
  }
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exc));
  Py_INCREF(type);
  Py_INCREF(exc);
  PyErr_SetExcInfo(type, exc, PyException_GetTraceback(exc));  // steals all three
}
}  // namespace

HandledException::HandledException(nb::handle exc) : previous_(nullptr) {
  PyObject *type = nullptr, *tb = nullptr;
  PyErr_GetExcInfo(&type, &previous_, &tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  if (previous_ == Py_None) Py_CLEAR(previous_);
  set_handled(exc.is_none() ? nullptr : exc.ptr());
}

HandledException::~HandledException() {
  set_handled(previous_);
  Py_XDECREF(previous_);
}
#endif

}  // namespace quirova::py
