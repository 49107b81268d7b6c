// Value handling of the certificate writer: host values are read, compared
// and converted through the interpreter's own protocols (==, in, float(),
// "%0.2f" %, str()), so numeric text, ints, floats and host objects behave
// exactly as they would in Python code.  Every function raises
// nb::python_error on a Python failure; none modifies its arguments.
#pragma once

#include <nanobind/nanobind.h>

#include <initializer_list>
#include <utility>

namespace quirova::py {

namespace nb = nanobind;

// Sets a Python exception of type `type` with `message` and throws it as
// nb::python_error.
[[noreturn]] void raise(PyObject* type, const char* message);

// a == b, as a truth value.
bool py_equal(nb::handle a, nb::handle b);

// item in container (the container's __contains__ or iteration).
bool py_contains(nb::handle container, nb::handle item);

// container[index] for an integer index (the object's own __getitem__).
nb::object item(nb::handle container, Py_ssize_t index);

// obj.name, read now.
nb::object attr(nb::handle obj, const char* name);

// "%0.2f" % float(v): numeric text is parsed first.
nb::str float_fixed2(nb::handle v);

// a / b with true division (two ints give their exact quotient, not the
// floor).  ZeroDivisionError for a zero divisor.
nb::object true_divide(nb::handle a, nb::handle b);

// The whole percent of a number: rounded to an integer with halves away
// from zero (12.5 -> 13, -0.5 -> -1) and returned as a Python int.  Only
// real numbers are accepted (TypeError for text); infinities raise
// OverflowError and NaN ValueError.
nb::object whole_percent(nb::handle v);

// Text of one part of a date or similar value: text unchanged, byte text
// decoded with the host's code page (cp1252), anything else str(v).
nb::str text_part(nb::handle v);

// The parts of `v` joined by "/" with text_part; `v` must hold exactly
// `count` items when `exact`, at least `count` items otherwise (read by
// position).  Unpacking errors are the interpreter's ValueError/TypeError;
// a text (str or bytes) is refused with TypeError, as its characters are
// not a date's parts.
nb::str join_date(nb::handle v, size_t count, bool exact);

}  // namespace quirova::py
