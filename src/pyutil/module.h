// QUIROVA_MODULE(name, m) { ... } defines an extension module like
// NB_MODULE, with two differences:
//  - an exception raised while the module initialises reaches the importer
//    unchanged (a missing host module stays a ModuleNotFoundError, a missing
//    data file a FileNotFoundError, ...), instead of being wrapped in a
//    generic ImportError;
//  - the numeric core's float errors are translated into the interpreter's
//    own exceptions (pyfloat.h), and a failed conversion (nb::cast_error)
//    into TypeError instead of C++ text (errors.h), for every module, so no
//    module can forget it; a failure while the module initialises is
//    translated the same way.
//
// With nanobind this mirrors its own NB_MODULE and uses its internals
// (nb_module_init, module_new, init_singletons, nb_backend_init): a nanobind
// version bump must compare it with the new NB_MODULE_IMPL2 in nb_defs.h.
// With pybind11 (pyutil/binding.h) it mirrors PYBIND11_MODULE (single-phase
// initialisation, PyInit_<name> or, on CPython 2, init<name>), without the
// ImportError that PYBIND11_MODULE wraps every failure in.  On CPython 2 a
// module whose initialisation fails is taken out of sys.modules again
// (forget_failed_module), as CPython 3's import does.
#pragma once

#include "pyutil/binding.h"

#include "pyutil/errors.h"
#include "pyutil/pyfloat.h"

#define QUIROVA_MODULE(name, variable) QUIROVA_MODULE_IMPL(name, variable)
#if !defined(QUIROVA_PYBIND11)
#define QUIROVA_MODULE_IMPL(name, variable)                                    \
  static void quirova_##name##_exec_impl(nanobind::module_);                   \
  static int quirova_##name##_exec(PyObject* m) {                              \
    nanobind::detail::internals = NB_CALL(nb_module_init)(NB_DOMAIN_STR, m);   \
    if (!nanobind::detail::internals) return -1;                               \
    try {                                                                      \
      quirova::py::register_float_error_translator();                          \
      quirova::py::register_cast_error_translator();                           \
      quirova_##name##_exec_impl(nanobind::borrow<nanobind::module_>(m));      \
      return 0;                                                                \
    } catch (...) {                                                            \
      quirova::py::set_caught_error();                                         \
    }                                                                          \
    return -1;                                                                 \
  }                                                                            \
  static PyObject* quirova_##name##_def = nullptr;                             \
  extern "C" [[maybe_unused]] NB_EXPORT PyObject* PyInit_##name(void);         \
  extern "C" PyObject* PyInit_##name(void) {                                   \
    nanobind::detail::init_singletons();                                       \
    if (!nanobind::detail::nb_backend_init(#name)) return nullptr;             \
    if (!quirova_##name##_def)                                                 \
      quirova_##name##_def = NB_CALL(module_new)(                              \
          #name, nullptr, (void*)quirova_##name##_exec, NB_ABI_MINOR_TAG);     \
    return quirova_##name##_def;                                               \
  }                                                                            \
  void quirova_##name##_exec_impl(nanobind::module_ variable)
#else
#define QUIROVA_MODULE_IMPL(name, variable)                                    \
  static ::pybind11::module_::module_def quirova_##name##_def;                 \
  static void quirova_##name##_exec_impl(nanobind::module_);                   \
  PYBIND11_PLUGIN_IMPL(name) {                                                 \
    PYBIND11_CHECK_PYTHON_VERSION                                              \
    ::pybind11::object quirova_modulo;                                         \
    try {                                                                      \
      PYBIND11_ENSURE_INTERNALS_READY                                          \
      ::pybind11::module_ m = ::pybind11::module_::create_extension_module(    \
          #name, nullptr, &quirova_##name##_def);                              \
      quirova_modulo = m;                                                      \
      quirova::py::register_float_error_translator();                          \
      quirova::py::register_cast_error_translator();                           \
      quirova_##name##_exec_impl(nanobind::module_(m));                        \
      return m.ptr();                                                          \
    } catch (...) {                                                            \
      quirova::py::set_caught_error();                                         \
    }                                                                          \
    quirova::py::forget_failed_module(quirova_modulo);                         \
    return nullptr;                                                            \
  }                                                                            \
  void quirova_##name##_exec_impl(nanobind::module_ variable)
#endif
