// Draws the chorus editor's dial strip and writes it as a PNG (8-bit RGBA, not interlaced):
// 65 frames of 36 x 36 side by side, frame f in columns 36f to 36f + 35.
//
// Each frame: a 270-degree ring open at the bottom around the centre (18, 18), filled with a
// light colour clockwise from its lower-left end in proportion to f (frame 0 empty, frame 64
// full), over a dark track; inside it a shaded knob with a pointer at the same angle. Everything
// else is transparent. Edges are antialiased by 8 x 8 supersampling. The angle is the one the
// editor's circular drag measures: 0 at the lower-left, growing clockwise through the top.
//
// Usage: dial_strip <out.png>. Built and run by the build; the output depends only on this file.

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFrames = 65;
constexpr int kSize = 36;
constexpr int kWidth = kFrames * kSize;
constexpr int kSuper = 8;
constexpr double kCentre = 18;
constexpr double kRingInner = 13.5;
constexpr double kRingOuter = 17.5;
constexpr double kKnob = 10.5;
constexpr double kSweep = 270;

struct Colour {
  double r, g, b;
};
constexpr Colour kTrack{52, 52, 58};
constexpr Colour kFill{230, 226, 214};
constexpr Colour kPointer{236, 236, 236};

// Degrees from the ring's lower-left end, clockwise; 0 to 360.
double ringAngle(double dx, double dy) {
  const double a = std::atan2(dx, -dy) * 180 / M_PI + 135 + 360;
  return std::fmod(a, 360);
}

// The colour at one sample point of frame f, or false where the frame is transparent.
bool sample(int f, double x, double y, Colour& c) {
  const double dx = x - kCentre, dy = y - kCentre;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double value = kSweep * f / (kFrames - 1);
  if (r >= kRingInner && r <= kRingOuter) {
    const double a = ringAngle(dx, dy);
    if (a > kSweep) return false;  // the opening at the bottom
    c = a < value ? kFill : kTrack;
    return true;
  }
  if (r > kKnob) return false;
  // The pointer: a bar of width 2 from radius 3 to 9.5 along the value's direction.
  const double t = (value - 135) * M_PI / 180;  // 0 at the top, clockwise
  const double ux = std::sin(t), uy = -std::cos(t);
  const double along = dx * ux + dy * uy;
  const double across = std::fabs(dx * uy - dy * ux);
  if (along >= 3 && along <= 9.5 && across <= 1) {
    c = kPointer;
    return true;
  }
  // The knob, lit from above.
  const double shade = -dy / kKnob * 18;
  c = {86 + shade, 86 + shade, 92 + shade};
  return true;
}

uint8_t toByte(double v) { return uint8_t(std::lround(std::fmin(255, std::fmax(0, v)))); }

// RGBA rows of the whole strip, not premultiplied.
std::vector<uint8_t> draw() {
  std::vector<uint8_t> px(size_t(kWidth) * kSize * 4);
  for (int f = 0; f < kFrames; f++) {
    for (int y = 0; y < kSize; y++) {
      for (int x = 0; x < kSize; x++) {
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int sy = 0; sy < kSuper; sy++) {
          for (int sx = 0; sx < kSuper; sx++) {
            Colour c;
            if (!sample(f, x + (sx + 0.5) / kSuper, y + (sy + 0.5) / kSuper, c)) continue;
            r += c.r;
            g += c.g;
            b += c.b;
            n++;
          }
        }
        uint8_t* p = &px[(size_t(y) * kWidth + size_t(f) * kSize + x) * 4];
        if (n == 0) continue;  // fully transparent stays all zero
        p[0] = toByte(r / n);
        p[1] = toByte(g / n);
        p[2] = toByte(b / n);
        p[3] = toByte(255.0 * n / (kSuper * kSuper));
      }
    }
  }
  return px;
}

// Only plain C state lives in this frame: libpng reports errors by longjmp.
bool write(const char* path, const uint8_t* px) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, kWidth, kSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < kSize; y++) png_write_row(png, px + size_t(y) * kWidth * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dial_strip <out.png>\n");
    return 2;
  }
  const std::vector<uint8_t> px = draw();
  if (!write(argv[1], px.data())) {
    std::fprintf(stderr, "dial_strip: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
