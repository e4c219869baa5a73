#pragma once
// Drawing the chorus panel: a black 306 x 89 logical bitmap with five dial images from the dial
// strip, a heading above each dial and a readout below it (rendered at four times their size and
// averaged down, ink written only where there is coverage), scaled to the window by
// nearest-neighbour sampling into the R, G, B, 0 bytes the panel window shows.
//
// Threads: UI thread.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_controls.hpp"

namespace tarvinchorus {

inline constexpr int dialPixels = dialSize * dialSize;
inline constexpr int panelPixels = chorusWidth * chorusHeight;

// Renders the run of glyphs of font centred into the box (left, top, width x height) of pixels,
// overwriting only pixels with ink. scratch holds the supersampled canvas and is grown as needed.
void paintCaption(const chorusFont& font, std::span<uint32_t> pixels, int left, int top,
                  int width, int height, std::span<const chorusGlyph* const> glyphs,
                  std::vector<uint8_t>& scratch);

// Clears pixels to black and copies the five dial frames glyphs[i] into place.
void paintChorusDials(std::span<uint32_t, panelPixels> pixels, const DialStrip& strip,
                      const std::array<int, controlCount>& glyphs);
void paintChorusCaptions(std::span<uint32_t, panelPixels> pixels, const chorusFont& font,
                         bool legacy, const chorusFrame& frame, std::vector<uint8_t>& scratch);

// One editor's panel bitmap and its scaled output, both reused across repaints.
class chorusPanelBitmap {
 public:
  // The panel for frame at width x height: width x height x 4 bytes R, G, B, 0, valid until the
  // next paint. Empty for a size below 1 x 1.
  std::span<const uint8_t> paint(const DialStrip& strip, const chorusFont& font, bool legacy,
                                 harmel::plugin::EditorSize size, const chorusFrame& frame);

  const std::array<uint32_t, panelPixels>& logical() const noexcept { return logical_; }

 private:
  std::array<uint32_t, panelPixels> logical_{};
  std::vector<uint8_t> rgba_;
  std::vector<uint8_t> scratch_;
};

}  // namespace tarvinchorus
