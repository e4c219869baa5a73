/*
 * Pins the exact output of the formatter and of Quote, as strings compared byte for byte. Calls go
 * through Sprintf, so the conversion of arguments to FormatArg is exercised too.
 */
#include "support/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace support {
namespace {

TEST(Format, ShortestFloats) {
  // 123456 and 1e6, like 1e-4 and 1e-5, sit on either side of the switch to exponent form; 5e-324
  // is the smallest positive double.
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {0, "0"},          {-0.0, "-0"},       {1, "1"},          {0.1, "0.1"},
      {100, "100"},      {123456, "123456"}, {1e6, "1e+06"},    {1234567, "1.234567e+06"},
      {1e-4, "0.0001"},  {1e-5, "1e-05"},    {1.5e-7, "1.5e-07"}, {20000, "20000"},
      {1e21, "1e+21"},   {5e-324, "5e-324"}, {0.30000000000000004, "0.30000000000000004"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::nan(""), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sprintf("%v", c.v), c.want) << c.want;
  // A float formats at its own precision.
  EXPECT_EQ(Sprintf("%v", 0.1f), "0.1");
  EXPECT_EQ(Sprintf("%g", 1e9), "1e+09");
}

TEST(Format, Verbs) {
  EXPECT_EQ(Sprintf("%d|%5d|%-4d|%03d", -12, 7, 3, 5), "-12|    7|3   |005");
  EXPECT_EQ(Sprintf("0x%08X %x", 0x80004002u, 255), "0x80004002 ff");
  // 1.005 is stored slightly below its decimal value and rounds down; 2.5 and 3.5 are exact ties
  // and go to the even neighbour.
  EXPECT_EQ(Sprintf("%.2f %.0f %.0f", 1.005, 2.5, 3.5), "1.00 2 4");
  EXPECT_EQ(Sprintf("%s=%v %t", "a", "b", true), "a=b true");
  EXPECT_EQ(Sprintf("100%%"), "100%");
  EXPECT_EQ(Sprintf("%v", New("boom")), "boom");
  EXPECT_EQ(Sprintf("%d %d", 1), "1 %!d(MISSING)");
}

TEST(Format, Quote) {
  EXPECT_EQ(Quote("Speed"), "\"Speed\"");
  EXPECT_EQ(Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(Quote("\n\t\x01"), "\"\\n\\t\\x01\"");
  EXPECT_EQ(Quote("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
  EXPECT_EQ(Quote("\xff"), "\"\\xff\"");
  // Valid UTF-8 for a control character, so it is escaped as a rune, unlike the stray byte above.
  EXPECT_EQ(Quote("\xc2\x85"), "\"\\u0085\"");
  EXPECT_EQ(Sprintf("%q", std::string("x y")), "\"x y\"");
}

}  // namespace
}  // namespace support
