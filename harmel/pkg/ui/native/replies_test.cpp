// Replies are read within their own length, whatever their headers claim.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "harmel/pkg/ui/native/x11_window.hpp"

namespace harmel::ui::native::detail {
namespace {

// A reply buffer: the 32-byte header with the given fields, then extra 4-byte units of data.
template <class R>
std::vector<uint8_t> reply(uint32_t units, void (*fill)(R&)) {
  // The data is filled with 0x11, so it differs from a zeroed header; 4 units make 48 bytes in
  // all.
  std::vector<uint8_t> buf(32 + size_t(units) * 4, 0x11);
  R r{};
  r.response_type = 1;
  r.length = units;
  // Runs after the defaults, so a test can set counts that disagree with the length.
  fill(r);
  std::memcpy(buf.data(), &r, sizeof(R));
  return buf;
}

TEST(RepliesTest, ModifierRowsMustFitTheReply) {
  // Eight modifiers with 2 keycodes each need 16 bytes, exactly the 4 units present.
  auto fits = reply<xcb_get_modifier_mapping_reply_t>(
      4, [](auto& r) { r.keycodes_per_modifier = 2; });
  auto rows = modifierRows(*reinterpret_cast<const xcb_get_modifier_mapping_reply_t*>(fits.data()));
  ASSERT_TRUE(rows);
  // The last row must end where the buffer ends, not merely lie within it.
  EXPECT_EQ((*rows)[7].data() + 2, fits.data() + fits.size());
  // Three keycodes each would need 24 bytes, but only 16 follow the header.
  auto claimsMore = reply<xcb_get_modifier_mapping_reply_t>(
      4, [](auto& r) { r.keycodes_per_modifier = 3; });
  EXPECT_FALSE(
      modifierRows(*reinterpret_cast<const xcb_get_modifier_mapping_reply_t*>(claimsMore.data())));
}

TEST(RepliesTest, PropertyValueMustFitTheReply) {
  auto fits = reply<xcb_get_property_reply_t>(2, [](auto& r) {
    r.format = 8;
    r.value_len = 8;
  });
  auto v = propertyValue(*reinterpret_cast<const xcb_get_property_reply_t*>(fits.data()));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), 8u);
  // Three 32-bit values take 12 bytes and the reply carries 8, so no value may be returned.
  auto claimsMore = reply<xcb_get_property_reply_t>(2, [](auto& r) {
    r.format = 32;
    r.value_len = 3;
  });
  EXPECT_FALSE(propertyValue(*reinterpret_cast<const xcb_get_property_reply_t*>(claimsMore.data())));
}

}  // namespace
}  // namespace harmel::ui::native::detail
