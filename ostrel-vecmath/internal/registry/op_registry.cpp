#include "ostrel-vecmath/internal/registry/op_registry.hpp"

#include <mutex>

namespace ostrel::vecmath::registry {

namespace {
// Constant-initialised: no constructor runs at load, so registrations may come in any order.
constinit OpRegistry global;
}  // namespace

void OpRegistry::Register(const OpEntry& entry) {
  std::unique_lock lock(mu);
  entries.push_back(entry);
  sorted = false;
}

std::vector<OpEntry> OpRegistry::Entries() const {
  std::shared_lock lock(mu);
  return entries;
}

bool OpRegistry::Sorted() const {
  std::shared_lock lock(mu);
  return sorted;
}

OpRegistry* Global() noexcept { return &global; }

}  // namespace ostrel::vecmath::registry
