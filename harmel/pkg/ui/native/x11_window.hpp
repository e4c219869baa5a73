#pragma once
// The X11 side of a native window: one xcb connection and its one child window.
//
// Requests whose outcome matters are checked (waited for); all others are sent unchecked, their
// errors arrive in the event queue and the pump drops them. Every operation flushes what it
// sent, so the server sees it at once. A connection that broke (server gone) makes the window
// dead: from then on nothing is sent and the operations answer errors or nothing.
//
// This header is the package's own; tests include it to reach the window's state.

#include <signal.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harmel/pkg/ui/native/keymap.hpp"
#include "harmel/pkg/ui/native/window.hpp"
#include "support/error.hpp"

namespace harmel::ui::native::detail {

// Event masks of the child window.
inline constexpr uint32_t x11BaseEvents = 0x22A00C;  // buttons, button motion, exposure,
                                                     // structure, focus
inline constexpr uint32_t x11InputEvents = 0x73;     // keys, enter, leave, pointer motion
inline constexpr uint32_t x11SizeMask = 12;          // ConfigureWindow: width, height

uint32_t eventMaskFor(InputMask input) noexcept;

// Cursor shapes and their glyphs in the X cursor font. Nothing sets a cursor in this module;
// the table is kept for the window's cursor operation.
enum Cursor : uint8_t {
  CursorArrow,
  CursorHand,
  CursorIBeam,
  CursorResizeH,
  CursorResizeV,
  CursorCrosshair,
  CursorHidden,  // no glyph
};
inline constexpr uint16_t x11CursorGlyphs[] = {68, 60, 152, 108, 116, 34};

// The eight modifier rows (Shift, Lock, Control, Mod1 .. Mod5) of a GetModifierMapping reply;
// none when the reply is shorter than its keycodes-per-modifier says.
std::optional<std::array<std::span<const uint8_t>, 8>> modifierRows(
    const xcb_get_modifier_mapping_reply_t& r) noexcept;
// The value of a GetProperty reply; none when the reply is shorter than its header says.
std::optional<std::string_view> propertyValue(const xcb_get_property_reply_t& r) noexcept;

// Frees what xcb returns (replies, events, errors).
struct xcbFree {
  void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using xcbPtr = std::unique_ptr<T, xcbFree>;

// An X protocol error answered to a checked request.
class XError final : public support::ErrorValue {
 public:
  explicit XError(const xcb_generic_error_t& e)
      : code(e.error_code), major(e.major_code), minor(e.minor_code), value(e.resource_id) {}
  std::string Message() const override;
  uint8_t code;
  uint8_t major;
  uint16_t minor;
  uint32_t value;
};

// The error of a connection that failed or broke (xcb_connection_has_error's code).
support::Error connectionError(int code);

// Blocks SIGPIPE on this thread while xcb writes to a socket whose server has gone, and takes
// back the signal such a write raised, so the host's process is not killed by it. No
// process-wide handler is installed.
class pipeGuard {
 public:
  pipeGuard() noexcept;
  ~pipeGuard();
  pipeGuard(const pipeGuard&) = delete;
  pipeGuard& operator=(const pipeGuard&) = delete;

 private:
  sigset_t old_;
  bool wasPending_ = false;
};

class x11Window;

// The state of one X connection (one per window).
struct x11Display {
  xcb_connection_t* conn = nullptr;  // null once closed
  const xcb_screen_t* screen = nullptr;
  pixfmt::Visual visual;
  xcb_visualid_t visualID = 0;
  uint8_t depth = 0;
  xcb_colormap_t colormap = 0;
  int64_t maxRows = 0;  // largest image payload of one request, in bytes
  x11Keymap keymap;
  struct {
    xcb_atom_t embed = 0;      // "_XEMBED"
    xcb_atom_t embedInfo = 0;  // "_XEMBED_INFO"
    xcb_atom_t clipboard = 0;  // "CLIPBOARD"
    xcb_atom_t utf8 = 0;       // "UTF8_STRING"
    xcb_atom_t targets = 0;    // "TARGETS"
    xcb_atom_t paste = 0;      // "HARMEL_NATIVE_PASTE"
    xcb_atom_t wmName = XCB_ATOM_WM_NAME;
  } atoms;
  x11Window* window = nullptr;  // the one child while it is known to exist

  x11Window* find(xcb_window_t id) const noexcept;
  // Whether the connection failed or broke.
  bool broken() const noexcept { return conn == nullptr || xcb_connection_has_error(conn) != 0; }
  // The error of a checked request: the X error, a broken connection's error, or none.
  support::Error check(xcb_void_cookie_t cookie) const;
  // A reply, or the error that replaced it (err is then set).
  template <class R, class C, class F>
  xcbPtr<R> await(C cookie, F replyFn, support::Error& err) const {
    xcb_generic_error_t* e = nullptr;
    xcbPtr<R> r(replyFn(conn, cookie, &e));
    xcbPtr<xcb_generic_error_t> owned(e);
    if (e != nullptr) {
      err = support::Error(std::make_shared<XError>(*e));
      r.reset();
    } else if (!r) {
      err = connectionError(xcb_connection_has_error(conn));
    }
    return r;
  }
  // One GetInputFocus round trip: every event the server made before it is queued after it.
  void roundTrip() const;
  // Loads the keyboard and modifier maps of the server.
  support::Error loadKeymap();
};

class x11Window {
 public:
  x11Window(x11Display d, Window* w, InputMask input) : d(std::move(d)), w(w), input(input) {}

  support::Error resize(Size size);
  void setInput(InputMask mask);
  bool alive();
  void close();
  bool capture();
  void releaseCapture();
  void focus();
  struct mods {
    Modifiers mods;
    uint32_t raw;
  };
  mods modifiers();
  int pump(int limit);
  support::Error present(const Image& img, const pixfmt::Rectangle& r);

  // Opens the child under parent on a connection that was just made.
  static support::Result<std::unique_ptr<x11Window>> openChild(x11Display d, Window* w,
                                                               xcb_window_t parent,
                                                               const Options& o);

  static x11Window* of(Window& w) noexcept { return w.backend_.get(); }

  x11Display d;
  Window* w;
  xcb_window_t id = 0;
  xcb_gcontext_t gc = 0;
  int32_t width = 0;
  int32_t height = 0;
  InputMask input = 0;
  bool dead = false;
  std::vector<uint8_t> frame;
  bool frameOK = false;
  xcb_window_t embedder = 0;
  std::string copied;
  xcb_window_t pasteRequestor = 0;
  xcb_atom_t pasteTarget = 0;

 private:
  // Whether the connection still works; a broken one makes the window dead.
  bool connected();
  void flush();
  // SendEvent to dest with an empty mask (it reaches dest's creator); SendEvent always reads
  // 32 bytes, more than some event records hold.
  template <class E>
  void sendEvent(xcb_window_t dest, const E& e) {
    static_assert(sizeof(E) <= 32);
    char buf[32] = {};
    std::memcpy(buf, &e, sizeof(E));
    xcb_send_event(d.conn, 0, dest, XCB_EVENT_MASK_NO_EVENT, buf);
  }
  void handle(const xcb_generic_event_t& ev);
  void deliver(const Event& e);
  void put(xcb_drawable_t drawable, int32_t y0, int32_t y1);
  void setProperty(xcb_atom_t property, xcb_atom_t type, uint8_t format, uint32_t count,
                   const void* data);
  void supplyClipboard(const xcb_selection_request_event_t& r);
  void receiveClipboard(const xcb_selection_notify_event_t& e);
  Event keyEvent(EventKind kind, const xcb_key_press_event_t& k) const;
};

// The rows one PutImage carries: as many of stride bytes as fit maxRows, at least 1.
int64_t rowsPerRequest(int64_t maxRows, int64_t stride) noexcept;

// The backend of a window (tests reach the X state through it).
inline x11Window* backendOf(Window& w) noexcept { return x11Window::of(w); }

}  // namespace harmel::ui::native::detail
