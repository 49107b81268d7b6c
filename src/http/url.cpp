// The parts of the HTTP layer that decide from text alone (a URL made fit
// to send, the no_proxy rule of requests), kept free of libcurl so that
// they can be tested and fuzzed on their own.
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include "http/ip_address.h"
#include "http/http.h"

namespace quirova::http {

namespace {

bool unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool hex_digit(unsigned char c) { return std::isxdigit(c) != 0; }

int hex_value(unsigned char c) {
  return std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
}

// The first character of an escape's two, as str.isalnum() sees it: ASCII
// letters and digits, and (approximately) any non-ASCII character.
bool alnum_like(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

// urllib.parse.quote(s, safe): bytes outside the unreserved set and `safe`
// become %XX (upper-case hexadecimal).
std::string quote(std::string_view s, std::string_view safe) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (unreserved(c) || (c < 0x80 && safe.find((char)c) != std::string_view::npos)) {
      out.push_back((char)c);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Escapes of unreserved characters undone; false where an escape's two
// characters look alphanumeric but are not hexadecimal.
bool unquote_unreserved(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = (unsigned char)s[i];
    if (c != '%' || s.size() - i < 3 || !alnum_like((unsigned char)s[i + 1]) ||
        !alnum_like((unsigned char)s[i + 2])) {
      out.push_back((char)c);
      continue;
    }
    const unsigned char a = (unsigned char)s[i + 1], b = (unsigned char)s[i + 2];
    if (!hex_digit(a) || !hex_digit(b)) return false;
    const unsigned char decoded = (unsigned char)(hex_value(a) * 16 + hex_value(b));
    if (unreserved(decoded)) {
      out.push_back((char)decoded);
    } else {
      out.append(s.substr(i, 3));
    }
    i += 2;
  }
  return true;
}

std::string requote(std::string_view s) {
  std::string unquoted;
  if (unquote_unreserved(s, unquoted)) return quote(unquoted, "!#$%&'()*+,/:;=?@[]~");
  return quote(s, "!#$&'()*+,/:;=?@[]~");
}

// The characters urllib3 leaves as they are in each component (RFC 3986).
constexpr std::string_view kUserinfoChars = "!$&'()*+,;=:";
constexpr std::string_view kPathChars = "!$&'()*+,;=:@/";
constexpr std::string_view kQueryChars = "!$&'()*+,;=:@/?";

bool valid_escape(std::string_view s, size_t i) {
  return i + 2 < s.size() && s[i] == '%' && hex_digit((unsigned char)s[i + 1]) &&
         hex_digit((unsigned char)s[i + 2]);
}

// urllib3's _encode_invalid_chars: escapes put in upper case; when every
// "%" starts an escape they stay, otherwise every "%" is escaped too; any
// other byte outside the unreserved set and `allowed` becomes %XX.
std::string encode_invalid(std::string_view s, std::string_view allowed) {
  static const char* hex = "0123456789ABCDEF";
  size_t escapes = 0, percents = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    ++percents;
    if (valid_escape(s, i)) ++escapes;
  }
  const bool keep_percent = escapes == percents;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = (unsigned char)s[i];
    if (c == '%' && keep_percent) {
      out.push_back('%');
      out.push_back((char)std::toupper((unsigned char)s[i + 1]));
      out.push_back((char)std::toupper((unsigned char)s[i + 2]));
      i += 2;
    } else if (c != '%' && (unreserved(c) || (c < 0x80 && allowed.find((char)c) != std::string_view::npos))) {
      out.push_back((char)c);
    } else if (c == '%' && valid_escape(s, i)) {
      // escaped as "%25", its two digits in upper case (urllib3 upper-cases
      // escapes before deciding)
      out += "%25";
      out.push_back((char)std::toupper((unsigned char)s[i + 1]));
      out.push_back((char)std::toupper((unsigned char)s[i + 2]));
      i += 2;
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// A URL's components as urllib3 splits them (URI_RE): scheme, authority
// (ending at "\\", "/", "?" or "#"; its user information before the last
// "@"), path, query, fragment.
struct Parts {
  bool has_scheme = false, has_authority = false, has_auth = false, has_query = false,
       has_fragment = false;
  std::string_view scheme, auth, host, path, query, fragment;
};

Parts split(std::string_view url) {
  Parts p;
  size_t i = 0;
  if (!url.empty() && std::isalpha((unsigned char)url[0])) {
    size_t j = 1;
    while (j < url.size() && (std::isalnum((unsigned char)url[j]) || url[j] == '+' || url[j] == '.' || url[j] == '-')) ++j;
    if (j < url.size() && url[j] == ':') {
      p.has_scheme = true;
      p.scheme = url.substr(0, j);
      i = j + 1;
    }
  }
  if (url.substr(i, 2) == "//") {
    p.has_authority = true;
    size_t end = url.find_first_of("\\/?#", i + 2);
    if (end == std::string_view::npos) end = url.size();
    const std::string_view authority = url.substr(i + 2, end - i - 2);
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      p.has_auth = at > 0;
      p.auth = authority.substr(0, at);
      p.host = authority.substr(at + 1);
    } else {
      p.host = authority;
    }
    i = end;
  }
  size_t end = url.find_first_of("?#", i);
  if (end == std::string_view::npos) end = url.size();
  p.path = url.substr(i, end - i);
  i = end;
  if (i < url.size() && url[i] == '?') {
    end = url.find('#', i);
    if (end == std::string_view::npos) end = url.size();
    p.has_query = true;
    p.query = url.substr(i + 1, end - i - 1);
    i = end;
  }
  if (i < url.size() && url[i] == '#') {
    p.has_fragment = true;
    p.fragment = url.substr(i + 1);
  }
  return p;
}

// urllib3's ZONE_ID_PAT after the "%" or "%25": unreserved characters and
// "%XX" escapes, at least one.
bool zone_id(std::string_view z) {
  static constexpr std::string_view kZona = "._!-~";
  if (z.empty()) return false;
  for (size_t i = 0; i < z.size(); ++i) {
    const unsigned char c = (unsigned char)z[i];
    if (c == '%') {
      if (!valid_escape(z, i)) return false;
      i += 2;
    } else if (!(c < 0x80 && (std::isalnum(c) || kZona.find((char)c) != std::string_view::npos))) {
      return false;
    }
  }
  return true;
}

// "[address]" or "[address%25zone]" ("%zone" too), as IPV6_ADDRZ_PAT.
bool ipv6_literal(std::string_view h) {
  if (h.size() < 2 || h.front() != '[' || h.back() != ']') return false;
  std::string_view inner = h.substr(1, h.size() - 2);
  const size_t pct = inner.find('%');
  if (pct != std::string_view::npos) {
    std::string_view zone = inner.substr(pct + 1);
    if (zone.substr(0, 2) == "25" && zone_id(zone.substr(2))) {
      // "%25zone"
    } else if (!zone_id(zone)) {
      return false;
    }
    inner = inner.substr(0, pct);
  }
  std::array<std::uint8_t, 16> addr;
  return parse_ipv6(inner, addr);
}

}  // namespace

std::string requote_url(std::string_view url) {
  while (!url.empty() && std::isspace((unsigned char)url.front())) url.remove_prefix(1);
  const Parts p = split(url);
  if (!p.has_scheme) return requote(url);
  // urllib3's parse_url (which requests prepares a URL with) mends the
  // components, then requests requotes the whole ...
  std::string head = std::string(p.scheme) + ":";
  if (p.has_authority) {
    head += "//";
    if (p.has_auth) head += encode_invalid(p.auth, kUserinfoChars) + "@";
  }
  std::string tail = p.path.empty() ? std::string("/") : encode_invalid(p.path, kPathChars);
  if (p.has_query) tail += "?" + encode_invalid(p.query, kQueryChars);
  if (p.has_fragment) tail += "#" + encode_invalid(p.fragment, kQueryChars);
  bool ascii_host = true;
  for (unsigned char c : p.host) ascii_host = ascii_host && c < 0x80;
  // ... except an international host name, left for libcurl's IDN
  // conversion.
  const std::string mended = ascii_host ? requote(head + std::string(p.host) + tail)
                                        : requote(head) + std::string(p.host) + requote(tail);
  // ... and urllib3 mends the request target once more as it sends it
  // (escapes in upper case).
  const Parts q = split(mended);
  std::string sent = mended.substr(0, (size_t)(q.path.data() - mended.data()));
  sent += encode_invalid(q.path, kPathChars);
  if (q.has_query) sent += "?" + encode_invalid(q.query, kQueryChars);
  if (q.has_fragment) sent += "#" + std::string(q.fragment);
  return sent;
}

Urllib3Url parse_url_urllib3(std::string_view url) {
  Urllib3Url u;
  if (url.empty()) {
    u.parsed = true;
    return u;
  }
  // SCHEME_RE: without "scheme:" (no "." in it here) or a leading "/", the
  // text is taken as "//" + url.
  bool scheme_first = url[0] == '/';
  if (!scheme_first && std::isalpha((unsigned char)url[0])) {
    size_t j = 1;
    while (j < url.size() && (std::isalnum((unsigned char)url[j]) || url[j] == '+' || url[j] == '-'))
      ++j;
    scheme_first = j < url.size() && url[j] == ':';
  }
  const std::string text = scheme_first ? std::string(url) : "//" + std::string(url);
  const Parts p = split(text);
  u.has_scheme = p.has_scheme;
  for (unsigned char c : p.scheme) u.scheme.push_back((char)std::tolower(c));
  // An authority is read only when it is not empty.
  std::string_view host_port = p.has_authority ? p.host : std::string_view();
  // _HOST_PORT_RE: (reg-name | IPv4 | [IPv6]) then optionally ":" and at
  // most five digits.
  std::string_view host, rest;
  if (!host_port.empty() && host_port.front() == '[') {
    const size_t close = host_port.find(']');
    if (close == std::string_view::npos || !ipv6_literal(host_port.substr(0, close + 1))) return u;
    host = host_port.substr(0, close + 1);
    rest = host_port.substr(close + 1);
  } else {
    size_t i = 0;
    while (i < host_port.size()) {
      const char c = host_port[i];
      if (c == '%') {
        if (!valid_escape(host_port, i)) break;
        i += 3;
      } else if (c == '[' || c == ']' || c == ':') {
        break;
      } else {
        ++i;
      }
    }
    host = host_port.substr(0, i);
    rest = host_port.substr(i);
  }
  if (!rest.empty()) {
    if (rest.front() != ':' || rest.size() > 6) return u;
    const std::string_view digits = rest.substr(1);
    long port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return u;
      port = port * 10 + (c - '0');
    }
    if (!digits.empty()) {
      if (port > 65535) return u;
      u.port = port;
    }
  }
  u.host = std::string(host);
  u.parsed = true;
  return u;
}

bool no_proxy_matches(std::string_view hostname, long port, std::string_view no_proxy) {
  std::string list;
  for (char c : no_proxy)
    if (c != ' ') list.push_back(c);
  const std::string host(hostname);
  std::uint32_t host_addr = 0;
  const bool ipv4 = !host.empty() && host.find('\0') == std::string::npos &&
                    parse_ipv4_inet_aton(host, host_addr);
  const std::string host_with_port = port > 0 ? host + ":" + std::to_string(port) : host;
  auto ends_with = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    const std::string entry = list.substr(pos, comma - pos);
    pos = comma + 1;
    if (entry.empty()) continue;
    if (ipv4) {
      const size_t slash = entry.find('/');
      bool cidr = slash != std::string::npos && entry.find('/', slash + 1) == std::string::npos;
      long bits = 0;
      std::uint32_t net = 0;
      if (cidr) {
        // int() of the mask (the spaces are gone already): digits after an
        // optional sign.
        const std::string mask = entry.substr(slash + 1);
        size_t k = (!mask.empty() && (mask[0] == '+' || mask[0] == '-')) ? 1 : 0;
        const bool negative = k == 1 && mask[0] == '-';
        cidr = k < mask.size();
        for (size_t j = k; cidr && j < mask.size(); ++j) {
          cidr = std::isdigit((unsigned char)mask[j]) != 0;
          if (bits <= 32) bits = bits * 10 + (mask[j] - '0');
        }
        cidr = cidr && !negative && bits >= 1 && bits <= 32 &&
               parse_ipv4_inet_aton(entry.substr(0, slash), net);
      }
      if (cidr) {
        const std::uint32_t m = bits == 32 ? 0xffffffffu : ~(0xffffffffu >> bits);
        if ((host_addr & m) == (net & m)) return true;
      } else if (host == entry) {
        return true;
      }
    } else if (ends_with(host, entry) || ends_with(host_with_port, entry)) {
      return true;
    }
  }
  return false;
}

}  // namespace quirova::http
