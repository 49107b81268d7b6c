// libFuzzer target: the head of an HTTP reply as the peer sends it, split
// into lines as libcurl hands them over (each with its LF), read by
// add_head_line.  Any bytes are accepted; the result keeps its shape.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/http.h"

namespace qh = quirova::http;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  qh::Response r;
  size_t pos = 0;
  while (pos < head.size()) {
    size_t end = head.find('\n', pos);
    end = end == std::string_view::npos ? head.size() : end + 1;
    qh::add_head_line(r, head.substr(pos, end - pos));
    pos = end;
  }
  check(r.reason.empty() || (!blank(r.reason.front()) && !blank(r.reason.back()) &&
                             r.reason.back() != '\r' && r.reason.back() != '\n'));
  for (const qh::Field& f : r.headers) {
    check(f.first.find(':') == std::string::npos && f.first.find('\n') == std::string::npos);
    check(f.first.substr(0, 5) != "HTTP/" && (f.first.empty() || !blank(f.first.front())));
    check(f.second.empty() || (f.second.back() != '\n' && f.second.back() != '\r'));
    // lookup finds the first header of that name, in any case
    const std::string v = r.header(f.first);
    for (const qh::Field& g : r.headers) {
      if (g.first.size() != f.first.size()) continue;
      bool same = true;
      for (size_t i = 0; i < g.first.size() && same; ++i)
        same = std::tolower((unsigned char)g.first[i]) == std::tolower((unsigned char)f.first[i]);
      if (same) {
        check(v == g.second);
        break;
      }
    }
  }
  return 0;
}
