// Decoding of the dial strip and rendering of the caption sets.

#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_assets.hpp"

#include <png.h>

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

// One caption run at size (pixels) in a box of rows output rows, rendered captionScale times
// larger, regular weight.
chorusGlyph renderGlyph(std::string_view text, int rows, double size, int channels) {
  const int ascent = fontstore::Metrics(size, false).Ascent;
  int advance = 0;
  for (unsigned char c : text) advance += fontstore::RenderGlyph(char32_t(c), size, false).Advance;
  chorusGlyph g;
  g.advance = advance;
  std::vector<uint8_t> cover = fontstore::Cell(text, size, false, advance + 2 * captionPad,
                                               captionScale * rows, captionPad, ascent, 1);
  if (channels == 1) {
    g.mask = std::move(cover);
    return g;
  }
  // The tint of the ink (217, 219, 222) over black, in channel order 0, 1, 2.
  g.mask.resize(cover.size() * 3);
  for (size_t i = 0; i < cover.size(); i++) {
    const unsigned a = cover[i];
    g.mask[3 * i + 0] = uint8_t((217 * a + 127) / 255);
    g.mask[3 * i + 1] = uint8_t((219 * a + 127) / 255);
    g.mask[3 * i + 2] = uint8_t((222 * a + 127) / 255);
  }
  return g;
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
      font.headings[i] = renderGlyph(headings[i], 25, 75, font.channels);
    for (char c : std::string_view(" .0123456789%"))
      font.values[uint8_t(c)] = renderGlyph(std::string_view(&c, 1), 20, 64, font.channels);
    font.hertz = renderGlyph(" Hz", 20, 64, font.channels);
  }
  return sets;
}

}  // namespace tarvinchorus
