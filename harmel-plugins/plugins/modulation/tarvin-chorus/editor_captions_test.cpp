// Where the panel's captions land: each heading and each readout a dial can show, painted alone
// on a black panel, against the boxes of the panel's layout written out here by hand.

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_paint.hpp"

namespace tarvinchorus {
namespace {

struct box {
  int left, top, width, height;
};

// Headings: the dial's label box, rows 8 to 32.
constexpr std::array<box, 5> headingBoxes = {
    {{8, 8, 50, 25}, {65, 8, 56, 25}, {128, 8, 50, 25}, {188, 8, 50, 25}, {246, 8, 50, 25}}};

// Readouts: 60 pixels from the dial's value left, rows 66 to 85; the grey set's Stages box is
// inset by 4 on each side.
box valueBox(int dial, bool grey) {
  constexpr std::array<int, 5> valueLeft = {3, 63, 123, 183, 241};
  const int inset = dial == 1 && grey ? 4 : 0;
  return {valueLeft[dial] + inset, 66, 60 - 2 * inset, 20};
}

// Every readout dial id can show, in order of value: the Speed dial from the parameter's
// 0.001 Hz, Depth from 1 %, the others over their whole range.
std::vector<std::string> readoutsOf(int id) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  auto add = [&](double v) {
    const std::string s(dialCaption(id, v).view());
    if (seen.insert(s).second) out.push_back(s);
  };
  switch (id) {
    case speedID:
      for (int k = 1; k <= 10000; ++k) add(k / 1000.0);
      break;
    case stagesID:
      for (int k = 1; k <= 8; ++k) add(k);
      break;
    default:
      for (int k = id == depthID ? 100 : 0; k <= 10000; ++k) add(k / 100.0);
      break;
  }
  return out;
}

// One caption set with every heading emptied but `keep` (-1: none), so only that one paints.
chorusFont onlyHeading(const chorusFont& font, int keep) {
  chorusFont f = font;
  for (int i = 0; i < 5; ++i) {
    if (i != keep) f.headings[static_cast<std::size_t>(i)] = chorusGlyph{};
  }
  return f;
}

using panel = std::array<uint32_t, panelPixels>;

// The panel with only what font and frame paint, on black.
panel paintAlone(const chorusFont& font, bool legacy, const chorusFrame& frame) {
  panel px{};
  std::vector<uint8_t> scratch;
  paintChorusCaptions(px, font, legacy, frame, scratch);
  return px;
}

void clear(panel& px, const box& b) {
  for (int y = b.top; y < b.top + b.height; ++y) {
    std::fill_n(px.begin() + y * chorusWidth + b.left, b.width, 0u);
  }
}

chorusFrame onlyReadout(int dial, const std::string& text) {
  chorusFrame f;
  std::copy(text.begin(), text.end(), f.readouts[static_cast<std::size_t>(dial)].bytes.begin());
  f.readouts[static_cast<std::size_t>(dial)].length = static_cast<uint8_t>(text.size());
  return f;
}

// The glyphs of a readout run as the panel shows it: Speed's " Hz" is the hertz glyph.
std::vector<const chorusGlyph*> runOf(const chorusFont& font, int dial, std::string text) {
  std::vector<const chorusGlyph*> run;
  const bool speed = dial == speedID;
  if (speed) text.resize(text.size() - 3);
  for (char c : text) run.push_back(&font.values[static_cast<unsigned char>(c)]);
  if (speed) run.push_back(&font.hertz);
  return run;
}

// Fails unless every inked pixel of px lies in b, and some pixel does.
void expectInkOnlyIn(const panel& px, const box& b) {
  int inked = 0;
  for (int y = 0; y < chorusHeight; ++y) {
    for (int x = 0; x < chorusWidth; ++x) {
      if (px[static_cast<std::size_t>(y * chorusWidth + x)] == 0) continue;
      ++inked;
      const bool inside =
          x >= b.left && x < b.left + b.width && y >= b.top && y < b.top + b.height;
      ASSERT_TRUE(inside) << "ink at (" << x << ", " << y << ")";
    }
  }
  EXPECT_GT(inked, 0);
}

// The mask columns of a glyph's first and last ink ({0, -1} for none); fails when ink touches
// the edge of the glyph's own mask (the rendering cut it there).
struct inkSpan {
  int first = 0, last = -1;
};

inkSpan inkOf(const chorusGlyph& g, int channels) {
  static std::map<const chorusGlyph*, inkSpan> known;  // the sets live as long as the program
  if (auto it = known.find(&g); it != known.end()) return it->second;
  inkSpan span{g.advance + 16, -1};
  const int maskWidth = g.advance + 16;
  const int rows = g.mask.empty() ? 0 : static_cast<int>(g.mask.size()) / (maskWidth * channels);
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < maskWidth; ++k) {
      bool ink = false;
      for (int c = 0; c < channels; ++c) {
        ink |= g.mask[static_cast<std::size_t>((r * maskWidth + k) * channels + c)] != 0;
      }
      if (!ink) continue;
      EXPECT_TRUE(r > 0 && r < rows - 1 && k > 0 && k < maskWidth - 1)
          << "ink on the mask's edge at " << k << ", " << r;
      span.first = std::min(span.first, k);
      span.last = std::max(span.last, k);
    }
  }
  if (span.last < 0) span = {};
  known[&g] = span;
  return span;
}

// The run's ink placed by the centring rule, in supersampled columns of its box: the run starts
// at ((W - total / 4) / 2) x 4 in the grey set and at (4W - total) / 2 in the colour set
// (integer division toward zero), each glyph's mask 8 columns left of its pen. Fails when ink
// would fall outside the box's 4W columns.
void expectRunFits(const std::vector<const chorusGlyph*>& run, int channels, int width) {
  int total = 0;
  for (const chorusGlyph* g : run) total += g->advance;
  int x = channels == 1 ? ((width - total / 4) / 2) * 4 : (4 * width - total) / 2;
  for (const chorusGlyph* g : run) {
    if (g->mask.empty()) continue;
    const inkSpan ink = inkOf(*g, channels);
    if (ink.last >= ink.first) {
      EXPECT_GE(x - 8 + ink.first, 0) << "ink left of the box";
      EXPECT_LT(x - 8 + ink.last, 4 * width) << "ink right of the box, " << 4 * width << " wide";
    }
    x += g->advance;
  }
}

// FNV-1a over the pixels of b.
uint64_t checksum(const panel& px, const box& b, uint64_t h = 14695981039346656037ull) {
  for (int y = b.top; y < b.top + b.height; ++y) {
    for (int x = b.left; x < b.left + b.width; ++x) {
      const uint32_t v = px[static_cast<std::size_t>(y * chorusWidth + x)];
      for (int k = 0; k < 4; ++k) {
        h ^= (v >> (8 * k)) & 0xFF;
        h *= 1099511628211ull;
      }
    }
  }
  return h;
}

// Checksums of caption boxes painted alone, pinned before headings were fitted to their boxes;
// captions that fitted then are drawn as they were.
constexpr uint64_t changed = 0;  // a heading that did not fit then

TEST(ChorusCaptions, EveryHeadingInkStaysInItsBox) {
  struct row {
    bool legacy;
    std::array<uint64_t, 5> sums;  // Speed, Stages, Depth, Mix, Drift
  };
  const row rows[] = {
      {false, {changed, changed, 0x5488a31398e55b7dull, 0x5be2a4be02a1bd2cull,
               0x3f0d19e0dce854e0ull}},
      {true, {changed, changed, 0x55913e9f4ef13c72ull, 0x289e587321f77a12ull,
              0xb0d3102cc35c1cf4ull}},
  };
  for (const row& r : rows) {
    const chorusFont& font = chorusFonts()[r.legacy ? 1 : 0];
    for (std::size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE((r.legacy ? "colour set, heading " : "grey set, heading ") + std::to_string(i));
      const box b = headingBoxes[i];
      const panel px = paintAlone(onlyHeading(font, static_cast<int>(i)), r.legacy, chorusFrame{});
      expectInkOnlyIn(px, b);
      expectRunFits({&font.headings[i]}, font.channels, b.width);
      if (r.sums[i] != changed) {
        EXPECT_EQ(checksum(px, b), r.sums[i]) << std::hex << checksum(px, b);
      }
    }
  }
}

TEST(ChorusCaptions, EveryReadoutInkStaysInItsBoxAndIsDrawnAsBefore) {
  struct row {
    bool legacy;
    std::array<uint64_t, 5> sums;  // of all readouts of each dial in order of value
  };
  const row rows[] = {
      {false, {0x7ac479b9e161d1c9ull, 0xd7574732a0cd0071ull, 0xbe69f2bb076bf93dull,
               0x57c7e91e29533b64ull, 0x57c7e91e29533b64ull}},
      {true, {0xd10dcec55b3bbb27ull, 0xce4b9fe96eb012b9ull, 0x81a0c30ac8f33c93ull,
              0x024d70078006694eull, 0x024d70078006694eull}},
  };
  for (const row& r : rows) {
    const chorusFont& font = chorusFonts()[r.legacy ? 1 : 0];
    const chorusFont bare = onlyHeading(font, -1);
    for (int dial = 0; dial < 5; ++dial) {
      SCOPED_TRACE((r.legacy ? "colour set, dial " : "grey set, dial ") + std::to_string(dial));
      // Each readout painted alone, one after the other on one panel whose value box is cleared
      // before each: ink any of them put outside the box stays on the panel.
      const box b = valueBox(dial, !r.legacy);
      panel px{};
      std::vector<uint8_t> scratch;
      uint64_t sum = 14695981039346656037ull;
      for (const std::string& text : readoutsOf(dial)) {
        SCOPED_TRACE("\"" + text + "\"");
        clear(px, b);
        paintChorusCaptions(px, bare, r.legacy, onlyReadout(dial, text), scratch);
        sum = checksum(px, b, sum);
        expectRunFits(runOf(font, dial, text), font.channels, b.width);
        if (HasFailure()) return;
      }
      expectInkOnlyIn(px, b);
      EXPECT_EQ(sum, r.sums[static_cast<std::size_t>(dial)]) << std::hex << sum;
    }
  }
}

}  // namespace
}  // namespace tarvinchorus
