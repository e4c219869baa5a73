/*
 * Tests both directions of the UTF-16 conversion against 128-unit arrays and a few tiny ones.
 * Destinations are prefilled with a marker unit, which shows where writing stopped; Kept then
 * extracts the text before the terminator for comparison. The last test chains the two functions
 * to show that valid text survives the round trip.
 */
#include "harmel/pkg/plugin/utf16.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace harmel::plugin {
namespace {

// Neither 0 nor a unit the tests expect as output, so it cannot pass for a terminator or for text.
constexpr char16_t kUntouched = 0xAAAA;

std::array<char16_t, 128> Fresh() {
  std::array<char16_t, 128> a;
  a.fill(kUntouched);
  return a;
}

// The units before the terminator; fails when there is none.
std::u16string Kept(const std::array<char16_t, 128>& a) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == 0) return std::u16string(a.data(), i);
  }
  ADD_FAILURE() << "no terminator";
  return {};
}

TEST(PutUTF16, EncodesAndReplacesInvalidBytes) {
  // "a\xFF" and "b" are separate literals because a hex escape would take the b as another digit.
  const struct {
    const char* name;
    std::string text;
    std::u16string want;
  } cases[] = {
      {"ascii", "Speed", u"Speed"},
      {"empty", "", u""},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
      {"stray byte", "a\xFF" "b", u"a\uFFFDb"},
      {"cut sequence", "\xE2\x82", u"\uFFFD\uFFFD"},
      {"cut sequence before ascii", "\xE2\x82Z", u"\uFFFD\uFFFDZ"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"replacement itself", "\xEF\xBF\xBD", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    auto dst = Fresh();
    putUTF16(dst, c.text);
    EXPECT_EQ(Kept(dst), c.want) << c.name;
    // The terminator sits at want.size(), so the next unit must still hold the marker. The texts
    // here are short enough for that index to stay inside the array.
    EXPECT_EQ(dst[c.want.size() + 1], kUntouched) << c.name << ": units after the terminator stay";
  }
}

TEST(PutUTF16, CutsAt127UnitsWithoutSplittingAPair) {
  const std::string smile = "\xF0\x9F\x98\x80";
  const std::u16string pair = u"\U0001F600";
  // 125 letters and a pair make 127 units and fill the room exactly; 126 letters and a pair would
  // need 128, so the pair goes and unit 126 becomes the terminator.
  const struct {
    const char* name;
    std::string text;
    std::u16string want;
  } cases[] = {
      {"127 units fit", std::string(127, 'a'), std::u16string(127, u'a')},
      {"128 units are cut to 127", std::string(128, 'a'), std::u16string(127, u'a')},
      {"pair ending at unit 127 fits", std::string(125, 'a') + smile, std::u16string(125, u'a') + pair},
      {"pair across the cut is dropped", std::string(126, 'a') + smile, std::u16string(126, u'a')},
      {"pair before the cut is kept", std::string(125, 'a') + smile + "b", std::u16string(125, u'a') + pair},
      {"nothing after a dropped pair", std::string(126, 'a') + smile + "b", std::u16string(126, u'a')},
  };
  for (const auto& c : cases) {
    auto dst = Fresh();
    putUTF16(dst, c.text);
    EXPECT_EQ(Kept(dst), c.want) << c.name;
  }
}

TEST(PutUTF16, TinyAndMissingDestinations) {
  char16_t one[1] = {kUntouched};
  putUTF16(one, "abc");
  EXPECT_EQ(one[0], 0);
  char16_t two[2] = {kUntouched, kUntouched};
  putUTF16(two, "\xF0\x9F\x98\x80");
  EXPECT_EQ(two[0], 0) << "a pair needs two units before the terminator";
  EXPECT_EQ(two[1], kUntouched);
  // Three units are the smallest array that holds a pair: two for the pair, one for the
  // terminator.
  char16_t three[3] = {kUntouched, kUntouched, kUntouched};
  putUTF16(three, "\xF0\x9F\x98\x80");
  EXPECT_EQ(std::u16string(three, 3), std::u16string(u"\U0001F600\0", 3));
  // This span has a size of 128, so only the check of its data pointer stops the write.
  putUTF16(std::span<char16_t>(static_cast<char16_t*>(nullptr), 128), "abc");  // must not crash
  putUTF16(std::span<char16_t>(), "abc");
}

TEST(TakeUTF16, DecodesUpToTheTerminator) {
  // The length 8 is given because construction from the bare literal would end at its 0 and lose
  // "junk".
  const struct {
    const char* name;
    std::u16string units;
    std::string want;
  } cases[] = {
      {"stops at 0", std::u16string(u"Mix\0junk", 8), "Mix"},
      {"pair", u"\U0001F600!", "\xF0\x9F\x98\x80!"},
      {"bmp", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      {"lone high at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"high then not low", u"\xD83Dx", "\xEF\xBF\xBDx"},
      {"lone low", u"\xDE00x", "\xEF\xBF\xBDx"},
      {"empty", u"", ""},
  };
  for (const auto& c : cases) {
    auto src = Fresh();
    std::copy(c.units.begin(), c.units.end(), src.begin());
    // Without this 0 the marker units left by Fresh would be decoded as text.
    src[c.units.size()] = 0;
    EXPECT_EQ(takeUTF16(src), c.want) << c.name;
  }
}

TEST(TakeUTF16, WithoutTerminatorReadsAllUnitsAndNullIsEmpty) {
  std::array<char16_t, 128> src;
  src.fill(u'z');
  EXPECT_EQ(takeUTF16(src), std::string(128, 'z'));
  // The high unit at index 127 has no successor to pair with, so it is replaced and src[128] is
  // not read.
  src[127] = 0xD83D;  // a pair cut by the array's end
  EXPECT_EQ(takeUTF16(src), std::string(127, 'z') + "\xEF\xBF\xBD");
  EXPECT_EQ(takeUTF16(std::span<const char16_t>(static_cast<const char16_t*>(nullptr), 128)), "");
}

TEST(UTF16, RoundTrip) {
  const std::string text = "Tarvin \xC3\xA9 \xF0\x9F\x98\x80 Hz";
  auto dst = Fresh();
  putUTF16(dst, text);
  EXPECT_EQ(takeUTF16(dst), text);
}

}  // namespace
}  // namespace harmel::plugin
