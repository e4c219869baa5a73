/*
 * Checks the exact bytes left by the char array copies: where text is cut, that the rest is zero,
 * and that the given size bounds the writes. Most arrays start with non-zero bytes, so a missing
 * write shows.
 */
#include "harmel/pkg/plugin/strings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace harmel::plugin {
namespace {

struct CutCase {
  const char* what;
  std::string text;
  std::size_t kept;  // bytes of text that survive in a 64-byte array
};

TEST(PutUTF8, CutsAtCharacterBoundaryAndZeroFills) {
  const std::string a62(62, 'a');
  // The four-byte character after 59 bytes ends at byte 63 and leaves just the NUL's place. With
  // only continuation bytes the cut walks from 63 down to 0, which drops the leading byte too.
  const CutCase cases[] = {
      {"63 bytes fit whole", std::string(63, 'n'), 63},
      {"64 ASCII bytes lose the last", std::string(64, 'n'), 63},
      {"two-byte character across the end", a62 + "\xC3\xA9", 62},
      {"three-byte character across the end", std::string(61, 'a') + "\xE2\x82\xAC", 61},
      {"four-byte character ending at the last byte", std::string(59, 'a') + "\xF0\x9F\x8E\xB8",
       63},
      {"four-byte character across the end", a62 + "\xF0\x9F\x8E\xB8", 62},
      {"only continuation bytes after the first", "\xE2" + std::string(70, '\x80'), 0},
      {"empty", "", 0},
      {"short", "Harmel", 6},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<char, 64> dst;
    dst.fill('\xAA');
    putUTF8(dst, c.text);
    EXPECT_EQ(std::string(dst.data(), c.kept), c.text.substr(0, c.kept));
    for (std::size_t i = c.kept; i < dst.size(); ++i) ASSERT_EQ(dst[i], '\0') << "byte " << i;
  }
}

TEST(PutUTF8, TinyArrays) {
  std::array<char, 1> one{'x'};
  putUTF8(one, "abc");
  EXPECT_EQ(one[0], '\0');

  std::array<char, 2> two{'x', 'x'};
  putUTF8(two, "\xC3\xA9");  // the character needs both bytes, the NUL one more
  EXPECT_EQ(two[0], '\0');
  EXPECT_EQ(two[1], '\0');

  putUTF8(std::span<char>(), "abc");  // nothing to write into, nothing written
}

TEST(CopyStringToChar8, SkipsNullAndUsesTheGivenSize) {
  copyStringToChar8(nullptr, 64, "ignored");

  std::array<char, 8> dst;
  dst.fill('\xAA');
  // Size 4 gives three characters and the NUL, although the array has 8 bytes.
  copyStringToChar8(dst.data(), 4, "abcdef");
  EXPECT_EQ(std::string(dst.data()), "abc");
  EXPECT_EQ(dst[4], '\xAA');  // nothing past the given size
}

}  // namespace
}  // namespace harmel::plugin
