// libFuzzer target: the pickle reader's detection and undoing of CR LF
// line ends (a data file written in text mode on Windows).  Undoing a
// text-mode write gives back the original bytes exactly, whatever they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pyutil/fin_de_linea.h"

namespace qp = quirova::py;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string text_mode_write(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view s(reinterpret_cast<const char*>(data), size);
  // What the reader does with the file as it stands.
  const bool windows = qp::looks_text_mode_written(s);
  const std::string lf = qp::crlf_to_lf(s);
  size_t pairs = 0, feeds = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    feeds += s[i] == '\n';
    pairs += s[i] == '\n' && i > 0 && s[i - 1] == '\r';
  }
  check(windows == (feeds > 0 && pairs == feeds));
  check(lf.size() == s.size() - pairs);  // only the CR of each pair goes
  if (pairs == 0) check(lf == s);
  // The same bytes written in text mode are recognised and read back.
  const std::string w = text_mode_write(s);
  check(qp::looks_text_mode_written(w) == (s.find('\n') != std::string_view::npos));
  check(qp::crlf_to_lf(w) == s);
  return 0;
}
