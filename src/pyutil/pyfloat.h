// The numeric core's float errors (numeric/checked_math.h) raised as the
// interpreter's own exceptions.
#pragma once

#include "pyutil/binding.h"

namespace quirova::py {

namespace nb = nanobind;

// Makes MathDomainError raise ValueError("math domain error"),
// FloatDivisionByZero raise ZeroDivisionError("float division by zero") and
// FloatPowerOverflow raise OverflowError(34, 'Numerical result out of
// range'), exactly as the interpreter's float arithmetic does.
// QUIROVA_MODULE (module.h) registers it for every module.
void register_float_error_translator();

}  // namespace quirova::py
