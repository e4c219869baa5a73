// The editor's assets: the embedded dial strip and its decoding, and the caption sets.

#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_assets.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harmel-plugins/internal/fontstore/fontstore.hpp"

namespace tarvinchorus {
namespace {

constexpr int stripWidth = dialSize * dialFrames;

// The strip's stored RGBA bytes, read by libpng's simplified reader (not the editor's decoder).
std::vector<uint8_t> rawStrip() {
  std::span<const uint8_t> png = detail::chorusKnobPNG();
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&img, png.data(), png.size()));
  EXPECT_EQ(img.width, unsigned(stripWidth));
  EXPECT_EQ(img.height, unsigned(dialSize));
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
  EXPECT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
  return px;
}

uint32_t at(const DialFrame& f, int x, int y) { return f[size_t(y * dialSize + x)]; }
bool light(uint32_t w) { return (w >> 16 & 0xFF) > 150 && (w >> 8 & 0xFF) > 150 && (w & 0xFF) > 150; }
bool dark(uint32_t w) {
  return w != 0 && (w >> 16 & 0xFF) < 100 && (w >> 8 & 0xFF) < 100 && (w & 0xFF) < 100;
}

TEST(DialStrip, DecodesOnceToSixtyFiveFrames) {
  const DialStrip& strip = chorusDialStrip();
  EXPECT_EQ(strip.size(), size_t(dialFrames));
  EXPECT_EQ(&chorusDialStrip(), &strip);
}

TEST(DialStrip, TheRingFillsClockwiseFromItsLowerLeftEnd) {
  const DialStrip& strip = chorusDialStrip();
  // Points on the ring's middle circle, by the angle the circular drag measures (0 at the
  // lower-left end, clockwise through the top to 270 at the lower-right end).
  for (int f : {0, 16, 32, 48, 64}) {
    const double filled = 270.0 * f / 64;
    for (int a = 5; a <= 265; a += 10) {
      const double t = (a - 135) * M_PI / 180;
      const int x = int(std::floor(18 + 15.5 * std::sin(t)));
      const int y = int(std::floor(18 - 15.5 * std::cos(t)));
      const uint32_t w = at(strip[size_t(f)], x, y);
      SCOPED_TRACE("frame " + std::to_string(f) + " angle " + std::to_string(a));
      if (a < filled - 4) {
        EXPECT_TRUE(light(w)) << std::hex << w;
      } else if (a > filled + 4) {
        EXPECT_TRUE(dark(w)) << std::hex << w;
      }
    }
  }
}

TEST(DialStrip, EverythingOutsideTheRingAndKnobIsBlack) {
  const DialStrip& strip = chorusDialStrip();
  for (int f = 0; f < dialFrames; f++) {
    for (int y = 0; y < dialSize; y++) {
      for (int x = 0; x < dialSize; x++) {
        const double dx = x + 0.5 - 18, dy = y + 0.5 - 18;
        const double r = std::hypot(dx, dy);
        const double a = std::fmod(std::atan2(dx, -dy) * 180 / M_PI + 135 + 360, 360);
        // Beyond the ring, between knob and ring, and in the opening at the bottom, with a
        // pixel's half diagonal of margin for the antialiased edges.
        const bool outside = r > 18.3 || (r > 11.3 && r < 12.7) || (r > 11.3 && a > 280 && a < 350);
        if (outside) {
          ASSERT_EQ(at(strip[size_t(f)], x, y), 0u) << f << " " << x << "," << y;
        }
      }
    }
  }
}

TEST(DialStrip, WordsArePremultipliedSixteenBitChannelsCutToTheirUpperBytes) {
  const std::vector<uint8_t> raw = rawStrip();
  const DialStrip& strip = chorusDialStrip();
  struct Pin {
    int frame, x, y;
  };
  // Antialiased edges: the ring's outer edge at the top (track in frame 0, fill in frame 64)
  // and the knob's left edge.
  for (const Pin& p : {Pin{0, 18, 0}, Pin{64, 18, 0}, Pin{10, 7, 18}, Pin{40, 30, 30}}) {
    const uint8_t* s = &raw[(size_t(p.y) * stripWidth + size_t(p.frame) * dialSize + p.x) * 4];
    SCOPED_TRACE(std::to_string(p.frame) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    ASSERT_GT(s[3], 0);
    ASSERT_LT(s[3], 255);
    uint32_t want = 0;
    for (int c = 0; c < 3; c++) {
      const uint32_t v = uint32_t(s[c]) * 0x101 * s[3] / 0xFF;
      want |= (v >> 8) << (16 - 8 * c);
    }
    EXPECT_EQ(at(strip[size_t(p.frame)], p.x, p.y), want);
  }
}

// A copy of the strip PNG with one chunk's data changed and its CRC made right again.
std::vector<uint8_t> withChunk(const char* type, const std::function<void(uint8_t*)>& change) {
  std::span<const uint8_t> png = detail::chorusKnobPNG();
  std::vector<uint8_t> b(png.begin(), png.end());
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t len = uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    if (std::memcmp(&b[at + 4], type, 4) == 0) {
      change(&b[at + 8]);
      const uint32_t crc = uint32_t(crc32(0, &b[at + 4], len + 4));
      for (int i = 0; i < 4; i++) b[at + 8 + len + i] = uint8_t(crc >> (24 - 8 * i));
      return b;
    }
    at += 12 + len;
  }
  ADD_FAILURE() << "no chunk " << type;
  return b;
}

TEST(DialStrip, AnythingButTheStripIsRefused) {
  std::span<const uint8_t> png = detail::chorusKnobPNG();
  std::vector<uint8_t> flipped(png.begin(), png.end());
  flipped[flipped.size() / 2] ^= 0x40;  // damaged image data: its CRC no longer matches
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
      {"truncated", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
      {"damaged", flipped},
      {"one column wider", withChunk("IHDR", [](uint8_t* d) { d[3] += 1; })},
      {"one row higher", withChunk("IHDR", [](uint8_t* d) { d[7] += 1; })},
      {"RGB without alpha", withChunk("IHDR", [](uint8_t* d) { d[9] = 2; })},
      {"16-bit", withChunk("IHDR", [](uint8_t* d) { d[8] = 16; })},
      {"interlaced", withChunk("IHDR", [](uint8_t* d) { d[12] = 1; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      detail::decodeDialStrip(c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "invalid embedded Tarvin Chorus dial strip");
    }
  }
  EXPECT_EQ(detail::decodeDialStrip(png).size(), size_t(dialFrames));
}

TEST(ChorusFonts, BuiltOnceAndShared) { EXPECT_EQ(&chorusFonts(), &chorusFonts()); }

TEST(ChorusFonts, CaptionGlyphsHoldTheirTextsInkAtTheirSizes) {
  const chorusFontSets sets = loadChorusFonts();
  ASSERT_EQ(sets[0].channels, 1);
  ASSERT_EQ(sets[1].channels, 3);
  const chorusFont& grey = sets[0];
  struct Run {
    const char* text;
    const chorusGlyph& glyph;
    int rows;  // output rows of its box
    double size;
    double baselineSize;  // the size whose ascent is the baseline
  };
  // Speed and Stages are drawn smaller than the heading size, so that their ink stays inside
  // their boxes, on the heading size's baseline.
  const Run runs[] = {
      {"Speed", grey.headings[0], 25, 71, 75}, {"Stages", grey.headings[1], 25, 72, 75},
      {"Depth", grey.headings[2], 25, 75, 75}, {"Mix", grey.headings[3], 25, 75, 75},
      {"Drift", grey.headings[4], 25, 75, 75}, {"0", grey.values['0'], 20, 64, 64},
      {"%", grey.values['%'], 20, 64, 64},     {" Hz", grey.hertz, 20, 64, 64}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.text);
    int advance = 0;
    for (const char* c = r.text; *c; c++) advance += fontstore::RenderGlyph(*c, r.size, false).Advance;
    EXPECT_EQ(r.glyph.advance, advance);
    const int width = advance + 2 * captionPad, height = captionScale * r.rows;
    ASSERT_EQ(r.glyph.mask.size(), size_t(width * height));
    // The ink lies between the pads, above and below the baseline at the face's ascent.
    const fontstore::FaceMetrics m = fontstore::Metrics(r.baselineSize, false);
    EXPECT_EQ(r.glyph.mask,
              fontstore::Cell(r.text, r.size, false, width, height, captionPad, m.Ascent, 1));
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        if (r.glyph.mask[size_t(y * width + x)] != 0) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "no ink";
    EXPECT_GE(left, captionPad - 2);
    EXPECT_LE(right, captionPad + advance + 2);
    EXPECT_LT(top, m.Ascent);
    EXPECT_LE(bottom, m.Ascent + m.Descent);
  }
  // 'p' of "Speed" reaches below the baseline.
  const chorusGlyph& speed = grey.headings[0];
  const int width = speed.advance + 2 * captionPad;
  const int baseline = fontstore::Metrics(75, false).Ascent;
  bool descends = false;
  for (int x = 0; x < width; x++) descends |= speed.mask[size_t((baseline + 8) * width + x)] != 0;
  EXPECT_TRUE(descends);
}

TEST(ChorusFonts, OnlyTheReadoutCharactersAreFilled) {
  const chorusFontSets sets = loadChorusFonts();
  const std::string filled = " .0123456789%";
  for (const chorusFont& font : sets) {
    for (int b = 0; b < 256; b++) {
      const chorusGlyph& g = font.values[size_t(b)];
      if (filled.find(char(b)) != std::string::npos) {
        EXPECT_GT(g.advance, 0) << b;
        EXPECT_EQ(g.mask.size(), size_t((g.advance + 2 * captionPad) * 80 * font.channels)) << b;
      } else {
        EXPECT_EQ(g.advance, 0) << b;
        EXPECT_TRUE(g.mask.empty()) << b;
      }
    }
  }
}

TEST(ChorusFonts, TheColourSetIsTheGreyCoverageTintedPerChannel) {
  const chorusFontSets sets = loadChorusFonts();
  const chorusFont &grey = sets[0], &colour = sets[1];
  auto same = [](const chorusGlyph& g, const chorusGlyph& c) {
    ASSERT_EQ(c.advance, g.advance);
    ASSERT_EQ(c.mask.size(), g.mask.size() * 3);
    const unsigned tint[3] = {217, 219, 222};
    for (size_t i = 0; i < g.mask.size(); i++)
      for (int k = 0; k < 3; k++)
        ASSERT_EQ(c.mask[3 * i + k], (tint[k] * g.mask[i] + 127) / 255) << i << " " << k;
  };
  // Stages is fitted to its box by each set's own centring, at 72 in the grey set and 73 in the
  // colour set; every other caption has the same size in both.
  for (size_t i : {0, 2, 3, 4}) same(grey.headings[i], colour.headings[i]);
  chorusGlyph stages;
  for (char c : std::string("Stages")) {
    stages.advance += fontstore::RenderGlyph(c, 73, false).Advance;
  }
  const int baseline = fontstore::Metrics(75, false).Ascent;
  stages.mask = fontstore::Cell("Stages", 73, false, stages.advance + 2 * captionPad,
                                captionScale * 25, captionPad, baseline, 1);
  same(stages, colour.headings[1]);
  same(grey.values['7'], colour.values['7']);
  same(grey.hertz, colour.hertz);
  // Full coverage occurs and gives the ink itself.
  bool full = false;
  for (size_t i = 0; i < grey.headings[3].mask.size(); i++) {
    if (grey.headings[3].mask[i] != 255) continue;
    full = true;
    EXPECT_EQ(colour.headings[3].mask[3 * i], 217);
    EXPECT_EQ(colour.headings[3].mask[3 * i + 2], 222);
  }
  EXPECT_TRUE(full);
}

}  // namespace
}  // namespace tarvinchorus
