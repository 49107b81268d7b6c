// Internet addresses read from text as the C library of Linux (glibc) reads
// them, in plain C++, so that the URL rules that depend on them decide the
// same way on every system (Windows has no inet_aton, and its inet_pton
// accepts other spellings).  Pure.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quirova::http {

// An IPv4 address as inet_aton reads it (the interpreter's
// socket.inet_aton): one to four parts joined by "."; each part decimal,
// octal after a leading "0", or hexadecimal after "0x"/"0X"; every part
// but the last one byte, the last filling the bytes left ("a.b.c": c is
// 16 bits, "a.b": b is 24 bits, "a": 32 bits).  After the address the text
// must end or go on with an ASCII white space character (whatever follows
// it is ignored), and a NUL ends the text as it ends a C string.  `addr` is
// the address in host order, set only on success.
bool parse_ipv4_inet_aton(std::string_view text, std::uint32_t& addr);

// An IPv6 address as inet_pton(AF_INET6) reads it: eight groups of one to
// four hexadecimal digits joined by ":", one "::" standing for one or more
// groups of zeros, the last two groups optionally written as four decimal
// bytes joined by "." (no leading zeros); no zone, no brackets.  A NUL ends
// the text.  `addr` is the address's sixteen bytes in network order, set
// only on success.
bool parse_ipv6(std::string_view text, std::array<std::uint8_t, 16>& addr);

}  // namespace quirova::http
