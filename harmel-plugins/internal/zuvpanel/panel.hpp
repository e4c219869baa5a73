#pragma once
// The panel toolkit: the embedded X11 window of an editor, seen as a queue of simple events with
// raw X values (button numbers, state words, keysyms) that the editor polls on its timer, and a
// surface that shows RGBA frames.
//
// Threads: the host's UI thread only. The native window calls back into the panel only inside
// Next (its pump), on the same thread, so the queue takes no lock.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "harmel/pkg/plugin/contract/editor.hpp"
#include "harmel/pkg/ui/native/window.hpp"

namespace zuvpanel {

using harmel::plugin::EditorSize;

// Event kinds. NoEvent: an X event was taken from the queue but gave nothing to report.
inline constexpr int NoEvent = -1;
inline constexpr int Expose = 0;
inline constexpr int Press = 1;
inline constexpr int Release = 2;
inline constexpr int Motion = 3;
inline constexpr int Blur = 4;
inline constexpr int Destroy = 5;
inline constexpr int Choice = 6;  // a menu choice; never produced here
inline constexpr int Enter = 7;
inline constexpr int Leave = 8;
inline constexpr int KeyDown = 9;
inline constexpr int FocusIn = 10;
inline constexpr int Clipboard = 11;
inline constexpr int KeyUp = 12;

// Raw X values as events carry them: state bits, button numbers, keysyms.
inline constexpr uint32_t ShiftMask = 1;
inline constexpr uint32_t ControlMask = 4;
inline constexpr int Button1 = 1;
inline constexpr int Button3 = 3;
inline constexpr int Button4 = 4;
inline constexpr int Button5 = 5;
inline constexpr uint64_t KeyLeft = 65361;
inline constexpr uint64_t KeyRight = 65363;
inline constexpr uint64_t KeyUpArrow = 65362;
inline constexpr uint64_t KeyDownArrow = 65364;
inline constexpr uint64_t KeyHome = 65360;
inline constexpr uint64_t KeyEnd = 65367;
inline constexpr uint64_t KeyPageUp = 65365;
inline constexpr uint64_t KeyPageDown = 65366;
inline constexpr uint64_t KeyTab = 65289;
inline constexpr uint64_t KeyBackTab = 65056;
inline constexpr uint64_t KeyBackspace = 65288;
inline constexpr uint64_t KeyReturn = 65293;
inline constexpr uint64_t KeyEscape = 65307;
inline constexpr uint64_t KeyDelete = 65535;
inline constexpr uint64_t KeyKeypadEnter = 65421;
inline constexpr uint64_t KeyKeypadHome = 65429;
inline constexpr uint64_t KeyKeypadLeft = 65430;
inline constexpr uint64_t KeyKeypadRight = 65432;
inline constexpr uint64_t KeyKeypadEnd = 65436;
inline constexpr uint64_t KeyKeypadDelete = 65439;
inline constexpr uint64_t KeyKeypadAdd = 65451;
inline constexpr uint64_t KeyKeypadSubtract = 65453;
inline constexpr uint64_t KeyKeypadDecimal = 65454;
inline constexpr uint64_t KeyKeypadZero = 65456;
inline constexpr uint64_t KeyKeypadNine = 65465;

// One panel event; fields its kind does not use are zero.
struct Event {
  int Kind = NoEvent;
  int X = 0;  // window pixels
  int Y = 0;
  int Button = 0;          // X button number
  uint32_t Modifiers = 0;  // X state word
  uint64_t Key = 0;        // keysym
  uint32_t Keycode = 0;    // X keycode, only with physical keys
  std::string Text;
  bool HasText = false;
  bool operator==(const Event&) const = default;
};

class Window;
namespace detail {
struct access;
}

// [main-thread] Opens the panel's child window of size under parent ("X11EmbedWindowID"
// embedding) with title name and no input events selected. Null when the window cannot be
// opened; the reason is not passed on.
std::unique_ptr<Window> OpenX11(uintptr_t parent, EditorSize size, std::string_view name);

class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Closes the window if it is still open.
  ~Window();

  // [main-thread] The oldest queued event. With the queue empty, one pump round (after a round
  // trip) fills it; nullopt when the window is closed or that round found nothing, an event of
  // kind NoEvent when the X event it took gave nothing to report.
  std::optional<Event> Next();
  // [main-thread] Shows rgba (width x height pixels, rows of width x 4 bytes) scaled to the
  // window; a shorter buffer is not shown, and a failed presentation leaves the window as it was.
  void Draw(std::span<const uint8_t> rgba);
  // [main-thread] Resizes the window; false (the size kept) when the native window refuses.
  bool Resize(EditorSize size);
  // [main-thread] Closes the window and its X connection; queued events are dropped. Later calls
  // of every operation do nothing.
  void Close();

  // [main-thread] Forwarders to the native window; nothing (false, 0) once closed.
  void WatchInput();  // selects pointer hover, keys and focus
  bool Alive();
  bool Capture();     // grabs the pointer
  void EndCapture();  // releases the grab
  void Focus();
  uint32_t Modifiers();  // the pointer's X state word

 private:
  friend std::unique_ptr<Window> OpenX11(uintptr_t, EditorSize, std::string_view);
  friend struct detail::access;
  Window(int width, int height) : width_(width), height_(height) {}
  // Turns one native event into panel events; true when it queued any.
  bool handle(const harmel::ui::native::Event& e);

  std::unique_ptr<harmel::ui::native::Window> native_;
  std::deque<Event> queue_;
  int width_ = 0;
  int height_ = 0;
  bool physicalKeys_ = false;  // deliver key releases and keycodes; nothing sets it here
};

namespace detail {
// For tests: the panel's own dispatch, its native window and its stored state.
struct access {
  static bool handle(Window& w, const harmel::ui::native::Event& e) { return w.handle(e); }
  static harmel::ui::native::Window& native(Window& w) { return *w.native_; }
  static void setPhysicalKeys(Window& w, bool on) { w.physicalKeys_ = on; }
  static size_t queued(const Window& w) { return w.queue_.size(); }
  static EditorSize size(const Window& w) { return {w.width_, w.height_}; }
};
}  // namespace detail

}  // namespace zuvpanel
