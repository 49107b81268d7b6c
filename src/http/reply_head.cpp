// Reading a reply's head: the part of the HTTP layer that handles what the
// peer sends, kept free of libcurl so that it can be tested and fuzzed on
// its own.
#include <cctype>
#include <cstring>

#include "http/http.h"

namespace quirova::http {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

// Without leading spaces and tabs, and without trailing spaces, tabs and
// line-end characters.
std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

std::string Response::header(const std::string& name) const {
  for (const Field& f : headers)
    if (iequals(f.first, name)) return f.second;
  return std::string();
}

void add_head_line(Response& r, std::string_view line) {
  if (line.substr(0, 5) == "HTTP/") {
    r.headers.clear();
    r.reason.clear();
    // "HTTP/1.1 404 Not Found": the reason is what follows the code.
    const size_t sp1 = line.find(' ');
    if (sp1 != std::string_view::npos) {
      const size_t sp2 = line.find(' ', sp1 + 1);
      if (sp2 != std::string_view::npos) r.reason = trim(line.substr(sp2 + 1));
    }
    return;
  }
  if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    // Obsolete folded continuation of the previous header.
    if (!r.headers.empty()) r.headers.back().second += " " + trim(line);
    return;
  }
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos)
    r.headers.emplace_back(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
}

}  // namespace quirova::http
