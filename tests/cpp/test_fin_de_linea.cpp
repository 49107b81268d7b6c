// Undoing the CR LF line ends of a file written in text mode on Windows.
#include "pyutil/fin_de_linea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qp = quirova::py;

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
  for (const Case& c : cases) EXPECT_EQ(qp::looks_text_mode_written(c.data), c.text_mode) << c.data;
}

TEST(FinDeLinea, UndoesTextModeWritesExactly) {
  for (const std::string& s : {std::string(""), std::string("a\nb\n"), std::string("\r\n\r\r\n"),
                               std::string("\n\n"), std::string("x\ry"), std::string("\0\n\r", 3)}) {
    EXPECT_EQ(qp::crlf_to_lf(text_mode_write(s)), s);
  }
  EXPECT_EQ(qp::crlf_to_lf("a\r"), "a\r");  // a CR at the end stays
}
