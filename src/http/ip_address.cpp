/*
 * Turns address text into numbers with two hand-written scanners that share no state and use only
 * the small character helpers here. Both cut the text at its first NUL, then walk it once from
 * left to right. The IPv4 one gathers the leading parts in their high bytes and adds the last part
 * at the end. The IPv6 one fills a sixteen-byte buffer, hands a dotted tail to the quad reader,
 * and spreads the bytes around "::" once the text is used up.
 */
#include "http/ip_address.h"

#include <cstring>

namespace quirova::http {

namespace {

std::string_view up_to_nul(std::string_view s) {
  const size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// isspace() of the C locale, ASCII only.
bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Four decimal bytes joined by "." taking the whole of `s`, none with a
// leading zero.
bool dotted_quad(std::string_view s, std::uint8_t* out) {
  std::uint8_t tmp[4] = {0, 0, 0, 0};
  size_t k = 0;  // the byte being read
  int octets = 0;
  bool saw_digit = false;
  for (char c : s) {
    if (ascii_digit(c)) {
      const unsigned value = tmp[k] * 10u + (unsigned)(c - '0');
      // A second digit after a zero is refused, so "0" passes and "01" does not.
      if (saw_digit && tmp[k] == 0) return false;
      if (value > 255) return false;
      tmp[k] = (std::uint8_t)value;
      if (!saw_digit) {
        if (++octets > 4) return false;
        saw_digit = true;
      }
    } else if (c == '.' && saw_digit) {
      if (octets == 4) return false;
      ++k;
      saw_digit = false;
    } else {
      return false;
    }
  }
  if (octets < 4) return false;
  std::memcpy(out, tmp, 4);
  return true;
}

}  // namespace

bool parse_ipv4_inet_aton(std::string_view text, std::uint32_t& addr) {
  const std::string_view s = up_to_nul(text);
  // Indexed by the number of dots read: the more leading parts, the fewer bits remain for the last
  // one.
  static constexpr std::uint32_t kMax[4] = {0xffffffffu, 0xffffffu, 0xffffu, 0xffu};
  std::uint32_t high = 0;  // the dotted parts, in their bytes
  int dotted = 0;
  size_t i = 0;
  for (;;) {
    if (i >= s.size() || !ascii_digit(s[i])) return false;
    // A number as strtoul(..., 0) reads it.
    unsigned base = 10;
    if (s[i] == '0') {
      base = 8;
      // The prefix counts only when a hexadecimal digit follows; a bare "0x" reads as octal 0 and
      // then fails on the "x".
      if (i + 2 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
          hex_digit_value(s[i + 2]) >= 0) {
        base = 16;
        i += 2;
      }
    }
    std::uint64_t value = 0;
    bool too_big = false;
    for (; i < s.size(); ++i) {
      const int d = hex_digit_value(s[i]);
      if (d < 0 || (unsigned)d >= base) break;
      value = value * base + (unsigned)d;
      if (value > 0xffffffffu) {
        too_big = true;
        value = 0x100000000u;  // kept out of range, and from wrapping
      }
    }
    if (too_big) return false;
    if (i < s.size() && s[i] == '.') {
      if (dotted > 2 || value > 0xff) return false;
      // "10.1.258" puts 10 at bit 24 and 1 at bit 16; the final 258 fits 16 bits, giving
      // 0x0a010102.
      high |= (std::uint32_t)value << (24 - 8 * dotted);
      ++dotted;
      ++i;
      continue;
    }
    if (i < s.size() && !ascii_space(s[i])) return false;
    if (value > kMax[dotted]) return false;
    addr = high | (std::uint32_t)value;
    return true;
  }
}

bool parse_ipv6(std::string_view text, std::array<std::uint8_t, 16>& addr) {
  const std::string_view s = up_to_nul(text);
  std::array<std::uint8_t, 16> tmp{};
  size_t tp = 0;                   // bytes written
  size_t colon = std::string_view::npos;  // where "::" stands, in bytes
  size_t i = 0;
  if (s.empty()) return false;
  if (s[0] == ':') {
    if (s.size() < 2 || s[1] != ':') return false;
    // Only the first colon is skipped, so the loop meets the second with no digits pending and
    // records "::" at byte 0.
    i = 1;
  }
  size_t token = i;  // start of the current group
  int digits = 0;
  unsigned value = 0;
  while (i < s.size()) {
    const char c = s[i++];
    const int d = hex_digit_value(c);
    if (d >= 0) {
      if (digits == 4) return false;
      value = (value << 4) | (unsigned)d;
      ++digits;
      continue;
    }
    if (c == ':') {
      token = i;
      if (digits == 0) {
        if (colon != std::string_view::npos) return false;
        colon = tp;
        continue;
      }
      // A single colon at the end is refused, while "1::" passes because its second colon takes
      // the branch above.
      if (i == s.size()) return false;
      if (tp + 2 > tmp.size()) return false;
      tmp[tp++] = (std::uint8_t)(value >> 8);
      tmp[tp++] = (std::uint8_t)value;
      digits = 0;
      value = 0;
      continue;
    }
    // The first decimal byte was already gathered as hexadecimal digits, so the quad is reread
    // from the group's start and those digits are dropped.
    if (c == '.' && tp + 4 <= tmp.size() && dotted_quad(s.substr(token), &tmp[tp])) {
      tp += 4;
      digits = 0;
      i = s.size();
      break;
    }
    return false;
  }
  if (digits > 0) {
    if (tp + 2 > tmp.size()) return false;
    tmp[tp++] = (std::uint8_t)(value >> 8);
    tmp[tp++] = (std::uint8_t)value;
  }
  if (colon != std::string_view::npos) {
    if (tp == tmp.size()) return false;  // "::" would stand for no group
    const size_t n = tp - colon;
    // For "1::2", tp is 4 and colon 2: bytes 2 and 3 move to 14 and 15, then bytes 2 to 13 are
    // zeroed. The ranges can overlap, hence memmove.
    std::memmove(&tmp[tmp.size() - n], &tmp[colon], n);
    std::memset(&tmp[colon], 0, tmp.size() - n - colon);
    tp = tmp.size();
  }
  if (tp != tmp.size()) return false;
  addr = tmp;
  return true;
}

}  // namespace quirova::http
