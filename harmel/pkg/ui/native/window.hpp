#pragma once
// The native window layer: one X11 child window embedded (XEmbed) in a parent window the host
// owns, on an X connection of its own.
//
// Threads: every operation of a window runs on one thread, the host's UI thread; nothing here
// takes a lock or starts a thread. A window whose X server or parent has gone answers errors,
// false or zero; it never ends the process.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "harmel/pkg/ui/native/event.hpp"
#include "harmel/pkg/ui/native/internal/pixfmt/pixfmt.hpp"
#include "support/error.hpp"

namespace harmel::ui::native {

namespace detail {
class x11Window;
}

// The one platform this layer embeds into.
inline constexpr std::string_view PlatformX11 = "X11EmbedWindowID";

struct Size {
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const Size&) const = default;
};

// Which input the window watches; any non-zero mask selects all input events.
using InputMask = uint8_t;
inline constexpr InputMask InputHover = 1;     // pointer motion, enter and leave
inline constexpr InputMask InputKeyboard = 2;  // keys and focus

// The image Present shows: RGBA bytes, alpha ignored.
using Image = pixfmt::RGBA;

class Window;

// Called for every translated event on the thread that pumps; the answer is ignored. It may
// close the window (the pump stops after that event) but must not destroy it.
using Handler = std::function<bool(Window&, const Event&)>;

struct Options {
  native::Size Size;
  std::string Title;
  InputMask Input = 0;
  native::Handler Handler;
  // Passive windows (no events, drained by a background task) are not offered: the module
  // starts no threads. Open refuses them with ErrUnsupported.
  bool X11Passive = false;
};

// "native: unsupported": another platform than PlatformX11, or a passive window.
const support::Error& ErrUnsupported();
// "native: parent window is gone"
const support::Error& ErrParentGone();
// "native: window closed"
const support::Error& ErrClosed();
// "native: X11 frame allocation failed"
const support::Error& ErrFrameAlloc();

class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Closes the window if it is still open.
  ~Window();

  // [main-thread] ErrClosed when closed; "native: invalid size" for a side below 1, a width above
  // 65535 or a height above 32767 (nothing is sent); ErrParentGone when the X window is gone.
  support::Error Resize(Size size);
  // [main-thread] Selects the input events of mask (0: none).
  void SetInput(InputMask mask);
  // [main-thread] Whether the X window still exists (one round trip).
  bool Alive();
  // [main-thread] Grabs the pointer; true when the server granted it.
  bool Capture();
  // [main-thread] Releases a pointer grab.
  void ReleaseCapture();
  // [main-thread] Asks for the keyboard focus (through the XEmbed embedder once it is known).
  void Focus();
  // [main-thread] The X modifier and button state word of the pointer (0 on error).
  uint32_t RawModifiers();
  // [main-thread] Handles up to limit queued events after one round trip; the number handled.
  int Pump(int limit);
  // [main-thread] Converts and shows img scaled to the window. ErrParentGone when the window is
  // gone; ErrFrameAlloc when the frame cannot be allocated; a conversion error leaves the
  // screen as it was.
  support::Error Present(const Image& img);
  // [main-thread] Destroys the X window and closes the connection; later calls do nothing.
  void Close();
  // Whether Close has been called.
  bool Closed() const noexcept { return closed_; }

 private:
  friend class detail::x11Window;
  friend support::Result<std::unique_ptr<Window>> Open(std::string_view, uintptr_t, Options);
  explicit Window(Handler handler);

  std::unique_ptr<detail::x11Window> backend_;
  Handler handler_;
  bool closed_ = false;
};

// [main-thread] Opens a child window of o.Size under parent on the display the environment names.
// "native: invalid parent or size" for parent 0, a side below 1, a width above 65535 or a height
// above 32767, before any X call; ErrUnsupported for another platform or a passive window; the
// connection's error; else the errors of a parent that cannot host the window. No X window or
// connection is left open after an error.
support::Result<std::unique_ptr<Window>> Open(std::string_view platform, uintptr_t parent,
                                              Options o);

}  // namespace harmel::ui::native
