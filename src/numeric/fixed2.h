// Two-decimal text of a double, exactly as the interpreter's "%0.2f" gives
// it, without its general-purpose float-to-text conversion.
#pragma once

#include <cstddef>

namespace quirova::num {

// Room fixed2 needs (it writes at most a sign, 14 integer digits, the point
// and 2 decimals).
constexpr std::size_t kFixed2Max = 20;

// Writes "%0.2f" of `x` into `out` (at least kFixed2Max chars, not
// terminated) and returns its length, or returns 0 without writing when
// |x| >= 4.5e13 or x is not finite (the caller then uses the interpreter).
//
// Correctly rounded to two decimals with ties to even on the exact binary
// value, as "%0.2f" does: y = x*100 rounded, r its nearest integer.  When
// y - r is not exactly +-0.5, r is the answer, because the rounding error
// of y (at most half an ulp of y, and y < 2^52) cannot carry the exact
// product across a half.  When y lies exactly on a half, the exact error
// x*100 - y (computed with a fused multiply-add, which is exact here)
// decides the side, and a true tie keeps the even r.
std::size_t fixed2(double x, char* out);

}  // namespace quirova::num
