// Frames on a real X server: conversion per visual, chunked uploads, the kept frame on Expose.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>

#include "harmel/pkg/ui/native/window_fixture.hpp"

// In this test program a request above 1 GiB fails as it would on a machine without the memory,
// so a frame that cannot be allocated is tested without taking gigabytes. Every non-aligned form
// is replaced, so whatever allocates here frees through the same pair.
namespace {
constexpr std::size_t kLargestAllocation = std::size_t(1) << 30;
[[gnu::noinline]] void* allocate(std::size_t n) noexcept {
  return n > kLargestAllocation ? nullptr : std::malloc(n == 0 ? 1 : n);
}
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace
void* operator new(std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace harmel::ui::native {
namespace {

using testing::WindowTest;
using RGB = std::array<uint8_t, 3>;

// A w x h RGBA picture filled with one colour.
struct Picture {
  Picture(int w, int h, RGB fill) : w(w), h(h), pix(size_t(w) * size_t(h) * 4) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) Set(x, y, fill);
    }
  }
  void Set(int x, int y, RGB c) {
    uint8_t* p = &pix[(size_t(y) * size_t(w) + size_t(x)) * 4];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    p[3] = 0x80;  // alpha is ignored
  }
  Image image() const { return Image{pix, w * 4, {{0, 0}, {w, h}}}; }
  int w, h;
  std::vector<uint8_t> pix;
};

// Colours at corners and inside, with the pixel values each visual must show.
struct Sample {
  int x, y;
  RGB c;
  uint32_t depth24, depth16;
};
constexpr Sample kSamples[] = {
    {0, 0, {1, 2, 3}, 0x010203, 0x0000},       {305, 0, {255, 0, 0}, 0xFF0000, 0xF800},
    {0, 88, {128, 0, 0}, 0x800000, 0x8000},    {305, 88, {0, 255, 0}, 0x00FF00, 0x07E0},
    {150, 40, {0, 0, 255}, 0x0000FF, 0x001F},  {151, 40, {255, 255, 255}, 0xFFFFFF, 0xFFFF},
};

Picture samplePicture() {
  Picture p(306, 89, {10, 20, 30});
  for (const Sample& s : kSamples) p.Set(s.x, s.y, s.c);
  return p;
}

TEST_F(WindowTest, PresentShowsTheFrameInTheVisualsFormat) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  ASSERT_TRUE(X(*w).d.visual.Fast());
  Picture pic = samplePicture();
  ASSERT_TRUE(w->Present(pic.image()).ok());
  Sync(X(*w).d.conn);
  xvfbtest::Pixels got = GetImage(Child(*w), 0, 0, 306, 89);
  for (const Sample& s : kSamples) {
    EXPECT_EQ(got.At(s.x, s.y) & 0xFFFFFF, s.depth24) << s.x << "," << s.y;
  }
  EXPECT_EQ(got.At(1, 0) & 0xFFFFFF, 0x0A141Eu);
}

TEST_F(WindowTest, PresentIntoADepth32VisualSetsTheAlphaBits) {
  const xcb_visualid_t argb = FindVisual(32, XCB_VISUAL_CLASS_TRUE_COLOR);
  if (argb == 0) GTEST_SKIP() << "the server offers no 32-bit TrueColor visual";
  const xcb_window_t deep = CreateWindow(parent(), 306, 89, 32, argb);
  auto w = Open(PlatformX11, handle(deep), [] {
    Options o;
    o.Size = {306, 89};
    return o;
  }());
  ASSERT_TRUE(w.ok()) << w.error().Message();
  EXPECT_EQ(X(**w).d.depth, 32);
  EXPECT_EQ(X(**w).d.visual.Opaque(), 0xFF000000u);
  Picture pic = samplePicture();
  ASSERT_TRUE((*w)->Present(pic.image()).ok());
  Sync(X(**w).d.conn);
  xvfbtest::Pixels got = GetImage(Child(**w), 0, 0, 306, 89);
  for (const Sample& s : kSamples) {
    EXPECT_EQ(got.At(s.x, s.y), 0xFF000000u | s.depth24) << s.x << "," << s.y;
  }
}

class Depth16Test : public WindowTest {
 protected:
  Depth16Test() : WindowTest(16) {}
};

TEST_F(Depth16Test, PresentGoesThroughPixelScaling) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  const pixfmt::Visual& v = X(*w).d.visual;
  EXPECT_EQ(v.BitsPerPixel, 16);
  EXPECT_FALSE(v.Fast());
  Picture pic = samplePicture();
  ASSERT_TRUE(w->Present(pic.image()).ok());
  Sync(X(*w).d.conn);
  xvfbtest::Pixels got = GetImage(Child(*w), 0, 0, 306, 89);
  EXPECT_EQ(got.bitsPerPixel, 16);
  for (const Sample& s : kSamples) {
    EXPECT_EQ(got.At(s.x, s.y), s.depth16) << s.x << "," << s.y;
  }
}

TEST_F(WindowTest, UploadsInChunksThatFitOneRequest) {
  EXPECT_EQ(detail::rowsPerRequest(65535 * 4 - 24, 1224), 214);
  EXPECT_EQ(detail::rowsPerRequest(4096 * 4 - 24, 1224), 13);
  EXPECT_EQ(detail::rowsPerRequest(1000, 1224), 1);

  auto w = OpenWindow();
  ASSERT_TRUE(w);
  const int64_t serverRows = detail::rowsPerRequest(X(*w).d.maxRows, 1224);
  Picture red(306, 89, {255, 0, 0});
  EXPECT_EQ(RequestsSentBy(*w, [&] { ASSERT_TRUE(w->Present(red.image()).ok()); }),
            int((89 + serverRows - 1) / serverRows));
  // The protocol's smallest request limit, 4096 units: 13 rows a request, 7 requests.
  X(*w).d.maxRows = 4096 * 4 - 24;
  Picture blue(306, 89, {0, 0, 255});
  EXPECT_EQ(RequestsSentBy(*w, [&] { ASSERT_TRUE(w->Present(blue.image()).ok()); }), 7);
  xvfbtest::Pixels got = GetImage(Child(*w), 0, 0, 306, 89);
  for (int y : {0, 12, 13, 77, 78, 88}) EXPECT_EQ(got.At(305, y) & 0xFFFFFF, 0x0000FFu) << y;
}

TEST_F(WindowTest, PartialRectangleUploadsOnlyItsRowsOfAValidFrame) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  X(*w).d.maxRows = 4096 * 4 - 24;  // 13 rows a request
  Picture red(306, 89, {255, 0, 0});
  ASSERT_TRUE(w->Present(red.image()).ok());
  Picture green(306, 89, {0, 255, 0});
  const pixfmt::Rectangle rows10to20{{0, 10}, {306, 20}};
  EXPECT_EQ(RequestsSentBy(*w, [&] {
              ASSERT_TRUE(X(*w).present(green.image(), rows10to20).ok());
            }),
            1);
  xvfbtest::Pixels got = GetImage(Child(*w), 0, 0, 306, 89);
  for (int y : {0, 9, 20, 88}) EXPECT_EQ(got.At(100, y) & 0xFFFFFF, 0xFF0000u) << y;
  for (int y : {10, 19}) EXPECT_EQ(got.At(100, y) & 0xFFFFFF, 0x00FF00u) << y;

  // A new size invalidates the frame: the next partial present converts every row.
  ASSERT_TRUE(w->Resize({300, 80}).ok());
  Picture blue(300, 80, {0, 0, 255});
  EXPECT_EQ(RequestsSentBy(*w, [&] {
              ASSERT_TRUE(X(*w).present(blue.image(), rows10to20).ok());
            }),
            7);
  got = GetImage(Child(*w), 0, 0, 300, 80);
  for (int y : {0, 15, 79}) EXPECT_EQ(got.At(100, y) & 0xFFFFFF, 0x0000FFu) << y;
}

TEST_F(WindowTest, PresentScalesTheImageToTheWindow) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->Resize({612, 178}).ok());
  Picture pic = samplePicture();
  ASSERT_TRUE(w->Present(pic.image()).ok());
  Sync(X(*w).d.conn);
  xvfbtest::Pixels got = GetImage(Child(*w), 0, 0, 612, 178);
  for (const Sample& s : kSamples) {
    for (int dy : {0, 1}) {
      for (int dx : {0, 1}) {
        EXPECT_EQ(got.At(s.x * 2 + dx, s.y * 2 + dy) & 0xFFFFFF, s.depth24) << s.x << "," << s.y;
      }
    }
  }
}

TEST_F(WindowTest, ExposeRepaintsFromTheKeptFrame) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  // Before any present there is nothing to repaint: the Expose sends nothing but the round trip.
  EXPECT_EQ(RequestsSentBy(*w, [&] { w->Pump(100); }), 1);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().Kind, EventExpose);

  Picture red(306, 89, {255, 0, 0});
  ASSERT_TRUE(w->Present(red.image()).ok());
  Sync(X(*w).d.conn);
  // A host window over the child and away again: the server clears the uncovered part.
  const xcb_window_t cover = CreateWindow(parent(), 100, 50);
  xcb_unmap_window(conn(), cover);
  Sync();
  EXPECT_EQ(GetImage(Child(*w), 10, 10, 1, 1).At(0, 0) & 0xFFFFFF, 0u);
  events.clear();
  EXPECT_GT(RequestsSentBy(*w, [&] { w->Pump(100); }), 1);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().Kind, EventExpose);
  xvfbtest::Pixels got = GetImage(Child(*w), 0, 0, 306, 89);
  for (int y : {0, 10, 49, 88}) EXPECT_EQ(got.At(10, y) & 0xFFFFFF, 0xFF0000u) << y;
}

TEST_F(WindowTest, RefusedPresentSendsNothingAndKeepsTheFrame) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  Picture red(306, 89, {255, 0, 0});
  ASSERT_TRUE(w->Present(red.image()).ok());
  ASSERT_TRUE(X(*w).frameOK);
  const std::vector<uint8_t> frame = X(*w).frame;

  Image shortImage = red.image();
  shortImage.Pix = shortImage.Pix.first(shortImage.Pix.size() - 1);
  Image empty{};
  Image rectOutside = red.image();
  struct Case {
    const char* name;
    Image img;
    pixfmt::Rectangle r;
    const char* want;
  } cases[] = {
      {"buffer one byte short", shortImage, shortImage.Rect, "pixfmt: source too small"},
      {"no pixels", empty, empty.Rect, "pixfmt: source too small"},
      {"rectangle below the image", rectOutside, {{0, 80}, {306, 100}},
       "pixfmt: destination too small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RequestsSentBy(*w, [&] { EXPECT_EQ(X(*w).present(c.img, c.r).Message(), c.want); }),
              0);
    EXPECT_TRUE(X(*w).frameOK);
    EXPECT_EQ(X(*w).frame, frame);
  }
  // A single row larger than one request would make the client drop the connection.
  X(*w).d.maxRows = 1000;
  EXPECT_EQ(RequestsSentBy(*w, [&] {
              EXPECT_EQ(w->Present(red.image()).Message(),
                        "native: X11 frame row exceeds request size");
            }),
            0);
  EXPECT_TRUE(w->Alive());
}

TEST_F(WindowTest, TheTallestWindowShowsItsLastRowsInPlace) {
  // A host window far above the parent's top, so the child's last rows are the visible ones.
  constexpr int kTallest = 32767;
  constexpr int kShown = 67;
  const xcb_window_t host = CreateWindow(parent(), 64, kTallest);
  const uint32_t above[] = {uint32_t(-(kTallest - kShown))};
  xcb_configure_window(conn(), host, XCB_CONFIG_WINDOW_Y, above);
  Sync();  // without backing store, only rows on screen when drawn keep what was drawn
  Options o;
  o.Size = {64, kTallest};
  auto opened = Open(PlatformX11, handle(host), std::move(o));
  ASSERT_TRUE(opened.ok()) << opened.error().Message();
  Window& w = **opened;
  // Each row its own colour: row y is (y & 0xFF, y >> 8, 0x55).
  Picture rows(64, kTallest, {0, 0, 0});
  for (int y = 0; y < kTallest; ++y) {
    for (int x = 0; x < 64; ++x) rows.Set(x, y, {uint8_t(y), uint8_t(y >> 8), 0x55});
  }
  ASSERT_TRUE(w.Present(rows.image()).ok());
  Sync(X(w).d.conn);
  xvfbtest::Pixels got = GetImage(Child(w), 0, kTallest - kShown, 64, kShown);
  for (int y : {kTallest - kShown, 32767 - 32, 32766}) {
    EXPECT_EQ(got.At(63, y - (kTallest - kShown)) & 0xFFFFFF,
              uint32_t(y & 0xFF) << 16 | uint32_t(y >> 8) << 8 | 0x55)
        << y;
  }
  // One row more is refused before anything is sent or allocated.
  EXPECT_EQ(RequestsSentBy(w, [&] {
              EXPECT_EQ(w.Resize({64, kTallest + 1}).Message(), "native: invalid size");
            }),
            0);
  EXPECT_EQ(X(w).height, kTallest);
}

TEST_F(WindowTest, AFrameThatCannotBeAllocatedIsAnError) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  Picture red(306, 89, {255, 0, 0});
  ASSERT_TRUE(w->Present(red.image()).ok());
  // 16384 x 32767 pixels of four bytes: 2 GiB, more than this program may allocate.
  ASSERT_TRUE(w->Resize({16384, 32767}).ok());
  EXPECT_EQ(RequestsSentBy(*w, [&] {
              EXPECT_EQ(w->Present(red.image()).Message(), "native: X11 frame allocation failed");
            }),
            0);
  EXPECT_TRUE(support::Is(w->Present(red.image()), ErrFrameAlloc()));
  EXPECT_FALSE(X(*w).frameOK);
  EXPECT_TRUE(X(*w).frame.empty());
  // The window carries on at a size that fits.
  ASSERT_TRUE(w->Resize({306, 89}).ok());
  ASSERT_TRUE(w->Present(red.image()).ok());
  Sync(X(*w).d.conn);
  EXPECT_EQ(GetImage(Child(*w), 0, 0, 306, 89).At(305, 88) & 0xFFFFFF, 0xFF0000u);
  EXPECT_TRUE(w->Alive());
}

}  // namespace
}  // namespace harmel::ui::native
