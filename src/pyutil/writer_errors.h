// Error handling of the certificate writer's guards: any failure inside a
// guarded step (a Python exception or a C++ one) is turned into a Python
// exception object, which is then made the exception "being handled" while
// the handler runs, exactly as inside a Python `except:` block.  So the
// host's logging with exc_info=True sees it and an error raised by the
// handler itself carries it as its __context__.
#pragma once

#include <nanobind/nanobind.h>

namespace quirova::py {

namespace nb = nanobind;

// Must be called from inside a C++ catch block: returns the caught failure
// as a Python exception instance (with its traceback) and leaves no error
// set.  nb::python_error keeps its own exception; other C++ exceptions
// become RuntimeError (SystemError when unknown).
nb::object caught_exception() noexcept;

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
