// Includes every header (so their layout assertions are compiled) and checks identifier bytes.
#include "harmel/include/vst3/vst3.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace harmel::vst3abi {
namespace {

// Copies the identifier into an array because a TUID parameter decays to a pointer, which
// EXPECT_EQ would compare by address. id must point to 16 readable bytes.
std::array<uint8_t, 16> Bytes(const TUID id) {
  std::array<uint8_t, 16> out{};
  std::memcpy(out.data(), id, 16);
  return out;
}

// The first word of IComponent_iid, 0xE831FF31, must be stored as E8, 31, FF, 31; little-endian
// order would give 31, FF, 31, E8 and queries by identifier would not match.
TEST(Identifiers, WordsAreLaidOutMostSignificantByteFirst) {
  struct Case {
    const char* name;
    const uint8_t* id;
    std::array<uint8_t, 16> want;
  };
  const Case cases[] = {
      {"IComponent", IComponent_iid,
       {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}},
      {"FUnknown", FUnknown_iid,
       {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
      {"IPluginFactory2", IPluginFactory2_iid,
       {0x00, 0x07, 0xB6, 0x50, 0xF2, 0x4B, 0x4C, 0x0B, 0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB}},
      {"ITimerHandler", ITimerHandler_iid,
       {0x10, 0xBD, 0xD9, 0x4F, 0x41, 0x42, 0x47, 0x74, 0x82, 0x1F, 0xAD, 0x8F, 0xEC, 0xA7, 0x2C, 0xA9}},
  };
  for (const Case& c : cases) EXPECT_EQ(Bytes(c.id), c.want) << c.name;
}

TEST(Identifiers, AllDiffer) {
  const uint8_t* ids[] = {
      FUnknown_iid, IPluginBase_iid, IPluginFactory_iid, IPluginFactory2_iid, IPluginFactory3_iid,
      IBStream_iid, IComponent_iid, IAudioProcessor_iid, IEditController_iid,
      IComponentHandler_iid, IComponentHandler2_iid, IMidiMapping_iid, IUnitInfo_iid,
      IParamValueQueue_iid, IParameterChanges_iid, IEventList_iid, IPlugView_iid, IPlugFrame_iid,
      IPlugViewContentScaleSupport_iid, IRunLoop_iid, ITimerHandler_iid, IEventHandler_iid};
  for (const uint8_t* a : ids) {
    for (const uint8_t* b : ids) {
      // Compares addresses to skip an identifier paired with itself. The 22 entries give 22 * 21 =
      // 462 comparisons, so each pair is tested in both orders.
      if (a != b) {
        EXPECT_FALSE(TUIDEquals(a, b));
      }
    }
  }
}

TEST(Identifiers, EqualsComparesRawBytesAndRefusesNull) {
  // Plain char instead of uint8_t: where char is signed, E8 reads as -24, so the comparison must
  // work on raw bytes, not widened values.
  const char raw[16] = {'\xE8', '\x31', '\xFF', '\x31', '\xF2', '\xD5', '\x43', '\x01',
                        '\x92', '\x8E', '\xBB', '\xEE', '\x25', '\x69', '\x78', '\x02'};
  EXPECT_TRUE(TUIDEquals(raw, IComponent_iid));
  EXPECT_FALSE(TUIDEquals(raw, IAudioProcessor_iid));
  EXPECT_FALSE(TUIDEquals(nullptr, FUnknown_iid));
}

}  // namespace
}  // namespace harmel::vst3abi
