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

// One dial frame: dialSize x dialSize words 0x00RRGGBB, row-major, composited over black.
using DialFrame = std::array<uint32_t, dialSize * dialSize>;
using DialStrip = std::vector<DialFrame>;  // dialFrames frames

// The strip of the module, decoded on the first call. Throws std::runtime_error "invalid
// embedded Tarvin Chorus dial strip" when it does not decode.
const DialStrip& chorusDialStrip();

// One rendered caption run: advance in supersampled columns (a quarter of an output pixel
// each); mask holds channels bytes per supersampled pixel, row-major, advance + 2 x captionPad
// pixels wide, captionScale x the box's rows high; empty for nothing to draw.
struct chorusGlyph {
  int advance = 0;
  std::vector<uint8_t> mask;
};

struct chorusFont {
  int channels = 1;  // 1: grey set, 3: colour set
  std::array<chorusGlyph, 5> headings;  // "Speed", "Stages", "Depth", "Mix", "Drift"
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
