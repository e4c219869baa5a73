/*
 * Opens, drives and closes one native child window. Open checks its arguments, connects to X and
 * builds the backend that does the drawing and event work. The Window methods then forward to that
 * backend while closed_ is false. After Close each of them answers by itself, so the backend is
 * not called on a closed connection.
 */
#include "harmel/pkg/ui/native/window.hpp"

#include "harmel/pkg/ui/native/x11_window.hpp"

namespace harmel::ui::native {

namespace {

// Window sizes travel as unsigned 16-bit values; a frame row's destination y in an image upload
// is signed 16-bit, so rows from 32768 on could not be placed.
constexpr int32_t kMaxWidth = 65535;
constexpr int32_t kMaxHeight = 32767;

bool validSize(Size s) {
  return s.Width > 0 && s.Height > 0 && s.Width <= kMaxWidth && s.Height <= kMaxHeight;
}

}  // namespace

const support::Error& ErrUnsupported() {
  static const support::Error e = support::New("native: unsupported");
  return e;
}
const support::Error& ErrParentGone() {
  static const support::Error e = support::New("native: parent window is gone");
  return e;
}
const support::Error& ErrClosed() {
  static const support::Error e = support::New("native: window closed");
  return e;
}
const support::Error& ErrFrameAlloc() {
  static const support::Error e = support::New("native: X11 frame allocation failed");
  return e;
}

Window::Window(native::Handler handler) : handler_(std::move(handler)) {}

Window::~Window() { Close(); }

support::Error Window::Resize(Size size) {
  if (closed_) return ErrClosed();
  if (!validSize(size)) return support::New("native: invalid size");
  return backend_->resize(size);
}

void Window::SetInput(InputMask mask) {
  if (!closed_) backend_->setInput(mask);
}

bool Window::Alive() { return !closed_ && backend_->alive(); }

bool Window::Capture() { return !closed_ && backend_->capture(); }

void Window::ReleaseCapture() {
  if (!closed_) backend_->releaseCapture();
}

void Window::Focus() {
  if (!closed_) backend_->focus();
}

uint32_t Window::RawModifiers() { return closed_ ? 0 : backend_->modifiers().raw; }

int Window::Pump(int limit) { return closed_ ? 0 : backend_->pump(limit); }

// A closed window reports success here, where Resize reports ErrClosed. Passing img.Rect as the
// changed area makes the backend convert every row, because its partial path needs an area that
// differs from img.Rect.
support::Error Window::Present(const Image& img) {
  if (closed_) return {};
  return backend_->present(img, img.Rect);
}

// Also runs from the destructor. backend_ is still null when Open fails after building the Window,
// so it is checked.
void Window::Close() {
  if (closed_) return;
  closed_ = true;
  if (backend_) backend_->close();
}

support::Result<std::unique_ptr<Window>> Open(std::string_view platform, uintptr_t parent,
                                              Options o) {
  // The parent is cast to a 32-bit window id below; without the upper bound, 1 << 32 would turn
  // into 0.
  if (parent == 0 || parent > UINT32_MAX || !validSize(o.Size)) {
    return support::New("native: invalid parent or size");
  }
  // The X client's log needs no silencing: xcb writes none.
  if (platform != PlatformX11 || o.X11Passive) return ErrUnsupported();

  // Built before the backend, which takes a pointer to it.
  std::unique_ptr<Window> w(new Window(o.Handler));
  detail::pipeGuard guard;
  detail::x11Display d;
  d.conn = xcb_connect(nullptr, nullptr);
  // xcb_connect returns a connection object even on failure, and that object still has to be
  // disconnected.
  if (int code = xcb_connection_has_error(d.conn); code != 0) {
    xcb_disconnect(d.conn);
    return detail::connectionError(code);
  }
  auto backend = detail::x11Window::openChild(std::move(d), w.get(), xcb_window_t(parent), o);
  if (!backend.ok()) return backend.error();
  w->backend_ = std::move(*backend);
  return w;
}

}  // namespace harmel::ui::native
