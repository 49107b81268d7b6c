/*
 * Recognises data whose line feeds all follow a carriage return, and removes those carriage
 * returns.
 */
#include "datos/line_ends.h"

namespace quirova::datos {

bool looks_text_mode_written(std::string_view data) {
  bool any = false;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\n') {
      if (i == 0 || data[i - 1] != '\r') return false;
      any = true;
    }
  }
  return any;
}

std::string crlf_to_lf(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    // Only the CR right before LF goes: CR CR LF becomes CR LF.
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
    out.push_back(data[i]);
  }
  return out;
}

}  // namespace quirova::datos
