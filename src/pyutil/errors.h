// Failures caught in C++ as the interpreter's own exceptions: a guard that
// catches any failure (a Python exception or a C++ one) turns it into a
// Python exception object, which is then made the exception "being
// handled" while the handler runs, exactly as inside a Python `except:`
// block.  So the host's logging with exc_info=True sees it and an error
// raised by the handler itself carries it as its __context__.
#pragma once

#include "pyutil/binding.h"

namespace quirova::py {

namespace nb = nanobind;

// Must be called from inside a C++ catch block: sets the interpreter's
// error for the caught failure.  nb::python_error restores its own
// exception; nanobind's builtin exceptions (nb::value_error, ...) become
// their Python class; a failed conversion (nb::cast_error, std::bad_cast)
// becomes TypeError; std::bad_alloc MemoryError; other C++ exceptions
// RuntimeError (SystemError when unknown).  No C++ type name reaches the
// message.
void set_caught_error() noexcept;

// e.restore(): `e`'s error becomes the one being raised.  With pybind11 on
// CPython 2, an `e` caught while an error is already set is the library's
// failure to write that error's text (pyutil/binding.h), and the error set
// stays the one raised.
inline void restore_error(nb::python_error& e) noexcept {
#if defined(QUIROVA_PYBIND11)
  nb::quirova_detail::restore_unless_set(e);
#else
  e.restore();
#endif
}

// CPython 2 enters an extension module in sys.modules as soon as it is
// made (Py_InitModule4) and leaves it there when its initialisation fails,
// so a second import would find it half made.  With the failure set, this
// takes `module` out of sys.modules (when that is where its name leads) and
// keeps the failure.  Nothing on CPython 3, whose import never enters a
// failed module; `module` may be null.
void forget_failed_module(nb::handle module) noexcept;

// Makes every failed conversion (nb::cast_error, std::bad_cast) that leaves
// a function of any module a TypeError instead of nanobind's RuntimeError
// with the C++ text "std::bad_cast".  QUIROVA_MODULE registers it for every
// module; repeated registration is harmless.
void register_cast_error_translator();

// Must be called from inside a C++ catch block: returns the caught failure
// as a Python exception instance (with its traceback) and leaves no error
// set, translated as set_caught_error does.  With `function`, one
// traceback entry (file, function, line) is added first.
nb::object caught_exception(const char* file = nullptr, const char* function = nullptr,
                            int line = 0) noexcept;

// Raises cls(*args), where `cls` is an exception class looked up at call
// time (urllib.error.URLError, ...), which the host may have replaced.  When
// it is no longer an exception class, or calling it gives no exception
// instance, the interpreter's own class `fallback` it stands for is raised
// with `message` instead: raising a replaced name never ends in the
// interpreter's SystemError.  An error raised by cls(*args) itself
// propagates.
[[noreturn]] void raise_looked_up(nb::handle cls, nb::handle args, PyObject* fallback,
                                  nb::handle message);

// Puts `e` back as the raised error with one more traceback entry naming
// the C++ function (and its source line) it passed through, and throws it
// again.  For functions written in C++, so a logged traceback says where a
// failure happened (pass __FILE__, __func__, __LINE__).
[[noreturn]] void rethrow_with_frame(nb::python_error& e, const char* file,
                                     const char* function, int line);

// While alive, `exc` is the interpreter's handled exception (what
// sys.exc_info() reports); the previous one is put back on destruction.
class HandledException {
 public:
  explicit HandledException(nb::handle exc);
  ~HandledException();
  HandledException(const HandledException&) = delete;
  HandledException& operator=(const HandledException&) = delete;

 private:
  PyObject* previous_;
};

}  // namespace quirova::py
