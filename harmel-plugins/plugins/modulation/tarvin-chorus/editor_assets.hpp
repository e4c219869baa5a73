#pragma once
// The chorus editor's assets, built once per process on first use and shared by every editor:
// the dial strip (65 frames of one dial) decoded from the PNG carried in the module, and the two
// caption font sets (grey for the modern look, colour for the legacy look) rendered from the
// font store.
//
// Threads: the first call builds under a mutex, so concurrent first calls are safe. Failures: a
// build that fails throws, and every later call throws the same again (the binding contains it
// at the host call).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvinchorus {

// Dial geometry on the 306 x 89 panel: every dial is dialSize square with its top at dialTop,
// shown as one of dialFrames frames of the strip.
inline constexpr int dialTop = 32;
inline constexpr int dialSize = 36;
inline constexpr int dialFrames = 65;

// Captions are rendered at captionScale times their size and averaged down; each rendered
// caption has captionPad blank columns on either side.
inline constexpr int captionScale = 4;
inline constexpr int captionPad = 8;

// The supersampled column of its box at which a run of captions with advances summing to total
// starts, centred in a box width output pixels wide: the grey set (channels 1) starts on a whole
// output pixel, the colour set (channels 3) on any column. May be negative for a run wider than
// its box.
constexpr int captionStart(int channels, int width, int total) noexcept {
  return channels == 1 ? ((width - total / captionScale) / 2) * captionScale
                       : (captionScale * width - total) / 2;
}

// One dial frame: dialSize x dialSize words 0x00RRGGBB, row-major, composited over black.
using DialFrame = std::array<uint32_t, dialSize * dialSize>;
using DialStrip = std::vector<DialFrame>;  // dialFrames frames

// The strip of the module, decoded on the first call. Throws std::runtime_error "invalid
// embedded Tarvin Chorus dial strip" when it does not decode.
const DialStrip& chorusDialStrip();

// Per dial: the x and width of its heading box (rows 8 to 32) and the x of its 60-pixel value
// box (rows 66 to 85), in logical pixels.
struct chorusLabelBox {
  int left, width, valueLeft;
};
inline constexpr std::array<chorusLabelBox, 5> chorusLabelBounds = {
    {{8, 50, 3}, {65, 56, 63}, {128, 50, 123}, {188, 50, 183}, {246, 50, 241}}};
inline constexpr int headingTop = 8;
inline constexpr int headingRows = 25;

// One rendered caption run: advance in supersampled columns (a quarter of an output pixel
// each); mask holds channels bytes per supersampled pixel, row-major, advance + 2 x captionPad
// pixels wide, captionScale x the box's rows high; empty for nothing to draw.
struct chorusGlyph {
  int advance = 0;
  std::vector<uint8_t> mask;
};

struct chorusFont {
  int channels = 1;  // 1: grey set, 3: colour set
  // "Speed", "Stages", "Depth", "Mix", "Drift" at size 75, or at the largest whole size at which
  // the heading's ink, centred, stays inside its box (on the baseline of size 75).
  std::array<chorusGlyph, 5> headings;
  std::array<chorusGlyph, 256> values;  // by byte; only " .0123456789%" are filled
  chorusGlyph hertz;                    // " Hz"
};

// Index 0: the grey set (modern look), 1: the colour set (legacy look).
using chorusFontSets = std::array<chorusFont, 2>;

// The caption sets, built by loadChorusFonts on the first call.
const chorusFontSets& chorusFonts();

// Renders both caption sets from the font store (logging its fallback notice once). Throws the
// font store's errors.
chorusFontSets loadChorusFonts();

namespace detail {
// The strip PNG carried in the module.
std::span<const uint8_t> chorusKnobPNG() noexcept;
// Decodes a strip PNG as chorusDialStrip does; throws as it does.
DialStrip decodeDialStrip(std::span<const uint8_t> png);
}  // namespace detail

}  // namespace tarvinchorus
