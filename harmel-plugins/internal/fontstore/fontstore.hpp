#pragma once
// Text rendering from the fonts carried inside the module (Liberation Sans Regular and Bold):
// face metrics, single glyphs as 8-bit coverage, and lines of text drawn into coverage masks.
// No font file of the machine is read.
//
// Sizes are in pixels (points at 72 dots per inch), fully hinted. A face is made once per exact
// (size, bold) pair and kept for the life of the process.
//
// Threads: any thread; one mutex guards the faces, held for one glyph or one metrics query.
// Failures: an embedded font that does not parse, or a glyph FreeType cannot render, throws
// FontError; the fonts are parsed once, so every later call throws the same.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/geometry.hpp"

namespace fontstore {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Point = support::Point;
using Rectangle = support::Rectangle;

struct Glyph {
  int Advance = 0;   // whole pixels
  Rectangle Bounds;  // relative to the pen on the baseline (Min.Y < 0 above it)
  std::vector<uint8_t> Coverage;  // one byte per pixel of Bounds, row by row; empty without pixels
};

struct FaceMetrics {
  int Ascent = 0;   // whole pixels above the baseline, rounded up
  int Descent = 0;  // whole pixels below it, rounded up
};

// Ascent and descent of the face. Throws std::invalid_argument for a size that is not finite
// and above 0.
FaceMetrics Metrics(double size, bool bold);

// The glyph of ch at the pen (0, 0); a character the font lacks renders as '?'.
Glyph RenderGlyph(char32_t ch, double size, bool bold);

// Draws text (UTF-8) into a mask of stride x rows bytes with the pen starting at x on the
// baseline; each pixel keeps the larger of its old value and the glyph's coverage, and nothing
// outside the mask is written. Answers the total advance. A mask shorter than stride x rows is
// left alone and the answer is 0.
int Draw(std::span<uint8_t> mask, int stride, int rows, int x, int baseline,
         std::string_view text, double size, bool bold);

// A new width x height cell with channels bytes per pixel holding the text's coverage, drawn
// as by Draw (each pixel's coverage repeated channels times). Empty for a side or channel count
// below 1.
std::vector<uint8_t> Cell(std::string_view text, double size, bool bold, int width, int height,
                          int x, int baseline, int channels);

// Logs once per product and process (of concurrent first calls, one) that captions use the
// fallback fonts.
void Fallback(std::string_view product);

// One row of a font manifest.
struct Entry {
  std::string SHA256;
  int64_t Size = 0;
  std::string Store;
  std::string Staged;
  bool operator==(const Entry&) const = default;
};

// Parses a manifest: one row per line of SHA-256, size, store path and staged path separated by
// white space; empty lines and lines starting with '#' are skipped. The first bad line fails it.
support::Result<std::vector<Entry>> ParseManifest(std::string_view text);

namespace detail {
// Parses file as the store parses its fonts; FontError when it does not parse.
void CheckFont(std::span<const uint8_t> file);
// The number of faces made so far (for tests).
size_t FaceCount();
}  // namespace detail

}  // namespace fontstore
