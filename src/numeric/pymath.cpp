#include "numeric/pymath.h"

#include <cmath>

namespace quirova::num {

double round_half_away(double x) { return std::round(x); }

}  // namespace quirova::num
