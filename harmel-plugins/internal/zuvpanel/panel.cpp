// The panel window: native events become queued panel events, handed out one per Next.

#include "harmel-plugins/internal/zuvpanel/panel.hpp"

#include <cmath>
#include <utility>

namespace zuvpanel {

namespace native = harmel::ui::native;

std::unique_ptr<Window> OpenX11(uintptr_t parent, EditorSize size, std::string_view name) {
  std::unique_ptr<Window> w(new Window(size.Width, size.Height));
  native::Options o;
  o.Size = {size.Width, size.Height};
  o.Title = std::string(name);
  o.Input = 0;
  // The panel outlives its native window (it owns it), so the handler may hold it.
  Window* self = w.get();
  o.Handler = [self](native::Window&, const native::Event& e) { return self->handle(e); };
  o.X11Passive = false;
  auto opened = native::Open(native::PlatformX11, parent, std::move(o));
  if (!opened.ok()) return nullptr;
  w->native_ = std::move(*opened);
  return w;
}

Window::~Window() { Close(); }

std::optional<Event> Window::Next() {
  if (queue_.empty()) {
    if (!native_ || native_->Closed() || native_->Pump(1) == 0) return std::nullopt;
    if (queue_.empty()) return Event{};
  }
  Event e = std::move(queue_.front());
  queue_.pop_front();
  return e;
}

void Window::Draw(std::span<const uint8_t> rgba) {
  const int64_t need = int64_t(width_) * height_ * 4;
  if (width_ <= 0 || height_ <= 0 || int64_t(rgba.size()) < need) return;
  if (!native_ || native_->Closed()) return;
  native::Image img;
  img.Pix = rgba.first(size_t(need));
  img.Stride = width_ * 4;
  img.Rect = {{0, 0}, {width_, height_}};
  (void)native_->Present(img);  // the window keeps what it showed
}

bool Window::Resize(EditorSize size) {
  if (!native_ || native_->Resize({size.Width, size.Height})) return false;
  width_ = size.Width;
  height_ = size.Height;
  return true;
}

void Window::Close() {
  if (native_) native_->Close();
  queue_.clear();
}

void Window::WatchInput() {
  if (native_) native_->SetInput(native::InputHover | native::InputKeyboard);
}
bool Window::Alive() { return native_ && native_->Alive(); }
bool Window::Capture() { return native_ && native_->Capture(); }
void Window::EndCapture() {
  if (native_) native_->ReleaseCapture();
}
void Window::Focus() {
  if (native_) native_->Focus();
}
uint32_t Window::Modifiers() { return native_ ? native_->RawModifiers() : 0; }

bool Window::handle(const native::Event& e) {
  Event p;
  // Pointer events: window coordinates truncated toward zero, the raw X state word.
  auto pointer = [&](int kind, uint32_t button) {
    p.Kind = kind;
    p.X = int(std::trunc(e.X));
    p.Y = int(std::trunc(e.Y));
    p.Button = int(button);
    p.Modifiers = e.RawState;
  };
  switch (e.Kind) {
    case native::EventExpose: p.Kind = Expose; break;
    case native::EventPointerDown: pointer(Press, e.RawButton); break;
    case native::EventPointerUp: pointer(Release, e.RawButton); break;
    case native::EventPointerMove: pointer(Motion, 0); break;
    case native::EventPointerEnter: pointer(Enter, 0); break;
    case native::EventPointerLeave: pointer(Leave, 0); break;
    case native::EventWheel:
      // A wheel step is a click of its X button: press, then release.
      pointer(Press, e.RawButton);
      queue_.push_back(p);
      p.Kind = Release;
      break;
    case native::EventKeyUp:
    case native::EventKeyDown:
      if (e.Kind == native::EventKeyUp && !physicalKeys_) return false;
      p.Kind = e.Kind == native::EventKeyDown ? KeyDown : KeyUp;
      p.Modifiers = e.RawState;
      p.Key = e.RawKey;
      if (physicalKeys_) p.Keycode = e.X11Keycode();
      break;
    case native::EventFocusIn: p.Kind = FocusIn; break;
    case native::EventFocusOut: p.Kind = Blur; break;
    case native::EventDestroyed: p.Kind = Destroy; break;
    case native::EventClipboard:
      p.Kind = Clipboard;
      p.Text = e.Text;
      p.HasText = e.Ok;
      break;
    default:  // capture lost, and kinds the X11 window never sends
      return false;
  }
  queue_.push_back(std::move(p));
  return true;
}

}  // namespace zuvpanel
