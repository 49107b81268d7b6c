// The conversions of std::string and std::optional of the binding library
// chosen in pyutil/binding.h, for the files that bind functions taking or
// returning them.
#pragma once

#include "pyutil/binding.h"

#if !defined(QUIROVA_PYBIND11)
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#else
#include <pybind11/stl.h>
#endif
