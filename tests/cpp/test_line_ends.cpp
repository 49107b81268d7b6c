// Undoing the CR LF line ends of a file written in text mode on Windows.
#include "datos/pickle_check.h"
#include "datos/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qd = quirova::datos;

namespace {

std::string text_mode_write(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace

TEST(FinDeLinea, RecognisesTextModeWrites) {
  struct Case { std::string data; bool text_mode; };
  const std::vector<Case> cases = {
      {"(lp0\r\nI1\r\na.", true},
      {"(lp0\nI1\na.", false},
      {"(lp0\r\nI1\na.", false},    // one bare LF: not a text-mode write
      {"\n", false},                // LF at the very start
      {"no line ends", false},
      {"", false},
      {"\r\r\n", true},
      {"\r", false},
  };
  for (const Case& c : cases) EXPECT_EQ(qd::looks_text_mode_written(c.data), c.text_mode) << c.data;
}

TEST(FinDeLinea, UndoesTextModeWritesExactly) {
  for (const std::string& s : {std::string(""), std::string("a\nb\n"), std::string("\r\n\r\r\n"),
                               std::string("\n\n"), std::string("x\ry"), std::string("\0\n\r", 3)}) {
    EXPECT_EQ(qd::crlf_to_lf(text_mode_write(s)), s);
  }
  EXPECT_EQ(qd::crlf_to_lf("a\r"), "a\r");  // a CR at the end stays
}

// Bytes of a literal, NULs included.
template <size_t N>
std::string b(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// The look at a pickle before the interpreter reads it.
TEST(ExamenPickle, RefusesOnlyWhatIsOutOfProportion) {
  struct Case {
    std::string name, data;
    size_t count;
    std::string why;  // "" when the data goes on to the unpickler
  };
  const std::string trunc = "pickle data was truncated";
  const std::vector<Case> cases = {
      {"protocol 0 list", "(lp0\nI1\naS'x'\np1\na.", 1, ""},
      {"protocol 0, CRLF", "(lp0\r\nI1\r\na.", 1, ""},
      {"protocol 2", b("\x80\x02]q\x00(K\x01X\x01\x00\x00\x00" "aq\x01" "e."), 1, ""},
      {"two pickles", "I1\n.I2\n.", 2, ""},
      {"text memo index too large", "(lp543976553\n.", 1, "memo index 543976553"},
      {"text memo index, spaces and underscores", "(lp 5_000_000 \n.", 1, "memo index 5000000"},
      {"LONG_BINPUT too large", b("]r\x69\x6c\x6c\x20."), 1, "memo index 543976553"},
      {"BINPUT beyond a tiny pickle", b("]q\xc8."), 1, "memo index 200"},
      {"BINUNICODE longer than the data", b("X\xff\xff\xff\x7f" "abc."), 1, trunc},
      {"BYTEARRAY8 of exabytes", b("\x80\x05\x96\x00\x00\x00\x00\x00\x00\x00\x40" "ab"), 1, trunc},
      {"FRAME longer than the data", b("\x80\x04\x95\x00\x00\x00\x01\x00\x00\x00\x00N."), 1, trunc},
      {"cut in a fixed argument", b("J\x01\x02"), 1, trunc},
      // the unpickler's own refusals: the look stops there
      {"negative BINSTRING", b("T\xff\xff\xff\xff" "r\xff\xff\xff\x7f"), 1, ""},
      {"unknown opcode", b("\xff" "r\xff\xff\xff\x7f"), 1, ""},
      {"memo index that is not a number", "(lpx\n(lp999999999\n.", 1, ""},
      {"line without its end", "(lp999999999", 1, ""},
      {"after the pickles asked for", "I1\n.(lp999999999\n.", 1, ""},
      {"empty", "", 1, ""},
  };
  for (const Case& c : cases) {
    const std::string why = qd::pickle_out_of_proportion(c.data, c.count);
    if (c.why.empty())
      EXPECT_EQ(why, "") << c.name;
    else
      EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.name << ": " << why;
  }
}
