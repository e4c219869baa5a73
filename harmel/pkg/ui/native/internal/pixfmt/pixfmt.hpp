#pragma once
// Pixel formats of X visuals and the conversion of RGBA frames into them.
//
// A frame is converted row by row into the visual's ZPixmap layout (bits per pixel, scanline
// pad, byte order, channel masks), scaling the source to the frame by nearest neighbour. The
// common 32-bit layout (masks 0xFF0000 / 0xFF00 / 0xFF, least significant byte first) takes a
// fast path without per-pixel channel scaling; every other layout goes through Pixel.

#include <cstdint>
#include <span>

#include "support/error.hpp"
#include "support/geometry.hpp"

namespace harmel::ui::native::pixfmt {

using Point = support::Point;
using Rectangle = support::Rectangle;

// An RGBA image with 8-bit channels in the order R, G, B, A; Stride bytes per row; the pixel at
// Rect.Min is the first of Pix. Alpha is ignored. Pix is not owned.
struct RGBA {
  std::span<const uint8_t> Pix;
  int Stride = 0;
  Rectangle Rect;
};

// "pixfmt: unsupported pixel format"
const support::Error& ErrFormat();

struct Visual {
  uint8_t Depth = 0;
  uint8_t BitsPerPixel = 0;
  uint8_t ScanlinePad = 0;  // in bits; 0 counts as 32
  bool MSBFirst = false;    // pixels stored most significant byte first
  uint32_t Red = 0;
  uint32_t Green = 0;
  uint32_t Bl = 0;

  // Bytes of one frame row of width pixels, padded to the scanline pad.
  int64_t Stride(int width) const noexcept;
  // The bits no colour uses, set in every pixel of a 32-deep visual (its alpha); else 0.
  uint32_t Opaque() const noexcept;
  // Whether the fast 32-bit path applies.
  bool Fast() const noexcept;
  // One pixel value: each channel scaled to its mask with rounding, OR Opaque().
  uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) const noexcept;
  // Writes rows y0 to y1 - 1 of a width x height frame in this format into dst (rows of
  // Stride(width) bytes, top to bottom), sampling src. Row padding bytes are left as they are.
  // ErrFormat for a bits-per-pixel other than 8, 16, 24, 32; "pixfmt: destination too small"
  // when dst is shorter than the frame or the row range leaves it; "pixfmt: source too small"
  // when src is empty or its buffer does not cover its rectangle. Nothing is written on error.
  support::Error Convert(std::span<uint8_t> dst, const RGBA& src, int width, int height, int y0,
                         int y1) const;
};

}  // namespace harmel::ui::native::pixfmt
