// Internet addresses read from text as glibc's inet_aton and
// inet_pton(AF_INET6) read them: a table of the spellings that differ
// between readers (the BSD short forms, octal and hexadecimal parts, text
// after a space, "::" at either end, a dotted tail), and, where the system
// has those functions, the same answers as theirs on many generated texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "http/ip_address.h"

#if !defined(_WIN32)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace qh = quirova::http;

namespace {

std::string hex16(const std::array<std::uint8_t, 16>& a) {
  std::string s;
  char b[3];
  for (std::uint8_t x : a) {
    std::snprintf(b, sizeof b, "%02x", x);
    s += b;
  }
  return s;
}

struct Ipv4 {
  std::string text;
  bool ok;
  std::uint32_t addr;  // host order
};

void PrintTo(const Ipv4& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Ipv4InetAton : public ::testing::TestWithParam<Ipv4> {};

TEST_P(Ipv4InetAton, ReadsAsTheCLibrary) {
  const Ipv4& c = GetParam();
  std::uint32_t addr = 0xdeadbeefu;
  EXPECT_EQ(qh::parse_ipv4_inet_aton(c.text, addr), c.ok) << '"' << c.text << '"';
  EXPECT_EQ(addr, c.ok ? c.addr : 0xdeadbeefu) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Ipv4InetAton,
    ::testing::Values(
        Ipv4{"127.0.0.1", true, 0x7f000001u},
        Ipv4{"255.255.255.255", true, 0xffffffffu},
        Ipv4{"0.0.0.0", true, 0},
        // short forms: the last part fills the bytes left
        Ipv4{"127.1", true, 0x7f000001u},
        Ipv4{"10.1.258", true, 0x0a010102u},
        Ipv4{"10.65535", true, 0x0a00ffffu},
        Ipv4{"10.16777215", true, 0x0affffffu},
        Ipv4{"10.16777216", false, 0},
        Ipv4{"1.2.65536", false, 0},
        Ipv4{"4294967295", true, 0xffffffffu},
        Ipv4{"4294967296", false, 0},
        Ipv4{"99999999999999999999999", false, 0},
        // octal after "0", hexadecimal after "0x"
        Ipv4{"0177.0.0.01", true, 0x7f000001u},
        Ipv4{"0x7f.0X0.0.0x1", true, 0x7f000001u},
        Ipv4{"0xFFFFFFFF", true, 0xffffffffu},
        Ipv4{"08.0.0.1", false, 0},
        Ipv4{"0x", false, 0},
        Ipv4{"0xg", false, 0},
        Ipv4{"0x.1", false, 0},
        Ipv4{"00000000000000000001", true, 1},
        // a part before a "." is one byte; four parts at most
        Ipv4{"256.0.0.1", false, 0},
        Ipv4{"1.2.3.4.5", false, 0},
        Ipv4{"1.2.3.256", false, 0},
        // what may follow
        Ipv4{"1.2.3.4 anything", true, 0x01020304u},
        Ipv4{"1.2.3.4\tx", true, 0x01020304u},
        Ipv4{"1.2.3.4\n", true, 0x01020304u},
        Ipv4{std::string("1.2.3.4\0garbage", 15), true, 0x01020304u},
        Ipv4{"1.2.3.4x", false, 0},
        Ipv4{"1.2.3.4.", false, 0},
        Ipv4{"1..2", false, 0},
        Ipv4{"1.", false, 0},
        Ipv4{".1", false, 0},
        Ipv4{" 1.2.3.4", false, 0},
        Ipv4{"+1.2.3.4", false, 0},
        Ipv4{"1.-2.3.4", false, 0},
        Ipv4{"1.2.3.4\xa0", false, 0},
        Ipv4{"", false, 0},
        Ipv4{"localhost", false, 0}));

struct Ipv6 {
  std::string text;
  bool ok;
  const char* bytes;  // hexadecimal, when read
};

void PrintTo(const Ipv6& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Ipv6InetPton : public ::testing::TestWithParam<Ipv6> {};

TEST_P(Ipv6InetPton, ReadsAsTheCLibrary) {
  const Ipv6& c = GetParam();
  std::array<std::uint8_t, 16> addr;
  addr.fill(0xee);
  EXPECT_EQ(qh::parse_ipv6(c.text, addr), c.ok) << '"' << c.text << '"';
  if (c.ok) {
    EXPECT_EQ(hex16(addr), c.bytes) << '"' << c.text << '"';
  } else {
    EXPECT_EQ(hex16(addr), std::string(32, 'e')) << "changed on failure: \"" << c.text << '"';
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Ipv6InetPton,
    ::testing::Values(
        Ipv6{"::1", true, "00000000000000000000000000000001"},
        Ipv6{"::", true, "00000000000000000000000000000000"},
        Ipv6{"1::", true, "00010000000000000000000000000000"},
        Ipv6{"fe80::1:2", true, "fe800000000000000000000000010002"},
        Ipv6{"FFFF:0:0:0:0:0:0:ABCD", true, "ffff000000000000000000000000abcd"},
        Ipv6{"1:2:3:4:5:6:7:8", true, "00010002000300040005000600070008"},
        Ipv6{"1:2:3:4:5:6::8", true, "00010002000300040005000600000008"},
        Ipv6{"::ffff:192.0.2.1", true, "00000000000000000000ffffc0000201"},
        Ipv6{"1:2:3:4:5:6:1.2.3.4", true, "00010002000300040005000601020304"},
        Ipv6{"::1.2.3.4", true, "00000000000000000000000001020304"},
        Ipv6{std::string("::1\0zz", 6), true, "00000000000000000000000000000001"},
        // "::" standing for no group, or twice; a lone ":" at either end
        Ipv6{"1:2:3:4:5:6:7::8", false, ""},
        Ipv6{"1:2:3:4:5:6:7:8::", false, ""},
        Ipv6{"::1:2:3:4:5:6:7:8", false, ""},
        Ipv6{"1::2::3", false, ""},
        Ipv6{":::", false, ""},
        Ipv6{":1::", false, ""},
        Ipv6{"1::2:", false, ""},
        Ipv6{"1:2:3:4:5:6:7", false, ""},
        Ipv6{"1:2:3:4:5:6:7:8:9", false, ""},
        Ipv6{"12345::", false, ""},
        // the dotted tail: four decimal bytes, no leading zero, last
        Ipv6{"::1.2.3.04", false, ""},
        Ipv6{"::1.2.3", false, ""},
        Ipv6{"::1.2.3.4.5", false, ""},
        Ipv6{"::1.2.3.256", false, ""},
        Ipv6{"::1.2.3.4:1", false, ""},
        Ipv6{"1:2:3:4:5:6:7:1.2.3.4", false, ""},
        Ipv6{"::a.2.3.4", false, ""},
        Ipv6{"1.2.3.4", false, ""},
        // no zone, brackets, spaces or other letters
        Ipv6{"fe80::1%eth0", false, ""},
        Ipv6{"[::1]", false, ""},
        Ipv6{"::1 ", false, ""},
        Ipv6{"::g", false, ""},
        Ipv6{"", false, ""},
        Ipv6{":", false, ""}));

#if !defined(_WIN32)
// Texts from the characters that matter to either reader, most of them
// built from numbers and separators, so that valid and nearly valid
// addresses are frequent.
std::string texto_al_azar(std::mt19937& rng) {
  static const std::string piezas[] = {"0", "1", "7", "8", "9", "00", "01", "08", "0x", "0X", "ff",
                                       "FFFF", "255", "256", "4294967295", "4294967296", "12345",
                                       "a", "g", ".", ".", ":", ":", "::", " ", "\t", "x", "%", "-"};
  const size_t n = std::uniform_int_distribution<size_t>(0, 10)(rng);
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s += piezas[std::uniform_int_distribution<size_t>(0, std::size(piezas) - 1)(rng)];
  return s;
}

TEST(DireccionIp, AgreesWithTheSystemReaders) {
  std::mt19937 rng(20240611);
  int leidas4 = 0, leidas6 = 0;
  for (int k = 0; k < 200000; ++k) {
    const std::string s = texto_al_azar(rng);
    in_addr sys4{};
    const bool ok4 = ::inet_aton(s.c_str(), &sys4) != 0;
    std::uint32_t mio4 = 0;
    ASSERT_EQ(qh::parse_ipv4_inet_aton(s, mio4), ok4) << '"' << s << '"';
    if (ok4) {
      ASSERT_EQ(mio4, ntohl(sys4.s_addr)) << '"' << s << '"';
      ++leidas4;
    }
    in6_addr sys6{};
    const bool ok6 = ::inet_pton(AF_INET6, s.c_str(), &sys6) == 1;
    std::array<std::uint8_t, 16> mio6{};
    ASSERT_EQ(qh::parse_ipv6(s, mio6), ok6) << '"' << s << '"';
    if (ok6) {
      std::array<std::uint8_t, 16> b;
      std::memcpy(b.data(), &sys6, 16);
      ASSERT_EQ(hex16(mio6), hex16(b)) << '"' << s << '"';
      ++leidas6;
    }
  }
  // Both kinds of answer were put to the test.
  EXPECT_GT(leidas4, 1000);
  EXPECT_GT(leidas6, 100);
}
#endif

}  // namespace
