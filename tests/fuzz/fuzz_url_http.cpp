// libFuzzer target: the text-only decisions of the HTTP layer.  The first
// line of the input is a no_proxy value, the second a host, the rest a URL
// (as settings and the environment give them).  Any bytes are accepted;
// a requoted URL holds only printable ASCII after its authority, and a URL
// read as urllib3 reads it has a port within 0..65535 and a host taken
// from the URL's own text.  The host line is also read as an internet
// address, with the answers of the C library's inet_aton and inet_pton.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "http/ip_address.h"
#include "http/http.h"

namespace qh = quirova::http;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string_view line(std::string_view& rest) {
  const size_t nl = rest.find('\n');
  const std::string_view l = rest.substr(0, nl);
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view no_proxy = line(rest);
  const std::string_view host = line(rest);
  (void)qh::no_proxy_matches(host, (long)(size % 70000), no_proxy);

  const std::string h(host);
  in_addr sys4{};
  const bool ok4 = ::inet_aton(h.c_str(), &sys4) != 0;
  std::uint32_t addr4 = 0;
  check(qh::parse_ipv4_inet_aton(h, addr4) == ok4 && (!ok4 || addr4 == ntohl(sys4.s_addr)));
  in6_addr sys6{};
  const bool ok6 = ::inet_pton(AF_INET6, h.c_str(), &sys6) == 1;
  std::array<std::uint8_t, 16> addr6{};
  check(qh::parse_ipv6(h, addr6) == ok6 && (!ok6 || std::memcmp(addr6.data(), &sys6, 16) == 0));

  const std::string sent = qh::requote_url(rest);
  const size_t sep = sent.find("://");
  size_t from = 0;
  if (sep != std::string::npos) {
    from = sent.find_first_of("/?#", sep + 3);
    if (from == std::string::npos) from = sent.size();
  }
  for (size_t i = from; i < sent.size(); ++i) {
    const unsigned char c = (unsigned char)sent[i];
    check(c > 0x20 && c < 0x7f);
  }
  const qh::Urllib3Url parts = qh::parse_url_urllib3(rest);
  if (parts.parsed) {
    check(parts.port >= -1 && parts.port <= 65535);
    check(rest.find(parts.host) != std::string_view::npos);
  }
  return 0;
}
