#pragma once
// Keycode to keysym selection by the core protocol's rules, and keysym to key and character.
// No X calls: the window loads the maps from the server and hands them in.

#include <cstdint>
#include <span>
#include <vector>

#include "harmel/pkg/ui/native/event.hpp"

namespace harmel::ui::native::detail {

inline constexpr uint32_t keysymNoSymbol = 0;
inline constexpr uint32_t keysymNumLock = 0xFF7F;
inline constexpr uint32_t keysymModeSwitch = 0xFF7E;
inline constexpr uint32_t keysymCapsLock = 0xFFE5;
inline constexpr uint32_t keysymShiftLock = 0xFFE6;

// X state bits the selection reads.
inline constexpr uint32_t stateShift = 1;
inline constexpr uint32_t stateLock = 2;
inline constexpr uint32_t stateControl = 4;

struct x11Keymap {
  uint32_t minKeycode = 0;
  uint32_t perCode = 0;        // keysyms per keycode
  std::vector<uint32_t> syms;  // perCode keysyms per keycode from minKeycode
  uint16_t numLock = 0;        // modifier mask carrying Num_Lock, 0 for none
  uint16_t modeSwitch = 0;     // modifier mask carrying Mode_switch, 0 for none
  bool lockIsCaps = false;
  bool lockIsShift = false;

  // Keysym of code in column; 0 outside the map.
  uint32_t keysym(uint32_t code, uint32_t column) const noexcept;
  // Finds the lock, Num_Lock and Mode_switch modifiers. rows[m] holds the keycodes of
  // modifier m in the order Shift, Lock, Control, Mod1 .. Mod5 (0 for unused slots).
  void setModifiers(std::span<const std::span<const uint8_t>> rows) noexcept;
  // The keysym that code gives in X state.
  uint32_t lookup(uint32_t code, uint32_t state) const noexcept;
};

struct keysymCase {
  uint32_t lower;
  uint32_t upper;
};
keysymCase convertCase(uint32_t sym) noexcept;
// The character of sym, 0 for none.
char32_t keysymRune(uint32_t sym) noexcept;
native::Key keysymKey(uint32_t sym) noexcept;
// Modifiers of an X state word.
Modifiers modifiersOf(uint32_t state) noexcept;
// Held buttons of an X state word.
ButtonMask buttonsOf(uint32_t state) noexcept;

}  // namespace harmel::ui::native::detail
