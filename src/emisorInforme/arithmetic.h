// The interpreter's arithmetic and comparisons on host values, for the
// writer's sections: each is the Python operation of its name (ints,
// floats and host numbers behave as in Python; TypeError for operands
// the operation does not take), so nothing here is about the certificate.
// float(v) is a host call (pyutil/host.h: qp::float_of, qp::float_value).
#pragma once

#include "pyutil/binding.h"

namespace quirova::emisor {

namespace nb = nanobind;

// a + b, a - b, a * b, and a / b with true division (two ints give their
// exact quotient, not the floor; ZeroDivisionError for a zero divisor).
nb::object add(nb::handle a, nb::handle b);
nb::object subtract(nb::handle a, nb::handle b);
nb::object multiply(nb::handle a, nb::handle b);
nb::object true_divide(nb::handle a, nb::handle b);

// a < b, a > b and a != b, as truth values.
bool less_than(nb::handle a, nb::handle b);
bool greater_than(nb::handle a, nb::handle b);
bool not_equal(nb::handle a, nb::handle b);

}  // namespace quirova::emisor
