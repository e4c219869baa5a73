/*
 * Turns an X keycode and state word into a keysym, and a keysym into a character or a key. The
 * map's minKeycode, perCode and syms have to be filled before setModifiers runs, because it reads
 * them through keysym; lookup then relies on the masks and lock flags it leaves behind. The
 * remaining functions use no map: they work on a bare keysym or state word.
 */
#include "harmel/pkg/ui/native/keymap.hpp"

namespace harmel::ui::native::detail {

uint32_t x11Keymap::keysym(uint32_t code, uint32_t column) const noexcept {
  // The lower bound is tested first because the subtraction below is unsigned and would wrap.
  if (code < minKeycode || column >= perCode) return keysymNoSymbol;
  // Computed in 64 bits so a large keycode cannot wrap round to a valid index. With minKeycode 8
  // and perCode 4, code 11 column 2 is index 14.
  const uint64_t i = uint64_t(code - minKeycode) * perCode + column;
  return i < syms.size() ? syms[i] : keysymNoSymbol;
}

void x11Keymap::setModifiers(std::span<const std::span<const uint8_t>> rows) noexcept {
  // Cleared first, so a second call after a mapping change keeps nothing of the old one.
  numLock = 0;
  modeSwitch = 0;
  lockIsCaps = false;
  lockIsShift = false;
  for (size_t m = 0; m < rows.size() && m < 8; ++m) {
    if (m == 0 || m == 2) continue;  // Shift and Control say nothing about the locks
    for (uint8_t code : rows[m]) {
      if (code == 0) continue;
      for (uint32_t col = 0; col < perCode; ++col) {
        const uint32_t sym = keysym(code, col);
        if (m == 1) {
          if (sym == keysymCapsLock) lockIsCaps = true;
          if (sym == keysymShiftLock) lockIsShift = true;
        } else {
          // The mask is the row's own state bit: row 4 gives 16. If several rows carry the symbol,
          // the last one wins.
          if (sym == keysymNumLock) numLock = uint16_t(1u << m);
          if (sym == keysymModeSwitch) modeSwitch = uint16_t(1u << m);
        }
      }
    }
  }
}

uint32_t x11Keymap::lookup(uint32_t code, uint32_t state) const noexcept {
  uint32_t base = 0;
  // Group 2 applies only if the key has a symbol there; otherwise the key keeps its group 1
  // meaning.
  if (modeSwitch != 0 && (state & modeSwitch) != 0 &&
      (keysym(code, 2) != keysymNoSymbol || keysym(code, 3) != keysymNoSymbol)) {
    base = 2;
  }
  uint32_t first = keysym(code, base);
  uint32_t second = keysym(code, base + 1);
  // A lone symbol fills both places: 0x61 becomes 0x61 and 0x41, while 0xFF51 has no case pair and
  // is used twice.
  if (second == keysymNoSymbol) {
    const keysymCase c = convertCase(first);
    if (c.lower == c.upper) {
      second = first;
    } else {
      first = c.lower;
      second = c.upper;
    }
  }
  const bool shift = (state & stateShift) != 0;
  const bool lock = (state & stateLock) != 0;
  // On keypad symbols Num_Lock reverses Shift, so this must come before the ordinary rules. Caps
  // Lock has no effect here.
  if (numLock != 0 && (state & numLock) != 0 && second >= 0xFF80 && second <= 0xFFBD) {
    return shift || (lock && lockIsShift) ? first : second;
  }
  if (!shift && !lock) return first;
  // Caps Lock changes case only, so a digit key still gives its digit.
  if (!shift && lock && lockIsCaps) return convertCase(first).upper;
  if (shift && lock && lockIsCaps) return convertCase(second).upper;
  if (shift) return second;
  if (lock && lockIsShift) return second;
  return first;
}

keysymCase convertCase(uint32_t sym) noexcept {
  // 0xD7 lies among the capitals but has no lower case, as 0xF7 has no upper.
  if ((sym >= 0x41 && sym <= 0x5A) || (sym >= 0xC0 && sym <= 0xDE && sym != 0xD7)) {
    return {sym + 0x20, sym};
  }
  if ((sym >= 0x61 && sym <= 0x7A) || (sym >= 0xE0 && sym <= 0xFE && sym != 0xF7)) {
    return {sym, sym - 0x20};
  }
  if (sym >= 0x1000000) {
    keysymCase c{sym, sym};
    if (sym >= 0x1000041 && sym <= 0x100005A) c.lower = sym + 0x20;
    if (sym >= 0x1000061 && sym <= 0x100007A) c.upper = sym - 0x20;
    return c;
  }
  return {sym, sym};
}

char32_t keysymRune(uint32_t sym) noexcept {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return sym;
  if (sym >= 0x1000100 && sym <= 0x110FFFF) return sym - 0x1000000;
  if (sym >= 0xFFB0 && sym <= 0xFFB9) return U'0' + (sym - 0xFFB0);
  switch (sym) {
    case 0x20AC: return 0x20AC;
    case 0xFF80: return U' ';
    case 0xFFAA: return U'*';
    case 0xFFAB: return U'+';
    case 0xFFAC: return U',';
    case 0xFFAD: return U'-';
    case 0xFFAE: return U'.';
    case 0xFFAF: return U'/';
    default: return 0;
  }
}

native::Key keysymKey(uint32_t sym) noexcept {
  // Relies on consecutive function key values: 0xFFC4 gives KeyF1 + 6.
  if (sym >= 0xFFBE && sym <= 0xFFC9) return native::Key(KeyF1 + (sym - 0xFFBE));
  switch (sym) {
    case 0x0020: return KeySpace;
    case 0xFE20: return KeyBackTab;
    case 0xFF08: return KeyBackspace;
    case 0xFF09: return KeyTab;
    case 0xFF0D: case 0xFF8D: return KeyEnter;
    case 0xFF1B: return KeyEscape;
    case 0xFF50: case 0xFF95: return KeyHome;
    case 0xFF51: case 0xFF96: return KeyLeft;
    case 0xFF52: case 0xFF97: return KeyUp;
    case 0xFF53: case 0xFF98: return KeyRight;
    case 0xFF54: case 0xFF99: return KeyDown;
    case 0xFF55: case 0xFF9A: return KeyPageUp;
    case 0xFF56: case 0xFF9B: return KeyPageDown;
    case 0xFF57: case 0xFF9C: return KeyEnd;
    case 0xFF63: case 0xFF9E: return KeyInsert;
    case 0xFFFF: case 0xFF9F: return KeyDelete;
    default: return KeyNone;
  }
}

Modifiers modifiersOf(uint32_t state) noexcept {
  Modifiers m = 0;
  if (state & 1) m |= ModShift;
  if (state & 4) m |= ModControl;
  if (state & 8) m |= ModAlt;
  if (state & 64) m |= ModMeta;
  if (state & 2) m |= ModCapsLock;
  return m;
}

ButtonMask buttonsOf(uint32_t state) noexcept {
  ButtonMask b = 0;
  if (state & 256) b |= 1u << ButtonLeft;
  if (state & 512) b |= 1u << ButtonMiddle;
  if (state & 1024) b |= 1u << ButtonRight;
  return b;
}

}  // namespace harmel::ui::native::detail
