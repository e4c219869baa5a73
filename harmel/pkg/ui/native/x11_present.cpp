// Frames: conversion into the window's pixel format, the kept frame and its upload.

#include <algorithm>
#include <new>
#include <vector>

#include "harmel/pkg/ui/native/x11_window.hpp"

namespace harmel::ui::native::detail {

int64_t rowsPerRequest(int64_t maxRows, int64_t stride) noexcept {
  return stride > 0 ? std::max<int64_t>(1, maxRows / stride) : 1;
}

support::Error x11Window::present(const Image& img, const pixfmt::Rectangle& r) {
  pipeGuard guard;
  if (!connected() || dead) return ErrParentGone();
  const int64_t stride = d.visual.Stride(width);
  // A larger request would make xcb shut the connection down.
  if (stride > d.maxRows) return support::New("native: X11 frame row exceeds request size");
  if (int64_t(frame.size()) != stride * height) {
    frameOK = false;
    // A window of the largest size needs gigabytes: a frame that cannot be had is an error of
    // this call, and the window stays usable at a smaller size.
    try {
      frame.assign(size_t(stride * height), 0);
    } catch (const std::bad_alloc&) {
      std::vector<uint8_t>().swap(frame);
      return ErrFrameAlloc();
    }
  }
  int32_t y0 = 0;
  int32_t y1 = height;
  if (img.Rect.Dx() == width && img.Rect.Dy() == height && r != img.Rect && frameOK) {
    y0 = r.Min.Y - img.Rect.Min.Y;
    y1 = r.Max.Y - img.Rect.Min.Y;
  }
  if (auto err = d.visual.Convert(frame, img, width, height, y0, y1)) return err;
  frameOK = true;
  put(id, y0, y1);
  return {};
}

void x11Window::put(xcb_drawable_t drawable, int32_t y0, int32_t y1) {
  const int64_t stride = d.visual.Stride(width);
  const int64_t rows = rowsPerRequest(d.maxRows, stride);
  for (int64_t y = y0; y < y1; y += rows) {
    const int64_t n = std::min<int64_t>(rows, y1 - y);
    xcb_put_image(d.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, uint16_t(width), uint16_t(n), 0,
                  int16_t(y), 0, d.depth, uint32_t(n * stride), frame.data() + y * stride);
  }
  flush();
}

}  // namespace harmel::ui::native::detail
