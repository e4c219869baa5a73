/*
 * Checks the font store against the real embedded fonts, from the raw bytes through faces, metrics
 * and glyphs to drawn text, then the once-per-product notice and the manifest parser. Tests run in
 * one process share the faces, which are kept for good; the face-count test therefore compares
 * with a starting count. Drawing is checked by relations between masks, such as shifted, repeated
 * or overlapping text, rather than by stored pictures.
 */
#include "harmel-plugins/internal/fontstore/fontstore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <regex>
#include <thread>

#include "harmel-plugins/internal/fontstore/embedded_fonts.hpp"
#include "harmel/tests/host/stderr_capture.hpp"

namespace fontstore {
namespace {

TEST(FontStoreTest, EmbedsBothFontsWhole) {
  // Debian's build of 2.1.5; the build pins their SHA-256.
  EXPECT_EQ(LiberationSansRegular().size(), 410712u);
  EXPECT_EQ(LiberationSansBold().size(), 414456u);
  for (auto font : {LiberationSansRegular(), LiberationSansBold()}) {
    // A TrueType file: version 1.0 in its header.
    ASSERT_GE(font.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(font.begin(), font.begin() + 4),
              (std::vector<uint8_t>{0, 1, 0, 0}));
  }
}

TEST(FontStoreTest, AFontThatDoesNotParseThrows) {
  EXPECT_NO_THROW(detail::CheckFont(LiberationSansRegular()));
  EXPECT_NO_THROW(detail::CheckFont(LiberationSansBold()));
  // The two calls return separate spans over the same bytes, so their iterators form a valid
  // range. Twelve bytes hold the font header but none of the table records it announces.
  const std::vector<uint8_t> damaged(LiberationSansBold().begin(), LiberationSansBold().begin() + 12);
  EXPECT_THROW(detail::CheckFont(damaged), FontError);
  EXPECT_THROW(detail::CheckFont({}), FontError);
}

// Needs size 64 to be new to the process in both weights. Later tests ask for it too; one moved
// above this would make the first call find a ready face, and the count would stay at before.
TEST(FontStoreTest, MakesOneFacePerExactSizeAndWeight) {
  const size_t before = detail::FaceCount();
  const FaceMetrics m = Metrics(64, false);
  EXPECT_EQ(detail::FaceCount(), before + 1);
  EXPECT_EQ(Metrics(64, false).Ascent, m.Ascent);
  EXPECT_EQ(detail::FaceCount(), before + 1);
  // Both sizes round to 4096 units of 1/64 pixel, yet the face is looked up by the exact bits of
  // the double.
  Metrics(64.0000001, false);
  EXPECT_EQ(detail::FaceCount(), before + 2);
  Metrics(64, true);
  EXPECT_EQ(detail::FaceCount(), before + 3);
}

TEST(FontStoreTest, MetricsOfTheCaptionSizes) {
  struct Case {
    double size;
    bool bold;
    int ascent, descent;
  } cases[] = {{75, false, 68, 16}, {64, false, 58, 14}, {75, true, 68, 16}, {12, false, 11, 3}};
  for (const Case& c : cases) {
    const FaceMetrics m = Metrics(c.size, c.bold);
    EXPECT_EQ(m.Ascent, c.ascent) << c.size << (c.bold ? " bold" : "");
    EXPECT_EQ(m.Descent, c.descent) << c.size << (c.bold ? " bold" : "");
  }
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_THROW(Metrics(bad, false), std::invalid_argument) << bad;
  }
}

TEST(FontStoreTest, RendersGlyphsAsCoverage) {
  const Glyph h = RenderGlyph(U'H', 64, false);
  EXPECT_GT(h.Advance, 0);
  EXPECT_LT(h.Bounds.Min.Y, 0);  // above the baseline
  EXPECT_EQ(h.Bounds.Max.Y, 0);  // H sits on it
  ASSERT_EQ(h.Coverage.size(), size_t(h.Bounds.Dx()) * size_t(h.Bounds.Dy()));
  EXPECT_EQ(*std::max_element(h.Coverage.begin(), h.Coverage.end()), 255);

  const Glyph space = RenderGlyph(U' ', 64, false);
  EXPECT_GT(space.Advance, 0);
  EXPECT_TRUE(space.Coverage.empty());

  const Glyph question = RenderGlyph(U'?', 64, false);
  // The font has no glyph for this character, so advance, bounds and coverage must be those of
  // '?'.
  const Glyph ideograph = RenderGlyph(U'\u4E2D', 64, false);
  EXPECT_EQ(ideograph.Advance, question.Advance);
  EXPECT_EQ(ideograph.Bounds, question.Bounds);
  EXPECT_EQ(ideograph.Coverage, question.Coverage);

  // Bold has the same advances (the fonts are metric-compatible) but more ink.
  const Glyph bold = RenderGlyph(U'H', 64, true);
  auto ink = [](const Glyph& g) {
    return std::accumulate(g.Coverage.begin(), g.Coverage.end(), 0L);
  };
  EXPECT_EQ(bold.Advance, h.Advance);
  // Asks for more than a quarter extra, so small differences in the edge pixels would not pass for
  // bold.
  EXPECT_GT(ink(bold), ink(h) * 5 / 4);
}

TEST(FontStoreTest, DrawClipsAndKeepsTheLargerCoverage) {
  constexpr int w = 200, rows = 40, baseline = 30;
  std::vector<uint8_t> at0(w * rows), atMinus5(w * rows);
  const int advance = Draw(at0, w, rows, 0, baseline, "Wo", 24, false);
  EXPECT_EQ(advance, RenderGlyph(U'W', 24, false).Advance + RenderGlyph(U'o', 24, false).Advance);
  EXPECT_EQ(Draw(atMinus5, w, rows, -5, baseline, "Wo", 24, false), advance);
  // The same picture shifted by five columns, its first five columns cut off.
  for (int y = 0; y < rows; ++y) {
    // Column x of the shifted mask is column x + 5 of the other; the last five columns have no
    // counterpart and are left out.
    for (int x = 0; x + 5 < w; ++x) {
      ASSERT_EQ(atMinus5[size_t(y * w + x)], at0[size_t(y * w + x + 5)]) << x << "," << y;
    }
  }
  // Drawing over the same pixels keeps the larger value: twice is the same as once.
  std::vector<uint8_t> twice = at0;
  Draw(twice, w, rows, 0, baseline, "Wo", 24, false);
  EXPECT_EQ(twice, at0);
  // Two overlapping glyphs: each pixel is the larger of the two.
  const Glyph l = RenderGlyph(U'l', 24, false);
  std::vector<uint8_t> pair(w * rows), one(w * rows), other(w * rows);
  Draw(one, w, rows, 10, baseline, "l", 24, false);
  Draw(other, w, rows, 11, baseline, "l", 24, false);
  Draw(pair, w, rows, 10, baseline, "l", 24, false);
  Draw(pair, w, rows, 11, baseline, "l", 24, false);
  for (size_t i = 0; i < pair.size(); ++i) ASSERT_EQ(pair[i], std::max(one[i], other[i])) << i;
  // At a width of one, the glyphs at 10 and 11 would lie side by side and the comparison above
  // would prove nothing about overlap.
  EXPECT_GT(l.Bounds.Dx(), 1);

  // Text below, right of and above the mask writes nothing outside it.
  std::vector<uint8_t> guarded(w * rows + 16, 0xEE);
  // The mask sits between 8 bytes of 0xEE on each side, which a write just outside it would
  // change.
  std::span<uint8_t> inner(guarded.data() + 8, w * rows);
  std::fill(inner.begin(), inner.end(), 0);
  // Starts 10 columns before the right edge with the baseline 20 rows below the mask's bottom
  // edge; the next call starts off the left edge with the baseline at row 5, so the tops are cut.
  Draw(inner, w, rows, 190, 60, "WWW", 40, true);
  Draw(inner, w, rows, -100, 5, "WWW", 40, true);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(guarded[size_t(i)], 0xEE);
    EXPECT_EQ(guarded[guarded.size() - 1 - size_t(i)], 0xEE);
  }
  // A mask shorter than stride x rows is not touched.
  std::vector<uint8_t> small(w * rows - 1, 0);
  // The mask has 7999 bytes where 200 x 40 needs 8000, so Draw returns before it renders a glyph.
  EXPECT_EQ(Draw(small, w, rows, 0, baseline, "W", 24, false), 0);
  EXPECT_EQ(std::count(small.begin(), small.end(), 0), ptrdiff_t(small.size()));
}

TEST(FontStoreTest, CellRepeatsCoveragePerChannel) {
  const std::vector<uint8_t> one = Cell("Hz", 20, false, 40, 24, 2, 18, 1);
  const std::vector<uint8_t> three = Cell("Hz", 20, false, 40, 24, 2, 18, 3);
  ASSERT_EQ(one.size(), 40u * 24u);
  ASSERT_EQ(three.size(), 3u * 40u * 24u);
  for (size_t i = 0; i < one.size(); ++i) {
    ASSERT_EQ(three[i * 3], one[i]);
    ASSERT_EQ(three[i * 3 + 1], one[i]);
    ASSERT_EQ(three[i * 3 + 2], one[i]);
  }
  // Without this, blank cells would satisfy the loop above.
  EXPECT_GT(std::count_if(one.begin(), one.end(), [](uint8_t v) { return v > 0; }), 0);
  EXPECT_TRUE(Cell("Hz", 20, false, 0, 24, 2, 18, 1).empty());
  EXPECT_TRUE(Cell("Hz", 20, false, 40, 24, 2, 18, 0).empty());
}

TEST(FontStoreTest, FallbackNoticeOncePerProduct) {
  harmel::tests::host::StderrCapture capture;
  // Two threads race for the first notice of A; joining both before the calls below fixes the
  // order of the lines, A before B.
  std::thread a([] { Fallback("Product A"); });
  std::thread b([] { Fallback("Product A"); });
  a.join();
  b.join();
  Fallback("Product A");
  Fallback("Product B");
  const std::string out = capture.Take();
  const std::regex line(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} (Product [AB]): built without the harmel_fonts tag; )"
      R"(captions use the Liberation Sans fallback \(see FONTS\.md\)\n)");
  std::vector<std::string> products;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
    products.push_back((*it)[1]);
  }
  EXPECT_EQ(products, (std::vector<std::string>{"Product A", "Product B"})) << out;
  // The expression picks out matching lines wherever they stand, so the newline count shows that
  // no other line was written.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

TEST(ManifestTest, ParsesRowsAndReportsTheFirstBadLine) {
  const std::string sha(64, 'a');
  auto empty = ParseManifest("# fonts of other products\n\n   \n");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());

  // Mixes blanks and a tab, leading and trailing, and ends without a newline. A size of -1 is
  // accepted: the number's form and range are checked, not its sign.
  auto rows = ParseManifest("# comment\n  " + sha + "  410820\tstore/a.ttf  staged/a.ttf \n" +
                            sha + " -1 s t");
  ASSERT_TRUE(rows.ok()) << rows.error().Message();
  EXPECT_EQ(*rows, (std::vector<Entry>{{sha, 410820, "store/a.ttf", "staged/a.ttf"},
                                       {sha, -1, "s", "t"}}));

  struct Case {
    std::string text;
    const char* want;
  } cases[] = {
      {"# c\n\n" + sha + " 1 store", "fontstore: manifest line 3: want SHA-256, size, store path "
                                     "and staged path"},
      {"abc 1 s t", "fontstore: manifest line 1: want SHA-256, size, store path and staged path"},
      {sha + " 1 s t extra", "fontstore: manifest line 1: want SHA-256, size, store path and "
                             "staged path"},
      {sha + " 12x s t", "fontstore: manifest line 1: parsing \"12x\": invalid syntax"},
      {sha + " + s t", "fontstore: manifest line 1: parsing \"+\": invalid syntax"},
      {sha + " 9223372036854775808 s t",
       "fontstore: manifest line 1: parsing \"9223372036854775808\": value out of range"},
  };
  for (const Case& c : cases) {
    auto got = ParseManifest(c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error().Message(), c.want);
  }
  // -2^63 has no positive counterpart in int64_t, so a parser that reads the digits first and
  // negates afterwards could fail here.
  auto lowest = ParseManifest(sha + " -9223372036854775808 s t");
  ASSERT_TRUE(lowest.ok());
  EXPECT_EQ((*lowest)[0].Size, INT64_MIN);
}

}  // namespace
}  // namespace fontstore
