// QUIROVA_MODULE(name, m) { ... } defines an extension module like
// NB_MODULE, except that an exception raised while the module initialises
// reaches the importer unchanged (a missing host module stays a
// ModuleNotFoundError, a missing data file a FileNotFoundError, ...),
// instead of being wrapped in a generic ImportError.
#pragma once

#include <nanobind/nanobind.h>

#define QUIROVA_MODULE(name, variable) QUIROVA_MODULE_IMPL(name, variable)
#define QUIROVA_MODULE_IMPL(name, variable)                                    \
  static void quirova_##name##_exec_impl(nanobind::module_);                   \
  static int quirova_##name##_exec(PyObject* m) {                              \
    nanobind::detail::nb_module_exec(NB_DOMAIN_STR, m);                        \
    try {                                                                      \
      quirova_##name##_exec_impl(nanobind::borrow<nanobind::module_>(m));      \
      return 0;                                                                \
    } catch (nanobind::python_error& e) {                                      \
      e.restore();                                                             \
    } catch (const std::exception& e) {                                        \
      PyErr_SetString(PyExc_ImportError, e.what());                            \
    }                                                                          \
    return -1;                                                                 \
  }                                                                            \
  static PyModuleDef_Slot quirova_##name##_slots[] = {                         \
      {Py_mod_exec, (void*)quirova_##name##_exec}, NB_MODULE_SLOTS_2};         \
  static struct PyModuleDef quirova_##name##_module = {                        \
      PyModuleDef_HEAD_INIT, #name, nullptr, 0, nullptr,                       \
      quirova_##name##_slots, nullptr, nullptr,                                \
      nanobind::detail::nb_module_free};                                       \
  extern "C" [[maybe_unused]] NB_EXPORT PyObject* PyInit_##name(void);         \
  extern "C" PyObject* PyInit_##name(void) {                                   \
    return PyModuleDef_Init(&quirova_##name##_module);                         \
  }                                                                            \
  void quirova_##name##_exec_impl(nanobind::module_ variable)
