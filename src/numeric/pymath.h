// Small numeric helpers shared by the calculation modules.
#pragma once

namespace quirova::num {

// Rounds to the nearest integer, halves away from zero (the certificate's
// "whole percent" rule).
double round_half_away(double x);

}  // namespace quirova::num
