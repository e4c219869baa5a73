#include "harmel/pkg/framework/plugin/info.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace harmel::framework::plugin {
namespace {

using UID = std::array<uint8_t, 16>;

TEST(InfoTest, ValidateUIDRejectsOnlyAnEmptyID) {
  Info empty;
  support::Error err = empty.ValidateUID();
  ASSERT_TRUE(err);
  EXPECT_TRUE(support::Is(err, ErrEmptyPluginID()));
  EXPECT_EQ(err.Message(), "plugin ID cannot be empty");
  EXPECT_TRUE(Info{.ID = " "}.ValidateUID().ok());
}

// Expected values: `printf %s ID | md5sum`, then byte 6 = (b6 & 0x0F) | 0x40 and
// byte 8 = (b8 & 0x3F) | 0x80 applied by hand.
TEST(InfoTest, UIDIsTheDigestWithVersionAndVariantBits) {
  struct Case {
    const char* id;
    UID want;
  } cases[] = {
      // md5 365da921dd4f21dfbebdffa379b17c3d: byte 6 0x21 -> 0x41, byte 8 0xbe stays 0xbe
      {"com.example.test",
       {0x36, 0x5d, 0xa9, 0x21, 0xdd, 0x4f, 0x41, 0xdf, 0xbe, 0xbd, 0xff, 0xa3, 0x79, 0xb1, 0x7c,
        0x3d}},
      // md5 0cc175b9c0f1b6a831c399e269772661: byte 6 0xb6 -> 0x46, byte 8 0x31 -> 0xb1
      {"a",
       {0x0c, 0xc1, 0x75, 0xb9, 0xc0, 0xf1, 0x46, 0xa8, 0xb1, 0xc3, 0x99, 0xe2, 0x69, 0x77, 0x26,
        0x61}},
  };
  for (const auto& c : cases) EXPECT_EQ(Info{.ID = c.id}.UID(), c.want) << c.id;
}

TEST(InfoTest, UIDDependsOnTheIDAlone) {
  Info a{.ID = "x.one", .Name = "One", .Version = "1"};
  Info b{.ID = "x.one", .Name = "Other", .Version = "2", .Vendor = "V", .Category = "Fx"};
  Info c{.ID = "x.two"};
  EXPECT_EQ(a.UID(), b.UID());
  EXPECT_NE(a.UID(), c.UID());
  for (const Info& i : {a, c}) {
    UID u = i.UID();
    EXPECT_EQ(u[6] & 0xF0, 0x40);
    EXPECT_EQ(u[8] & 0xC0, 0x80);
  }
}

}  // namespace
}  // namespace harmel::framework::plugin
