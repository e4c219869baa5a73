#pragma once
// The native events a window's handler receives, with their kinds, buttons, modifiers and keys.

#include <cstdint>
#include <string>

namespace harmel::ui::native {

namespace detail {
class x11Window;
}

enum EventKind : uint8_t {
  EventNone = 0,  // never produced by the X11 backend
  EventExpose = 1,
  EventPointerDown = 2,
  EventPointerUp = 3,
  EventPointerMove = 4,
  EventPointerEnter = 5,
  EventPointerLeave = 6,
  EventWheel = 7,
  EventKeyDown = 8,
  EventKeyUp = 9,
  EventFocusIn = 10,
  EventFocusOut = 11,
  EventCaptureLost = 12,  // never produced by the X11 backend
  EventDestroyed = 13,
  EventClipboard = 14,
  EventBackingChanged = 15,  // never produced by the X11 backend
};

enum Button : uint8_t {
  ButtonNone = 0,
  ButtonLeft = 1,
  ButtonMiddle = 2,
  ButtonRight = 3,
  ButtonX1 = 4,
  ButtonX2 = 5,
};

// Bit number Button for each held button.
using ButtonMask = uint8_t;

using Modifiers = uint8_t;
inline constexpr Modifiers ModShift = 1;
inline constexpr Modifiers ModControl = 2;
inline constexpr Modifiers ModAlt = 4;
inline constexpr Modifiers ModMeta = 8;
inline constexpr Modifiers ModCapsLock = 16;

enum Key : uint8_t {
  KeyNone = 0,
  KeyLeft = 1,
  KeyRight = 2,
  KeyUp = 3,
  KeyDown = 4,
  KeyHome = 5,
  KeyEnd = 6,
  KeyPageUp = 7,
  KeyPageDown = 8,
  KeyTab = 9,
  KeyBackTab = 10,
  KeyEnter = 11,
  KeyEscape = 12,
  KeyBackspace = 13,
  KeyDelete = 14,
  KeyInsert = 15,
  KeySpace = 16,
  KeyF1 = 17,
  KeyF12 = 28,
};

// One translated event, passed by value; fields its kind does not use are zero.
struct Event {
  EventKind Kind = EventNone;
  double X = 0;  // pixels relative to the window
  double Y = 0;
  native::Button Button = ButtonNone;
  ButtonMask Buttons = 0;  // held before the event
  Modifiers Mods = 0;
  int Clicks = 0;
  double WheelX = 0;  // steps
  double WheelY = 0;
  bool Precise = false;  // never set by the X11 backend
  native::Key Key = KeyNone;
  char32_t Rune = 0;  // 0 for none
  bool Repeat = false;  // never set by the X11 backend
  uint32_t RawButton = 0;  // X button number
  uint32_t RawKey = 0;     // keysym
  uint32_t RawState = 0;   // X state word
  std::string Text;
  bool Ok = false;

  // The X keycode of a key event.
  uint32_t X11Keycode() const noexcept { return x11Keycode; }

 private:
  friend class detail::x11Window;
  uint32_t x11Keycode = 0;
};

}  // namespace harmel::ui::native
