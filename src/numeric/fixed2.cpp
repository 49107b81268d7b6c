#include "numeric/fixed2.h"

#include <cmath>
#include <cstdint>

namespace quirova::num {

std::size_t fixed2(double x, char* out) {
  const double a = std::fabs(x);
  if (!(a < 4.5e13)) return 0;  // also nan

  const double y = a * 100.0;  // never fused (-ffp-contract=off)
  double r = std::nearbyint(y);  // ties to even
  const double d = y - r;        // exact: |d| <= 0.5 and r is next to y
  if (d == 0.5 || d == -0.5) {
    const double e = std::fma(a, 100.0, -y);  // exact error of y
    if (d == 0.5 && e > 0) r += 1.0;
    if (d == -0.5 && e < 0) r -= 1.0;
  }

  std::uint64_t n = static_cast<std::uint64_t>(r);
  char digits[20];
  std::size_t k = 0;
  // The two decimals, then the integer part (at least one digit).
  digits[k++] = static_cast<char>('0' + n % 10);
  n /= 10;
  digits[k++] = static_cast<char>('0' + n % 10);
  n /= 10;
  digits[k++] = '.';
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);

  std::size_t len = 0;
  if (std::signbit(x)) out[len++] = '-';
  while (k) out[len++] = digits[--k];
  return len;
}

}  // namespace quirova::num
