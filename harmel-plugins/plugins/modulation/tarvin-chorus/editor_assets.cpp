// Decoding of the dial strip and rendering of the caption sets.

#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_assets.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "harmel-plugins/internal/fontstore/fontstore.hpp"
#include "support/lazy.hpp"

namespace tarvinchorus {
namespace {

constexpr uint32_t stripWidth = dialSize * dialFrames;  // 2340
constexpr uint32_t stripHeight = dialSize;

[[noreturn]] void invalidStrip() {
  throw std::runtime_error("invalid embedded Tarvin Chorus dial strip");
}

// libpng reports errors by longjmp: the frames below hold only plain C state, so nothing is
// skipped when it jumps back to their setjmp.
struct pngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void readSource(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<pngSource*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "truncated");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

// Reads the header and then, when it is an 8-bit RGBA strip of the right size, every row into
// rgba (stripWidth x stripHeight x 4 bytes). False for anything else.
bool readStrip(const uint8_t* data, size_t size, uint8_t* rgba) {
  pngSource src{data, size, 0};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, readSource);
  png_set_user_limits(png, stripWidth, stripHeight);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != stripWidth ||
      png_get_image_height(png, info) != stripHeight || png_get_bit_depth(png, info) != 8 ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB_ALPHA ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // No transforms: the bytes are taken as stored, without gamma correction.
  for (uint32_t y = 0; y < stripHeight; y++)
    png_read_row(png, rgba + size_t(y) * stripWidth * 4, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

DialStrip decodeEmbeddedStrip() { return detail::decodeDialStrip(detail::chorusKnobPNG()); }

constinit support::Lazy<DialStrip> dialStrip{decodeEmbeddedStrip};

constexpr double headingSize = 75;
constexpr double valueSize = 64;
constexpr int valueRows = 20;

// The 1-channel coverage of one caption run at size (pixels) for a box of rows output rows,
// rendered captionScale times larger, regular weight, on the given baseline: advance + 2 x
// captionPad columns, the run drawn from column captionPad. uncut: no glyph's bounds reach
// outside that mask.
struct coverage {
  int advance = 0;
  std::vector<uint8_t> mask;
  bool uncut = true;
};

coverage renderCoverage(std::string_view text, int rows, double size, int baseline) {
  std::vector<fontstore::Glyph> glyphs;
  coverage c;
  for (unsigned char ch : text) {
    glyphs.push_back(fontstore::RenderGlyph(char32_t(ch), size, false));
    c.advance += glyphs.back().Advance;
  }
  const int width = c.advance + 2 * captionPad;
  int pen = captionPad;
  for (const fontstore::Glyph& g : glyphs) {
    if (!g.Coverage.empty()) {
      c.uncut &= pen + g.Bounds.Min.X >= 0 && pen + g.Bounds.Max.X <= width &&
                 baseline + g.Bounds.Min.Y >= 0 && baseline + g.Bounds.Max.Y <= captionScale * rows;
    }
    pen += g.Advance;
  }
  c.mask = fontstore::Cell(text, size, false, width, captionScale * rows, captionPad, baseline, 1);
  return c;
}

// Whether the run's ink, centred by captionStart in a box width output pixels wide, falls
// inside the box's columns.
bool inkInside(const coverage& c, int channels, int width) {
  const int maskWidth = c.advance + 2 * captionPad;
  int first = maskWidth;
  int last = -1;
  for (size_t i = 0; i < c.mask.size(); i++) {
    if (c.mask[i] == 0) continue;
    const int k = int(i % size_t(maskWidth));
    first = std::min(first, k);
    last = std::max(last, k);
  }
  if (last < 0) return true;
  const int x = captionStart(channels, width, c.advance) - captionPad;
  return x + first >= 0 && x + last < captionScale * width;
}

chorusGlyph glyphOf(coverage c, int channels) {
  chorusGlyph g;
  g.advance = c.advance;
  if (channels == 1) {
    g.mask = std::move(c.mask);
    return g;
  }
  // The tint of the ink (217, 219, 222) over black, in channel order 0, 1, 2.
  g.mask.resize(c.mask.size() * 3);
  for (size_t i = 0; i < c.mask.size(); i++) {
    const unsigned a = c.mask[i];
    g.mask[3 * i + 0] = uint8_t((217 * a + 127) / 255);
    g.mask[3 * i + 1] = uint8_t((219 * a + 127) / 255);
    g.mask[3 * i + 2] = uint8_t((222 * a + 127) / 255);
  }
  return g;
}

// One readout character or the hertz run at the readout size, on that size's own baseline.
chorusGlyph valueGlyph(std::string_view text, int channels) {
  return glyphOf(renderCoverage(text, valueRows, valueSize,
                                fontstore::Metrics(valueSize, false).Ascent),
                 channels);
}

// A heading at the heading size, or, when its ink would not stay inside its box there, at the
// largest whole size at which it does, on the baseline of the heading size.
chorusGlyph headingGlyph(std::string_view text, int width, int channels) {
  const int baseline = fontstore::Metrics(headingSize, false).Ascent;
  coverage c;
  for (double size = headingSize; size >= 1; size -= 1) {
    c = renderCoverage(text, headingRows, size, baseline);
    if (c.uncut && inkInside(c, channels, width)) break;
  }
  return glyphOf(std::move(c), channels);
}

constinit support::Lazy<chorusFontSets> fonts{loadChorusFonts};

}  // namespace

namespace detail {

DialStrip decodeDialStrip(std::span<const uint8_t> png) {
  std::vector<uint8_t> rgba(size_t(stripWidth) * stripHeight * 4);
  if (!readStrip(png.data(), png.size(), rgba.data())) invalidStrip();
  DialStrip strip(dialFrames);
  for (int f = 0; f < dialFrames; f++) {
    for (int y = 0; y < dialSize; y++) {
      for (int x = 0; x < dialSize; x++) {
        const uint8_t* p = &rgba[(size_t(y) * stripWidth + size_t(f) * dialSize + x) * 4];
        // The pixel as premultiplied 16-bit channels (c * 0x101 * alpha / 0xFF), then the upper
        // bytes: composited over black, alpha dropped.
        const uint32_t a = p[3];
        const uint32_t r = p[0] * 0x101u * a / 0xFF;
        const uint32_t g = p[1] * 0x101u * a / 0xFF;
        const uint32_t b = p[2] * 0x101u * a / 0xFF;
        strip[f][y * dialSize + x] = (r >> 8) << 16 | (g & 0xFF00) | (b >> 8);
      }
    }
  }
  return strip;
}

}  // namespace detail

const DialStrip& chorusDialStrip() { return dialStrip.Get(); }

const chorusFontSets& chorusFonts() { return fonts.Get(); }

chorusFontSets loadChorusFonts() {
  fontstore::Fallback("Tarvin Chorus");
  static constexpr std::string_view headings[5] = {"Speed", "Stages", "Depth", "Mix", "Drift"};
  chorusFontSets sets;
  sets[0].channels = 1;
  sets[1].channels = 3;
  for (chorusFont& font : sets) {
    for (size_t i = 0; i < std::size(headings); i++)
      font.headings[i] = headingGlyph(headings[i], chorusLabelBounds[i].width, font.channels);
    for (char c : std::string_view(" .0123456789%"))
      font.values[uint8_t(c)] = valueGlyph(std::string_view(&c, 1), font.channels);
    font.hertz = valueGlyph(" Hz", font.channels);
  }
  return sets;
}

}  // namespace tarvinchorus
