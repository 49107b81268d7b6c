#include "datos/pickle_check.h"

#include <cstdint>

namespace quirova::datos {

namespace {

constexpr char kTruncated[] = "pickle data was truncated";

enum class Arg {
  none,      // no argument
  line,      // one text line (to LF)
  lines2,    // two text lines (module and name)
  put_line,  // memo index as a text line
  fixed,     // `size` bytes
  put_fixed, // memo index of `size` bytes, little-endian
  counted,   // a little-endian length of `size` bytes, then that many bytes
  signed4,   // a signed 4-byte length, then that many bytes
  frame,     // an 8-byte length of the frame that follows (more opcodes)
  unknown,
};

struct Opcode {
  Arg arg;
  int size;
};

Opcode opcode(unsigned char c) {
  switch (c) {
    case '(': case '.': case '0': case '1': case '2': case 'N': case 'a': case 'e': case 'b':
    case 'd': case '}': case 'l': case ']': case 'o': case 'R': case 's': case 'u': case 't':
    case ')': case 'Q': case 0x85: case 0x86: case 0x87: case 0x88: case 0x89: case 0x81:
    case 0x92: case 0x93: case 0x94: case 0x8f: case 0x90: case 0x91: case 0x97: case 0x98:
      return {Arg::none, 0};
    case 'I': case 'L': case 'F': case 'S': case 'V': case 'P': case 'g':
      return {Arg::line, 0};
    case 'c': case 'i':
      return {Arg::lines2, 0};
    case 'p':
      return {Arg::put_line, 0};
    case 'K': case 'h': case 0x80: case 0x82:
      return {Arg::fixed, 1};
    case 'M': case 0x83:
      return {Arg::fixed, 2};
    case 'J': case 'j': case 0x84:
      return {Arg::fixed, 4};
    case 'G':
      return {Arg::fixed, 8};
    case 'q':
      return {Arg::put_fixed, 1};
    case 'r':
      return {Arg::put_fixed, 4};
    case 0x8a: case 'U': case 0x8c: case 'C':
      return {Arg::counted, 1};
    case 'X': case 'B':
      return {Arg::counted, 4};
    case 0x8d: case 0x8e: case 0x96:
      return {Arg::counted, 8};
    case 0x8b: case 'T':
      return {Arg::signed4, 4};
    case 0x95:
      return {Arg::frame, 8};
    default:
      return {Arg::unknown, 0};
  }
}

uint64_t little_endian(std::string_view d, size_t pos, int size) {
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[pos + i]);
  return v;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A text memo index as the interpreter reads it (int() of the line:
// spaces around, a sign, digits with single underscores between them).
// False when the line is not that, or is negative: the unpickler refuses
// it then.  Values beyond 2^62 are kept at 2^62.
bool text_index(std::string_view line, uint64_t& v) {
  size_t i = 0, e = line.size();
  while (i < e && space(line[i])) ++i;
  while (e > i && space(line[e - 1])) --e;
  if (i < e && line[i] == '+') ++i;
  if (i == e) return false;
  v = 0;
  bool digit_before = false;
  for (; i < e; ++i) {
    const char c = line[i];
    if (c >= '0' && c <= '9') {
      v = v > (uint64_t{1} << 62) / 10 ? (uint64_t{1} << 62) : v * 10 + static_cast<uint64_t>(c - '0');
      digit_before = true;
    } else if (c == '_' && digit_before && i + 1 < e && line[i + 1] >= '0' && line[i + 1] <= '9') {
      digit_before = false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string pickle_out_of_proportion(std::string_view data, std::size_t count) {
  const size_t n = data.size();
  auto memo_index = [&](uint64_t idx) -> std::string {
    if (idx < n) return std::string();
    return "memo index " + std::to_string(idx) + " is out of proportion to the data (" +
           std::to_string(n) + " bytes): the data is damaged";
  };
  size_t pos = 0;
  size_t stops = 0;
  while (stops < count && pos < n) {
    const unsigned char code = static_cast<unsigned char>(data[pos]);
    const Opcode op = opcode(code);
    ++pos;
    switch (op.arg) {
      case Arg::unknown:
        return std::string();
      case Arg::none:
        if (code == '.') ++stops;
        break;
      case Arg::line:
      case Arg::lines2:
      case Arg::put_line: {
        const int lines = op.arg == Arg::lines2 ? 2 : 1;
        for (int k = 0; k < lines; ++k) {
          const size_t lf = data.find('\n', pos);
          if (lf == std::string_view::npos) return std::string();
          if (op.arg == Arg::put_line) {
            uint64_t idx = 0;
            if (!text_index(data.substr(pos, lf - pos), idx)) return std::string();
            std::string why = memo_index(idx);
            if (!why.empty()) return why;
          }
          pos = lf + 1;
        }
        break;
      }
      case Arg::fixed:
      case Arg::put_fixed:
        if (n - pos < static_cast<size_t>(op.size)) return kTruncated;
        if (op.arg == Arg::put_fixed) {
          std::string why = memo_index(little_endian(data, pos, op.size));
          if (!why.empty()) return why;
        }
        pos += static_cast<size_t>(op.size);
        break;
      case Arg::counted:
      case Arg::signed4:
      case Arg::frame: {
        if (n - pos < static_cast<size_t>(op.size)) return kTruncated;
        const uint64_t len = little_endian(data, pos, op.size);
        pos += static_cast<size_t>(op.size);
        // a negative signed length: the unpickler refuses it
        if (op.arg == Arg::signed4 && len >= (uint64_t{1} << 31)) return std::string();
        if (len > n - pos) return kTruncated;
        // a frame holds opcodes, read on; other bodies are data
        if (op.arg != Arg::frame) pos += static_cast<size_t>(len);
        break;
      }
    }
  }
  return std::string();
}

}  // namespace quirova::datos
