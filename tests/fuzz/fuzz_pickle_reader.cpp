// libFuzzer target: the pure C++ part of the pickle reader.  Detecting and
// undoing CR LF line ends (a data file written in text mode on Windows)
// gives back the original bytes exactly, whatever they are; the look for
// sizes out of proportion takes any bytes, and refuses nothing that it
// does not name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datos/pickle_check.h"
#include "datos/line_ends.h"

namespace qd = quirova::datos;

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
  const bool windows = qd::looks_text_mode_written(s);
  const std::string lf = qd::crlf_to_lf(s);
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
  check(qd::looks_text_mode_written(w) == (s.find('\n') != std::string_view::npos));
  check(qd::crlf_to_lf(w) == s);
  // The look before unpickling, on the file as it stands and as the
  // reader converts it, for one to three pickles in a row.
  for (size_t count = 0; count <= 3; ++count) {
    for (const std::string_view d : {s, std::string_view(lf)}) {
      const std::string why = qd::pickle_out_of_proportion(d, count);
      check(why.empty() || why == "pickle data was truncated" ||
            why.rfind("memo index ", 0) == 0);
      if (count == 0) check(why.empty());
    }
  }
  return 0;
}
