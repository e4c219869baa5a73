#pragma once
// The class table: the plug-in classes the factory offers, in registration order; and the
// factory information it reports.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "harmel/pkg/plugin/contract/plugin.hpp"
#include "support/error.hpp"

namespace harmel::plugin {

// One entry of the class table.
struct factoryClass {
  std::shared_ptr<Plugin> plugin;
  std::array<uint8_t, 16> cid{};  // the class identifier, as the host's TUID bytes
  std::string name;               // Info.Name
};

// A published class table. It is never changed or freed after publication: readers load it
// without a lock and may still hold an older one.
struct factoryTable {
  std::vector<factoryClass> classes;
  const factoryTable* replaced = nullptr;  // the table this one replaced, kept reachable
};

// The current class table, or nullptr before the first successful RegisterClasses. [any-thread]
const factoryTable* factoryClasses() noexcept;

// Builds the class table from plugins (their GetInfo, read once each) and publishes it,
// replacing any earlier one. Fails, publishing nothing, on an empty list, a nil plug-in, an
// empty ID or an identifier already taken by an earlier plug-in of the list. [main-thread & loading]
support::Error RegisterClasses(const std::vector<std::shared_ptr<Plugin>>& plugins);

// What getFactoryInfo reports: the binding's own defaults until SetFactoryInfo replaces them.
// Written only during load, read lock-free afterwards.
const FactoryInfo& globalFactoryInfo() noexcept;

// Replaces all three fields at once (an empty Email reports an empty e-mail). [main-thread & loading]
void SetFactoryInfo(FactoryInfo info);

}  // namespace harmel::plugin
