/*
 * Checks keysym selection against a small hand-built keymap, and the case, character, key and
 * state conversions against tables of values. testMap builds the map and runs setModifiers on it,
 * so the lookup cases depend on the masks found there as well as on the symbols. The tables lean
 * on range ends and their neighbours, where an off-by-one would show.
 */
#include "harmel/pkg/ui/native/keymap.hpp"

#include <gtest/gtest.h>

#include <array>

namespace harmel::ui::native::detail {
namespace {

// The last two follow from the rows in testMap: Num_Lock sits in row 4, so 1 << 4 is 16, and
// Mode_switch in row 7, so 1 << 7 is 128.
constexpr uint32_t kShift = 1, kLock = 2, kNumLock = 16, kModeSwitch = 128;

// Keycodes from 8, four columns each.
x11Keymap testMap(uint32_t lockSym) {
  x11Keymap k;
  // Both must be set before setModifiers, which finds each key's symbols through them.
  k.minKeycode = 8;
  k.perCode = 4;
  const std::array<std::array<uint32_t, 4>, 10> codes = {{
      {0x61, 0, 0, 0},           // 8: only 'a'
      {0xFF9C, 0xFFB1, 0, 0},    // 9: KP_End, KP_1
      {0x31, 0x21, 0, 0},        // 10: '1', '!'
      {0x61, 0x41, 0xE4, 0xC4},  // 11: a, A; group 2: ä, Ä
      {lockSym, 0, 0, 0},        // 12: the Lock modifier's key
      {keysymNumLock, 0, 0, 0},  // 13
      {keysymModeSwitch, 0, 0, 0},  // 14
      {0x1000061, 0, 0, 0},      // 15: a Unicode keysym with a case pair
      {0xFF51, 0, 0, 0},         // 16: Left
      {keysymCapsLock, 0, 0, 0},  // 17: Caps_Lock on a row that is not Lock
  }};
  // Laid end to end, so column col of keycode c is at (c - 8) * 4 + col; keycode 11 column 2,
  // 0xE4, is entry 14.
  for (const auto& c : codes) k.syms.insert(k.syms.end(), c.begin(), c.end());
  // The trailing zeros are unused slots, which setModifiers skips. Keycode 13 is listed under
  // Control here and under Mod2 below.
  const uint8_t shift[] = {17, 0}, lock[] = {12, 0}, control[] = {13, 0}, none[] = {0, 0};
  const uint8_t mod2[] = {13, 0}, mod5[] = {14, 0};
  // The position in this array decides the modifier, so the order must stay Shift, Lock, Control,
  // Mod1 to Mod5.
  const std::span<const uint8_t> rows[8] = {shift, lock, control, none, mod2, none, none, mod5};
  k.setModifiers(rows);
  return k;
}

TEST(KeymapTest, FindsTheLockAndModeModifiers) {
  x11Keymap caps = testMap(keysymCapsLock);
  // Caps_Lock in the Shift row and Num_Lock in the Control row are not looked at.
  EXPECT_TRUE(caps.lockIsCaps);
  EXPECT_FALSE(caps.lockIsShift);
  EXPECT_EQ(caps.numLock, kNumLock);
  EXPECT_EQ(caps.modeSwitch, kModeSwitch);
  x11Keymap shiftLock = testMap(keysymShiftLock);
  EXPECT_FALSE(shiftLock.lockIsCaps);
  EXPECT_TRUE(shiftLock.lockIsShift);
  // With an arrow key as the Lock key, neither meaning of Lock applies.
  x11Keymap other = testMap(0xFF51);
  EXPECT_FALSE(other.lockIsCaps || other.lockIsShift);
}

TEST(KeymapTest, SelectsKeysymsByShiftLockNumLockAndGroup) {
  // The three maps differ only in the symbol on keycode 12, so a different result for the same
  // code and state comes from the meaning of Lock alone.
  const x11Keymap caps = testMap(keysymCapsLock);
  const x11Keymap shiftLock = testMap(keysymShiftLock);
  const x11Keymap plainLock = testMap(0xFF51);
  // Keycode 9 shows the keypad rule: Num_Lock picks 0xFFB1, and Shift or Shift Lock turns that
  // back to 0xFF9C, but Caps Lock does not. Keycode 8 has no second group, so Mode_switch leaves
  // it at 0x61.
  struct Case {
    const char* name;
    const x11Keymap* map;
    uint32_t code, state, want;
  } cases[] = {
      {"lone a", &caps, 8, 0, 0x61},
      {"lone a with Shift", &caps, 8, kShift, 0x41},
      {"lone a with CapsLock", &caps, 8, kLock, 0x41},
      {"lone a with CapsLock and Shift", &caps, 8, kLock | kShift, 0x41},
      {"digit with CapsLock", &caps, 10, kLock, 0x31},
      {"digit with CapsLock and Shift", &caps, 10, kLock | kShift, 0x21},
      {"digit with ShiftLock", &shiftLock, 10, kLock, 0x21},
      {"digit with a lock that is neither", &plainLock, 10, kLock, 0x31},
      {"keypad without NumLock", &caps, 9, 0, 0xFF9C},
      {"keypad with Shift only", &caps, 9, kShift, 0xFFB1},
      {"keypad with NumLock", &caps, 9, kNumLock, 0xFFB1},
      {"keypad with NumLock and Shift", &caps, 9, kNumLock | kShift, 0xFF9C},
      {"keypad with NumLock and CapsLock", &caps, 9, kNumLock | kLock, 0xFFB1},
      {"keypad with NumLock and ShiftLock", &shiftLock, 9, kNumLock | kLock, 0xFF9C},
      {"group 2 by Mode_switch", &caps, 11, kModeSwitch, 0xE4},
      {"group 2 with Shift", &caps, 11, kModeSwitch | kShift, 0xC4},
      {"no group 2 stays in group 1", &caps, 8, kModeSwitch, 0x61},
      {"Unicode keysym with Shift", &caps, 15, kShift, 0x1000041},
      {"no case pair", &caps, 16, kShift, 0xFF51},
      {"keycode below the map", &caps, 7, 0, 0},
      {"keycode past the map", &caps, 200, 0, 0},
  };
  // The name is printed on failure, since the code and state alone would not tell which rule
  // broke.
  for (const Case& c : cases) {
    EXPECT_EQ(c.map->lookup(c.code, c.state), c.want) << c.name;
  }
  // Without the column check this would read index 4, the first symbol of keycode 9, and return
  // 0xFF9C.
  EXPECT_EQ(caps.keysym(8, 4), 0u);  // column past perCode
}

TEST(KeymapTest, ConvertsCase) {
  // Covers both ends of each letter range and the symbols that must come back unchanged: 0xD7 and
  // 0xF7 inside the Latin-1 ranges, 0xDF and 0xFF just outside them. 0x10000C0 shows that Unicode
  // keysyms pair only for the ASCII letters.
  struct Case {
    uint32_t sym, lower, upper;
  } cases[] = {
      {0x41, 0x61, 0x41},  {0x5A, 0x7A, 0x5A},  {0x61, 0x61, 0x41},  {0x7A, 0x7A, 0x5A},
      {0xC0, 0xE0, 0xC0},  {0xDE, 0xFE, 0xDE},  {0xD7, 0xD7, 0xD7},  {0xE0, 0xE0, 0xC0},
      {0xFE, 0xFE, 0xDE},  {0xF7, 0xF7, 0xF7},  {0xDF, 0xDF, 0xDF},  {0xFF, 0xFF, 0xFF},
      {0x1000041, 0x1000061, 0x1000041},      {0x1000061, 0x1000061, 0x1000041},
      {0x10000C0, 0x10000C0, 0x10000C0},      {0xFF51, 0xFF51, 0xFF51},
  };
  for (const Case& c : cases) {
    const keysymCase got = convertCase(c.sym);
    EXPECT_EQ(got.lower, c.lower) << std::hex << c.sym;
    EXPECT_EQ(got.upper, c.upper) << std::hex << c.sym;
  }
}

TEST(KeymapTest, MapsKeysymsToCharactersAndKeys) {
  // Each keysym goes through both functions, so a row also states what the other one must refuse:
  // 0xFF0D is a key with no character, 0xFFB0 a character with no key. Only 0x20 gives both.
  struct Case {
    uint32_t sym;
    char32_t rune;
    native::Key key;
  } cases[] = {
      {0x20, U' ', KeySpace},         {0x7E, U'~', KeyNone},
      {0x7F, 0, KeyNone},             {0xA0, 0xA0, KeyNone},
      {0xFF, 0xFF, KeyNone},          {0x100, 0, KeyNone},
      {0x1000100, 0x100, KeyNone},    {0x110FFFF, 0x10FFFF, KeyNone},
      {0x1110000, 0, KeyNone},        {0x20AC, 0x20AC, KeyNone},
      {0xFFB0, U'0', KeyNone},        {0xFFB9, U'9', KeyNone},
      {0xFF80, U' ', KeyNone},        {0xFFAA, U'*', KeyNone},
      {0xFFAB, U'+', KeyNone},        {0xFFAC, U',', KeyNone},
      {0xFFAD, U'-', KeyNone},        {0xFFAE, U'.', KeyNone},
      {0xFFAF, U'/', KeyNone},        {0xFE20, 0, KeyBackTab},
      {0xFF08, 0, KeyBackspace},      {0xFF09, 0, KeyTab},
      {0xFF0D, 0, KeyEnter},          {0xFF8D, 0, KeyEnter},
      {0xFF1B, 0, KeyEscape},         {0xFF50, 0, KeyHome},
      {0xFF95, 0, KeyHome},           {0xFF51, 0, KeyLeft},
      {0xFF96, 0, KeyLeft},           {0xFF52, 0, KeyUp},
      {0xFF97, 0, KeyUp},             {0xFF53, 0, KeyRight},
      {0xFF98, 0, KeyRight},          {0xFF54, 0, KeyDown},
      {0xFF99, 0, KeyDown},           {0xFF55, 0, KeyPageUp},
      {0xFF9A, 0, KeyPageUp},         {0xFF56, 0, KeyPageDown},
      {0xFF9B, 0, KeyPageDown},       {0xFF57, 0, KeyEnd},
      {0xFF9C, 0, KeyEnd},            {0xFF63, 0, KeyInsert},
      {0xFF9E, 0, KeyInsert},         {0xFFFF, 0, KeyDelete},
      {0xFF9F, 0, KeyDelete},         {0xFFBE, 0, KeyF1},
      {0xFFC4, 0, native::Key(KeyF1 + 6)}, {0xFFC9, 0, KeyF12},
      {0xFFCA, 0, KeyNone},           {0xFF9D, 0, KeyNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keysymRune(c.sym), c.rune) << std::hex << c.sym;
    EXPECT_EQ(keysymKey(c.sym), c.key) << std::hex << c.sym;
  }
}

TEST(KeymapTest, ReadsModifiersAndButtonsFromTheState) {
  // Bits 16, 32 and 128 are set too but add nothing to the result.
  EXPECT_EQ(modifiersOf(1 | 2 | 4 | 8 | 16 | 32 | 64 | 128), ModShift | ModControl | ModAlt |
                                                                 ModMeta | ModCapsLock);
  // Pins the numeric values: the Shift and Meta flags together make 9.
  EXPECT_EQ(modifiersOf(1 | 64), 9);
  // 256 is a button bit, so it must not leak into the modifiers.
  EXPECT_EQ(modifiersOf(16 | 32 | 128 | 256), 0);
  // The result is 1 << ButtonLeft, so 2 means the left button is number 1.
  EXPECT_EQ(buttonsOf(256), 2);
  EXPECT_EQ(buttonsOf(512 | 1024), 4 | 8);
  // Buttons 4 and 5 and the Shift bit are all left out of the mask.
  EXPECT_EQ(buttonsOf(2048 | 4096 | 1), 0);
}

}  // namespace
}  // namespace harmel::ui::native::detail
