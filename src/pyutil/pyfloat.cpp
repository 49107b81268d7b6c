#include "pyutil/pyfloat.h"

#include <cerrno>
#include <exception>

#include "numeric/checked_math.h"

namespace quirova::py {

void register_float_error_translator() {
  nb::register_exception_translator([](const std::exception_ptr& p, void*) {
    try {
      std::rethrow_exception(p);
    } catch (const num::MathDomainError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const num::FloatDivisionByZero& e) {
      PyErr_SetString(PyExc_ZeroDivisionError, e.what());
    } catch (const num::FloatPowerOverflow&) {
      errno = ERANGE;
      PyErr_SetFromErrno(PyExc_OverflowError);
    }
  });
}

}  // namespace quirova::py
