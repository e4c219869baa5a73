/*
 * Checks the conversion of small images into X pixel layouts against bytes worked out by hand. The
 * visuals below cover the fast path and the general one, in both byte orders and with 8 to 32 bits
 * per pixel. Destinations are often filled with 0xEE first, so that bytes which must stay
 * untouched, such as row padding, rows outside the range or a whole refused frame, can be told
 * from written ones.
 */
#include "harmel/pkg/ui/native/internal/pixfmt/pixfmt.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace harmel::ui::native::pixfmt {
namespace {

// The fields are depth, bits per pixel, scanline pad, most significant byte first, then the red,
// green and blue masks. Depth 24 still takes 32 bits per pixel here, with the top byte unused.
constexpr Visual kDepth24{24, 32, 32, false, 0xFF0000, 0xFF00, 0xFF};
constexpr Visual kDepth32{32, 32, 32, false, 0xFF0000, 0xFF00, 0xFF};
constexpr Visual kRGB565{16, 16, 32, false, 0xF800, 0x07E0, 0x001F};
constexpr Visual kRGB565MSB{16, 16, 32, true, 0xF800, 0x07E0, 0x001F};
constexpr Visual kPacked24{24, 24, 32, false, 0xFF0000, 0xFF00, 0xFF};
constexpr Visual kRGB332{8, 8, 8, false, 0xE0, 0x1C, 0x03};
constexpr Visual kDepth24MSB{24, 32, 32, true, 0xFF0000, 0xFF00, 0xFF};

// A w x h image whose pixels are given as {r, g, b} in row order.
struct Image {
  // Alpha stays at 0xAA, a value that no expected result contains, so a conversion that copied it
  // would fail. The list may be shorter than w * h; pixels it leaves out are 0xAA throughout.
  Image(int w, int h, std::vector<std::array<uint8_t, 3>> px) : pix(size_t(w * h * 4), 0xAA) {
    for (size_t i = 0; i < px.size(); ++i) {
      pix[i * 4] = px[i][0];
      pix[i * 4 + 1] = px[i][1];
      pix[i * 4 + 2] = px[i][2];
    }
    img = RGBA{pix, w * 4, {{0, 0}, {w, h}}};
  }
  // img views this buffer without owning it, so a copied Image would still refer to the pixels of
  // the original.
  std::vector<uint8_t> pix;
  RGBA img;
};

TEST(PixfmtTest, ConvertsOnePixelIntoEachLayout) {
  // In the 3-3-2 case, green 128 scales to (128 * 7 + 127) / 255 = 4, which is 0x10 in its mask.
  // With red 0xE0 and blue 0x03 that makes 0xF3.
  struct Case {
    const char* name;
    Visual v;
    std::array<uint8_t, 3> rgb;
    std::vector<uint8_t> want;  // the pixel's bytes, then the row's padding (left at 0xEE)
  } cases[] = {
      {"depth 24 fast path", kDepth24, {1, 2, 3}, {0x03, 0x02, 0x01, 0x00}},
      {"depth 32 fast path is opaque", kDepth32, {1, 2, 3}, {0x03, 0x02, 0x01, 0xFF}},
      {"565 pure red", kRGB565, {255, 0, 0}, {0x00, 0xF8, 0xEE, 0xEE}},
      {"565 pure red, MSB first", kRGB565MSB, {255, 0, 0}, {0xF8, 0x00, 0xEE, 0xEE}},
      {"565 red 128 scales to 16", kRGB565, {128, 0, 0}, {0x00, 0x80, 0xEE, 0xEE}},
      {"565 white", kRGB565, {255, 255, 255}, {0xFF, 0xFF, 0xEE, 0xEE}},
      {"565 green 255 fills six bits", kRGB565, {0, 255, 0}, {0xE0, 0x07, 0xEE, 0xEE}},
      {"packed 24 bits", kPacked24, {1, 2, 3}, {0x03, 0x02, 0x01, 0xEE}},
      {"3-3-2 bits", kRGB332, {255, 128, 255}, {0xF3}},
      {"32 bits MSB first goes through Pixel", kDepth24MSB, {1, 2, 3}, {0x00, 0x01, 0x02, 0x03}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image src(1, 1, {c.rgb});
    // The expected bytes include the padding, so their number must equal the stride of a one-pixel
    // row.
    ASSERT_EQ(c.v.Stride(1), int64_t(c.want.size()));
    std::vector<uint8_t> dst(c.want.size(), 0xEE);
    ASSERT_TRUE(c.v.Convert(dst, src.img, 1, 1, 0, 1).ok());
    EXPECT_EQ(dst, c.want);
  }
}

TEST(PixfmtTest, StrideFollowsBitsPerPixelAndPad) {
  EXPECT_EQ(kDepth24.Stride(306), 1224);
  // 3 pixels of 16 bits are 48 bits, padded to 64, or 8 bytes. The 3-3-2 visual pads to 8 bits, so
  // its 3 bytes stay 3.
  EXPECT_EQ(kRGB565.Stride(3), 8);
  EXPECT_EQ(kPacked24.Stride(3), 12);
  EXPECT_EQ(kRGB332.Stride(3), 3);
  Visual unpadded = kRGB565;
  unpadded.ScanlinePad = 0;  // counts as 32
  EXPECT_EQ(unpadded.Stride(3), 8);
  EXPECT_EQ(kDepth32.Opaque(), 0xFF000000u);
  EXPECT_EQ(kDepth24.Opaque(), 0u);
  EXPECT_TRUE(kDepth24.Fast());
  EXPECT_FALSE(kDepth24MSB.Fast());
  EXPECT_FALSE(kPacked24.Fast());
}

TEST(PixfmtTest, ScalesByNearestNeighbourTruncation) {
  // 3 x 2 source: columns a b c, rows 0 and 1 differ in green.
  Image src(3, 2, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 9, 0}, {2, 9, 0}, {3, 9, 0}});
  // The red value identifies the source column and the green value the source row. In the 2 x 1
  // case, column 1 takes 1 * 3 / 2 = 1, whose red is 2, and the third source column is skipped.
  struct Case {
    int w, h;
    std::vector<uint8_t> reds, greens;  // per destination column / row
  } cases[] = {
      {6, 4, {1, 1, 2, 2, 3, 3}, {0, 0, 9, 9}},  // doubling repeats every pixel in a 2 x 2 block
      {2, 1, {1, 2}, {0}},                       // column x takes x * 3 / 2
      {3, 2, {1, 2, 3}, {0, 9}},                 // same size: identity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    std::vector<uint8_t> dst(size_t(kDepth24.Stride(c.w) * c.h));
    ASSERT_TRUE(kDepth24.Convert(dst, src.img, c.w, c.h, 0, c.h).ok());
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        // Bytes are stored blue, green, red, so red is at offset 2 and green at 1. Rows of 32-bit
        // pixels have no padding, which is why y * w + x finds the pixel.
        EXPECT_EQ(dst[size_t((y * c.w + x) * 4 + 2)], c.reds[size_t(x)]) << x << "," << y;
        EXPECT_EQ(dst[size_t((y * c.w + x) * 4 + 1)], c.greens[size_t(y)]) << x << "," << y;
      }
    }
  }
  // The 306 x 89 panel into a 612 x 178 window: column x takes source column x * 306 / 612.
  std::vector<uint8_t> big(306 * 89 * 4);
  // Columns from 256 on wrap around in a byte. The expected values wrap the same way: column 611
  // takes source column 305, stored as 49.
  for (int x = 0; x < 306; ++x) big[size_t(x * 4)] = uint8_t(x);
  RGBA panel{big, 306 * 4, {{0, 0}, {306, 89}}};
  std::vector<uint8_t> dst(size_t(kDepth24.Stride(612) * 178));
  ASSERT_TRUE(kDepth24.Convert(dst, panel, 612, 178, 0, 178).ok());
  for (int x : {0, 1, 2, 3, 300, 611}) {
    EXPECT_EQ(dst[size_t(x * 4 + 2)], uint8_t(x / 2)) << x;
    EXPECT_EQ(dst[size_t((612 + x) * 4 + 2)], uint8_t(x / 2)) << x;  // row 1 repeats row 0
  }
}

TEST(PixfmtTest, SamplesAnImageWithAnOffsetRectangleAndWideStride) {
  // The pixel at Rect.Min is the first of the buffer; rows are Stride bytes apart.
  std::vector<uint8_t> pix(2 * 12, 0);
  pix[0] = 10;
  pix[4] = 11;
  pix[12] = 20;
  pix[16] = 21;
  RGBA img{pix, 12, {{5, 7}, {7, 9}}};
  std::vector<uint8_t> dst(16);
  ASSERT_TRUE(kDepth24.Convert(dst, img, 2, 2, 0, 2).ok());
  EXPECT_EQ(dst[2], 10);
  EXPECT_EQ(dst[6], 11);
  EXPECT_EQ(dst[10], 20);
  EXPECT_EQ(dst[14], 21);
}

TEST(PixfmtTest, ConvertsOnlyTheGivenRows) {
  Image src(1, 4, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
  std::vector<uint8_t> dst(16, 0xEE);
  // Rows 1 and 2 are converted, as the end is exclusive. They land at bytes 4 to 11 of the full
  // frame, and the fourth byte of each pixel is 0 because a 24-deep visual has no opaque bits.
  ASSERT_TRUE(kDepth24.Convert(dst, src.img, 1, 4, 1, 3).ok());
  EXPECT_EQ(dst, (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 2, 2, 2, 0, 3, 3, 3, 0, 0xEE,
                                       0xEE, 0xEE, 0xEE}));
}

TEST(PixfmtTest, RefusesBadFormatsRangesAndBuffersWithoutWriting) {
  Image src(2, 2, {});
  std::vector<uint8_t> pix(2 * 8);
  // Every case asks for a 2 x 2 frame, which takes 16 bytes at depth 24. The format cases get 64
  // bytes so that size can't be the reason for the refusal. The short source has 15 of the 16
  // bytes needed, and a stride of 4 is below the 8 bytes of a row.
  struct Case {
    const char* name;
    Visual v;
    RGBA img;
    size_t dstSize;
    int y0, y1;
    const char* want;
  } cases[] = {
      {"1 bit per pixel", Visual{1, 1, 32, false, 0, 0, 0}, src.img, 64, 0, 2,
       "pixfmt: unsupported pixel format"},
      {"4 bits per pixel", Visual{4, 4, 32, false, 0, 0, 0}, src.img, 64, 0, 2,
       "pixfmt: unsupported pixel format"},
      {"destination one byte short", kDepth24, src.img, 15, 0, 2, "pixfmt: destination too small"},
      {"rows past the end", kDepth24, src.img, 16, 1, 3, "pixfmt: destination too small"},
      {"negative first row", kDepth24, src.img, 16, -1, 1, "pixfmt: destination too small"},
      {"rows reversed", kDepth24, src.img, 16, 2, 1, "pixfmt: destination too small"},
      {"source one byte short", kDepth24, RGBA{std::span(pix).first(15), 8, {{0, 0}, {2, 2}}}, 16,
       0, 2, "pixfmt: source too small"},
      {"source stride below its width", kDepth24, RGBA{pix, 4, {{0, 0}, {2, 2}}}, 16, 0, 2,
       "pixfmt: source too small"},
      {"empty source", kDepth24, RGBA{pix, 8, {{0, 0}, {0, 2}}}, 16, 0, 2,
       "pixfmt: source too small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> dst(c.dstSize, 0xEE);
    support::Error err = c.v.Convert(dst, c.img, 2, 2, c.y0, c.y1);
    EXPECT_EQ(err.Message(), c.want);
    // A refusal must leave every byte of the destination as it was.
    EXPECT_EQ(dst, std::vector<uint8_t>(c.dstSize, 0xEE));
  }
  // The destination is empty too, so this also shows that the format is checked before the sizes.
  // The error must match ErrFormat through Is, not just by its text.
  EXPECT_TRUE(support::Is(Visual{4, 4, 32, false, 0, 0, 0}.Convert({}, src.img, 1, 1, 0, 1),
                          ErrFormat()));
}

}  // namespace
}  // namespace harmel::ui::native::pixfmt
