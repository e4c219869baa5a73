/*
 * Each repaint rebuilds the logical panel from black: dial images first, caption ink on top, then
 * a nearest-neighbour copy into the output bytes. A caption is merged from glyph masks on an
 * enlarged canvas, then averaged down to coverage. Captions replace only the pixels they cover, so
 * they rely on the dial pass having cleared the previous frame's text. The scratch vector is lent
 * to one caption after another and carries nothing between them.
 */
#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_paint.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>


namespace tarvinchorus {
void paintCaption(const chorusFont& font, std::span<uint32_t> pixels, int left, int top,
                  int width, int height, std::span<const chorusGlyph* const> glyphs,
                  std::vector<uint8_t>& scratch) {
  // A run without ink leaves the box as it is: no canvas to fill and average.
  const auto blank = [](const chorusGlyph* g) { return g->mask.empty(); };
  if (std::all_of(glyphs.begin(), glyphs.end(), blank)) return;
  const int c = font.channels;
  const int cw = captionScale * width;
  const int ch = captionScale * height;
  scratch.assign(static_cast<std::size_t>(cw) * ch * c, 0);

  int total = 0;
  for (const chorusGlyph* g : glyphs) total += g->advance;
  int x = captionStart(c, width, total);

  for (const chorusGlyph* g : glyphs) {
    if (g->mask.empty()) continue;
    const int maskWidth = g->advance + 2 * captionPad;
    const int maskRows = static_cast<int>(g->mask.size() / (static_cast<std::size_t>(maskWidth) * c));
    const int from = std::max(0, x - captionPad);
    const int to = std::min(cw, x + g->advance + captionPad);
    for (int r = 0; r < std::min(ch, maskRows); ++r) {
      uint8_t* row = scratch.data() + static_cast<std::size_t>(r) * cw * c;
      const uint8_t* src = g->mask.data() + static_cast<std::size_t>(r) * maskWidth * c;
      for (int k = from; k < to; ++k) {
        // The mask starts captionPad samples left of x. When that lies off the canvas, at -3 say,
        // from is 0 and mk starts at 3, so the visible part keeps its place.
        const int mk = k - (x - captionPad);
        // Padded masks of neighbours overlap. Taking the larger sample keeps both inks, where a
        // plain copy would erase the earlier glyph's edge and a sum could wrap past 255.
        for (int j = 0; j < c; ++j) row[k * c + j] = std::max(row[k * c + j], src[mk * c + j]);
      }
    }
    x += g->advance;
  }

  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      unsigned s[3] = {0, 0, 0};
      for (int dy = 0; dy < captionScale; ++dy) {
        const uint8_t* p = scratch.data() +
                           (static_cast<std::size_t>(j * captionScale + dy) * cw +
                            static_cast<std::size_t>(i) * captionScale) * c;
        for (int dx = 0; dx < captionScale; ++dx) {
          for (int k = 0; k < c; ++k) s[k] += p[dx * c + k];
        }
      }
      if (s[0] == 0 && s[1] == 0 && s[2] == 0) continue;
      uint32_t colour;
      if (c == 1) {
        // Sixteen samples of at most 255 sum to 4080, so the shift by 4 is the average. Full
        // coverage gives a = 255 and red 255 * 222 = 56610, then 3538, then 221, one below the
        // nominal 222.
        const unsigned a = s[0] >> 4;
        colour = ((((a * 222) >> 4) >> 4) << 16) | ((((a * 219) >> 4) >> 4) << 8) |
                 (((a * 217) >> 4) >> 4);
      } else {
        colour = ((s[2] >> 4) << 16) | ((s[1] >> 4) << 8) | (s[0] >> 4);
      }
      // The bound covers the whole span, not one row: a box reaching past chorusWidth would
      // continue on the next row, so left + width must stay within the panel.
      const std::size_t at = static_cast<std::size_t>(top + j) * chorusWidth + left + i;
      if (at < pixels.size()) pixels[at] = colour;
    }
  }
}

void paintChorusDials(std::span<uint32_t, panelPixels> pixels, const DialStrip& strip,
                      const std::array<int, controlCount>& glyphs) {
  std::fill(pixels.begin(), pixels.end(), 0u);
  for (std::size_t i = 0; i < controlCount; ++i) {
    const int g = std::clamp(glyphs[i], 0, static_cast<int>(strip.size()) - 1);
    if (g < 0) continue;  // an empty strip
    const DialFrame& frame = strip[static_cast<std::size_t>(g)];
    for (int y = 0; y < dialSize; ++y) {
      std::copy_n(frame.data() + y * dialSize, dialSize,
                  pixels.data() + (dialTop + y) * chorusWidth + dialLeft[i]);
    }
  }
}

void paintChorusCaptions(std::span<uint32_t, panelPixels> pixels, const chorusFont& font,
                         bool /*legacy*/, const chorusFrame& frame,
                         std::vector<uint8_t>& scratch) {
  for (std::size_t i = 0; i < controlCount; ++i) {
    const chorusLabelBox& box = chorusLabelBounds[i];
    const chorusGlyph* heading = &font.headings[i];
    paintCaption(font, pixels, box.left, headingTop, box.width, headingRows, {&heading, 1},
                 scratch);

    std::array<const chorusGlyph*, 17> run{};
    std::size_t n = 0;
    std::string_view text = frame.readouts[i].view();
    // The three-character ending of a Speed readout, as in "0.2 Hz", is swapped for the single
    // hertz glyph. The 16-character limit below leaves the 17th slot of run for it.
    const bool speed = i == speedID && text.size() >= 3;
    if (speed) text.remove_suffix(3);
    for (char ch : text) {
      if (n == 16) break;
      // Plain char may be signed; the cast keeps bytes from 0x80 up from becoming negative
      // indices.
      run[n++] = &font.values[static_cast<unsigned char>(ch)];
    }
    if (speed) run[n++] = &font.hertz;
    const int inset = (i == stagesID && font.channels == 1) ? 4 : 0;
    paintCaption(font, pixels, box.valueLeft + inset, 66, 60 - 2 * inset, 20, {run.data(), n}, scratch);
  }
}

std::span<const uint8_t> chorusPanelBitmap::paint(const DialStrip& strip,
                                                  const chorusFont& font, bool legacy,
                                                  harmel::plugin::EditorSize size,
                                                  const chorusFrame& frame) {
  if (size.Width < 1 || size.Height < 1) return {};
  paintChorusDials(logical_, strip, frame.glyphs);
  paintChorusCaptions(logical_, font, legacy, frame, scratch_);
  const std::size_t width = static_cast<std::size_t>(size.Width);
  const std::size_t height = static_cast<std::size_t>(size.Height);
  const std::size_t n = width * height * 4;
  // The vector only grows, and the fourth byte of each pixel is zero solely through this assign,
  // as the loop below skips it. Rows are packed from the start at every size, so a smaller repaint
  // still finds zeros there.
  if (rgba_.size() < n) rgba_.assign(n, 0);
  for (std::size_t y = 0; y < height; ++y) {
    // Multiplying before dividing keeps the fraction: at height 178, row 177 gives 15753 / 178 =
    // 88, the last logical row.
    const uint32_t* src = logical_.data() + (y * chorusHeight / height) * chorusWidth;
    uint8_t* out = rgba_.data() + y * width * 4;
    for (std::size_t x = 0; x < width; ++x) {
      const uint32_t v = src[x * chorusWidth / width];
      out[4 * x + 0] = static_cast<uint8_t>(v >> 16);
      out[4 * x + 1] = static_cast<uint8_t>(v >> 8);
      out[4 * x + 2] = static_cast<uint8_t>(v);
    }
  }
  return {rgba_.data(), n};
}

}  // namespace tarvinchorus
