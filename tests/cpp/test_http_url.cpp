// The text-only decisions of the HTTP layer: a URL made fit to send and
// the no_proxy rule, both as the requests library takes them.  Expected
// values were produced by requests 2.28 with urllib3 1.26 on the same
// inputs: the prepared URL with its target as urllib3 sends it
// (PreparedRequest.url, urllib3.util.url._encode_target), and the no_proxy
// step of requests.utils.should_bypass_proxies.
#include <gtest/gtest.h>

#include <string>

#include "http/http.h"

namespace qh = quirova::http;

namespace {

struct Requote {
  const char* url;
  const char* sent;
};

class RequoteUrl : public ::testing::TestWithParam<Requote> {};

TEST_P(RequoteUrl, AsRequestsSendsIt) {
  EXPECT_EQ(qh::requote_url(GetParam().url), GetParam().sent) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RequoteUrl,
    ::testing::Values(
        Requote{"http://h/a b", "http://h/a%20b"},
        Requote{"http://h/ca\xc3" "\xb1" "a?x=\xc3" "\xb1" "&y=1 2", "http://h/ca%C3%B1a?x=%C3%B1&y=1%202"},
        Requote{"http://h/%7Euser/%2F%41", "http://h/~user/%2FA"},
        Requote{"http://h/100%", "http://h/100%25"},
        Requote{"http://h/%zz%20", "http://h/%25zz%2520"},
        Requote{"http://h/%%41", "http://h/%25%2541"},
        Requote{"http://h/a%", "http://h/a%25"},
        Requote{"  http://h/x", "http://h/x"},
        Requote{"http://h/%e1", "http://h/%E1"},
        Requote{"https://h:8443/gestion/creaci\xc3" "\xb3" "n actuaci\xc3" "\xb3" "n/#frag ment", "https://h:8443/gestion/creaci%C3%B3n%20actuaci%C3%B3n/#frag%20ment"},
        Requote{"http://h/\"<>{}|\\^`", "http://h/%22%3C%3E%7B%7D%7C%5C%5E%60"},
        Requote{"https://us er:p%40ss@h/o/token/", "https://us%20er:p%40ss@h/o/token/"},
        Requote{"http://h/[a]?q=[1]&r=/?x", "http://h/%5Ba%5D?q=%5B1%5D&r=/?x"},
        Requote{"http://h/a%2a%7e?b=%7e%zz", "http://h/a%2A~?b=%257E%25zz"},
        Requote{"http://h", "http://h/"},
        Requote{"http://h?q=1 2", "http://h/?q=1%202"},
        // an international host name is left for libcurl's IDN conversion
        Requote{"https://espa\xc3\xb1" "a.example/a b", "https://espa\xc3\xb1" "a.example/a%20b"}));

struct NoProxy {
  const char* no_proxy;
  const char* host;
  long port;
  bool direct;
};

class NoProxyMatches : public ::testing::TestWithParam<NoProxy> {};

TEST_P(NoProxyMatches, AsRequestsDecides) {
  const NoProxy& c = GetParam();
  EXPECT_EQ(qh::no_proxy_matches(c.host, c.port, c.no_proxy), c.direct)
      << "no_proxy=" << c.no_proxy << " host=" << c.host << ":" << c.port;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, NoProxyMatches,
    ::testing::Values(
        // an IPv4 host: the same text, or a CIDR block holding it
        NoProxy{"127.0.0.1", "127.0.0.1", 5, true},
        NoProxy{"127.0.0.1:8080", "127.0.0.1", 8080, false},
        NoProxy{"127.0.0.0/8", "127.0.0.1", 1, true},
        NoProxy{"10.0.0.0/8", "127.0.0.1", 1, false},
        NoProxy{"10.0.0.0/33", "10.0.0.1", 0, false},
        NoProxy{"10.0.0.0/0", "10.0.0.1", 0, false},
        NoProxy{"0.0.0.0/1", "127.255.0.1", 0, true},
        NoProxy{"127.0.0.1/32", "127.0.0.1", 0, true},
        NoProxy{"127.1", "127.0.0.1", 0, false},
        // a name: the host, or host:port, ends with the entry
        NoProxy{".example.org", "a.example.org", 0, true},
        NoProxy{"example.org", "badexample.org", 0, true},
        NoProxy{"example.org", "example.org.evil", 0, false},
        NoProxy{"localhost:8080", "localhost", 8080, true},
        NoProxy{"localhost:8080", "localhost", 9090, false},
        NoProxy{" a.org , ,b.org", "x.b.org", 0, true},
        NoProxy{"", "x.b.org", 0, false},
        NoProxy{",,", "x.b.org", 0, false}));

// A URL split as urllib3 1.26's parse_url splits it (requests reads every
// http URL so before sending): expected values are parse_url's, the host as
// written (parse_url lower-cases it and writes a zone's "%25" as "%").
struct Partes {
  const char* url;
  bool parsed, has_scheme;
  const char* scheme;
  const char* host;
  long port;
};

class ParseUrlUrllib3 : public ::testing::TestWithParam<Partes> {};

TEST_P(ParseUrlUrllib3, AsUrllib3SplitsIt) {
  const Partes& c = GetParam();
  const qh::Urllib3Url u = qh::parse_url_urllib3(c.url);
  EXPECT_EQ(u.parsed, c.parsed) << c.url;
  if (!c.parsed) return;
  EXPECT_EQ(u.has_scheme, c.has_scheme) << c.url;
  EXPECT_EQ(u.scheme, c.scheme) << c.url;
  EXPECT_EQ(u.host, c.host) << c.url;
  EXPECT_EQ(u.port, c.port) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ParseUrlUrllib3,
    ::testing::Values(
        // no host: what libcurl would read as one is a path here
        Partes{"http:///o/token/", true, true, "http", "", -1},
        Partes{"http:o/token/", true, true, "http", "", -1},
        Partes{"http://:8080/x", true, true, "http", "", 8080},
        Partes{"http://u@/x", true, true, "http", "", -1},
        // ports: up to five digits (leading zeros count), at most 65535
        Partes{"http://h:abc/x", false, false, "", "", -1},
        Partes{"http://h:/x", true, true, "http", "h", -1},
        Partes{"http://h:0080/x", true, true, "http", "h", 80},
        Partes{"http://h:080800/x", false, false, "", "", -1},
        Partes{"http://h:65535", true, true, "http", "h", 65535},
        Partes{"http://h:65536", false, false, "", "", -1},
        Partes{"http://h:+80", false, false, "", "", -1},
        Partes{"http://h:1:2/", false, false, "", "", -1},
        Partes{"http://u:p@h:81/x", true, true, "http", "h", 81},
        Partes{"HTTPS://Host.Example/x", true, true, "https", "Host.Example", -1},
        // bracketed hosts: IPv6 addresses only, with an optional zone
        Partes{"http://[::1]:8443/", true, true, "http", "[::1]", 8443},
        Partes{"http://[::1", false, false, "", "", -1},
        Partes{"http://[127.0.0.1]/", false, false, "", "", -1},
        Partes{"http://[fe80::1%25eth0]/", true, true, "http", "[fe80::1%25eth0]", -1},
        Partes{"http://[fe80::1%eth0]/", true, true, "http", "[fe80::1%eth0]", -1},
        Partes{"http://[::1]x/", false, false, "", "", -1},
        // registered names: "%" only as an escape
        Partes{"http://a%zz/", false, false, "", "", -1},
        Partes{"http://a%41b/", true, true, "http", "a%41b", -1},
        Partes{"http://a b/", true, true, "http", "a b", -1},
        Partes{"http://h\\x", true, true, "http", "h", -1},
        // without "scheme:" the text starts with an authority
        Partes{"o/token/", true, false, "", "o", -1},
        Partes{"/o/token/", true, false, "", "", -1},
        Partes{"", true, false, "", "", -1},
        Partes{"h.x:abc", false, false, "", "", -1},
        Partes{"host:80/x", true, true, "host", "", -1},
        Partes{"mailto:x@y", true, true, "mailto", "", -1}));

}  // namespace
