#pragma once
// Integer points and rectangles of pixel geometry (images, glyph bounds).

namespace support {

struct Point {
  int X = 0;
  int Y = 0;
  bool operator==(const Point&) const = default;
};

// Min inclusive, Max exclusive; y grows downward.
struct Rectangle {
  Point Min;
  Point Max;
  int Dx() const noexcept { return Max.X - Min.X; }
  int Dy() const noexcept { return Max.Y - Min.Y; }
  bool operator==(const Rectangle&) const = default;
};

}  // namespace support
