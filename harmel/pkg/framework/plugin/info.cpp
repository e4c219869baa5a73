#include "harmel/pkg/framework/plugin/info.hpp"

#include <md5.h>

namespace harmel::framework::plugin {
namespace {

std::array<uint8_t, 16> generateDeterministicUID(const std::string& id) noexcept {
  MD5_CTX md5;
  MD5Init(&md5);
  MD5Update(&md5, reinterpret_cast<const uint8_t*>(id.data()), id.size());
  std::array<uint8_t, 16> uid{};
  MD5Final(uid.data(), &md5);
  // Marks the digest as a version-4 UUID of the RFC 4122 variant, as class identifiers are.
  uid[6] = static_cast<uint8_t>((uid[6] & 0x0F) | 0x40);
  uid[8] = static_cast<uint8_t>((uid[8] & 0x3F) | 0x80);
  return uid;
}

}  // namespace

const support::Error& ErrEmptyPluginID() {
  static const support::Error err = support::New("plugin ID cannot be empty");
  return err;
}

std::array<uint8_t, 16> Info::UID() const noexcept { return generateDeterministicUID(ID); }

support::Error Info::ValidateUID() const {
  if (ID.empty()) return ErrEmptyPluginID();
  return support::Error();
}

}  // namespace harmel::framework::plugin
