#pragma once
// The description of one plug-in class.

#include <array>
#include <cstdint>
#include <string>

#include "support/error.hpp"

namespace harmel::framework::plugin {

// "plugin ID cannot be empty": the sentinel ValidateUID reports.
const support::Error& ErrEmptyPluginID();

struct Info {
  std::string ID{};        // unique class ID text; the class identifier is derived from it
  std::string Name{};      // the class name the host sees
  std::string Version{};   // carried, not reported by the factory
  std::string Vendor{};    // carried, not reported by the factory
  std::string Category{};  // carried, not reported by the factory

  // The 16-byte class identifier: the MD5 digest of ID with the UUID version-4 and RFC 4122
  // variant bits set, in digest order.
  std::array<uint8_t, 16> UID() const noexcept;
  // ErrEmptyPluginID when ID is empty, else success.
  support::Error ValidateUID() const;
};

}  // namespace harmel::framework::plugin
