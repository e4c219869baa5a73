/*
 * Turns RGBA rows into the byte layout of an X visual. Convert checks the format, then the
 * destination, then the source, and writes only after all three pass. It then picks a source pixel
 * for each destination pixel and either reorders its bytes directly or builds the value with Pixel
 * and stores it byte by byte. Stride gives the row size for both the size check and the row
 * offsets.
 */
#include "harmel/pkg/ui/native/internal/pixfmt/pixfmt.hpp"

#include <vector>

namespace harmel::ui::native::pixfmt {

namespace {

const support::Error& errDestinationTooSmall() {
  static const support::Error e = support::New("pixfmt: destination too small");
  return e;
}

const support::Error& errSourceTooSmall() {
  static const support::Error e = support::New("pixfmt: source too small");
  return e;
}

// Whether src's buffer holds every pixel of its rectangle, so sampling never reads outside it.
bool covers(const RGBA& src) {
  const int64_t w = src.Rect.Dx();
  const int64_t h = src.Rect.Dy();
  if (w <= 0 || h <= 0 || src.Stride < w * 4) return false;
  // The last row needs only its pixels, not a full stride: a 2 x 2 image with stride 12 needs 12 +
  // 8 = 20 bytes.
  return static_cast<int64_t>(src.Pix.size()) >= (h - 1) * src.Stride + w * 4;
}

}  // namespace

const support::Error& ErrFormat() {
  static const support::Error e = support::New("pixfmt: unsupported pixel format");
  return e;
}

// Rounds the row up to whole pads: 3 pixels of 24 bits are 72 bits, which become 96, or 12 bytes.
int64_t Visual::Stride(int width) const noexcept {
  const int64_t pad = ScanlinePad == 0 ? 32 : ScanlinePad;
  const int64_t bits = static_cast<int64_t>(width) * BitsPerPixel;
  return pad * ((bits + pad - 1) / pad) / 8;
}

uint32_t Visual::Opaque() const noexcept { return Depth == 32 ? ~(Red | Green | Bl) : 0; }

bool Visual::Fast() const noexcept {
  return BitsPerPixel == 32 && !MSBFirst && Red == 0xFF0000 && Green == 0xFF00 && Bl == 0xFF;
}

uint32_t Visual::Pixel(uint8_t r, uint8_t g, uint8_t b) const noexcept {
  auto channel = [](uint32_t c, uint32_t m) -> uint32_t {
    // An empty mask has no lowest bit, and the division below would be by zero.
    if (m == 0) return 0;
    // The mask's lowest set bit; dividing the mask by it gives the channel's largest value. For
    // 128 in 0xF800 that is 0x800 and 31, so (128 * 31 + 127) / 255 = 16, stored as 0x8000.
    const uint64_t low = m & (~m + 1);
    const uint64_t max = m / low;
    return static_cast<uint32_t>((c * max + 127) / 255 * low);
  };
  return channel(r, Red) | channel(g, Green) | channel(b, Bl) | Opaque();
}

support::Error Visual::Convert(std::span<uint8_t> dst, const RGBA& src, int width, int height,
                               int y0, int y1) const {
  if (BitsPerPixel != 8 && BitsPerPixel != 16 && BitsPerPixel != 24 && BitsPerPixel != 32) {
    return ErrFormat();
  }
  // Checked first, because the column table below is sized by width.
  if (width < 0 || height < 0) return errDestinationTooSmall();
  const int64_t stride = Stride(width);
  if (static_cast<int64_t>(dst.size()) < stride * height || y0 < 0 || y1 > height || y1 < y0) {
    return errDestinationTooSmall();
  }
  if (!covers(src)) return errSourceTooSmall();
  const int64_t srcW = src.Rect.Dx();
  const int64_t srcH = src.Rect.Dy();

  // Nearest neighbour by truncation.
  std::vector<int64_t> columns(static_cast<size_t>(width));
  for (int64_t x = 0; x < width; ++x) {
    columns[static_cast<size_t>(x)] = width == srcW ? x : x * srcW / width;
  }
  const bool fast = Fast();
  const uint8_t alpha = static_cast<uint8_t>(Opaque() >> 24);
  const int bytes = BitsPerPixel / 8;
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t sy = height == srcH ? y : y * srcH / height;
    const uint8_t* row = src.Pix.data() + sy * src.Stride;
    // Rows are placed by their number in the whole frame, so a partial range lands where a full
    // conversion would put it.
    uint8_t* out = dst.data() + y * stride;
    for (int64_t x = 0; x < width; ++x) {
      const uint8_t* s = row + columns[static_cast<size_t>(x)] * 4;
      uint8_t* d = out + x * bytes;
      if (fast) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = alpha;
        continue;
      }
      const uint32_t p = Pixel(s[0], s[1], s[2]);
      for (int i = 0; i < bytes; ++i) {
        // For a 16-bit 0xF800, most significant byte first shifts by 8 and then 0, giving F8 00;
        // otherwise the order is 00 F8.
        const int shift = MSBFirst ? 8 * (bytes - 1 - i) : 8 * i;
        d[i] = static_cast<uint8_t>(p >> shift);
      }
    }
  }
  return {};
}

}  // namespace harmel::ui::native::pixfmt
