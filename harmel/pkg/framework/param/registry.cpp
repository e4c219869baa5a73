/*
 * Registers parameters and finds them by ID or by position. For each parameter, Add checks for
 * null and duplicates, makes room, then enters it in the map, the order and the index, all under
 * the exclusive lock. GetOK probes the published index table without the lock, while GetByIndex,
 * Count and All take it shared.
 */
#include "harmel/pkg/framework/param/registry.hpp"

#include <mutex>

#include "support/format.hpp"

namespace harmel::framework::param {

namespace {

const support::Error& errNullParameter() {
  static const support::Error e = support::New("parameter must not be null");
  return e;
}

// Must be a power of two: capacities are doublings of it, and the mask is the capacity minus 1.
constexpr size_t kMinIndexCapacity = 16;

// The slot where the search for id starts (multiplicative hashing, so nearby IDs spread out).
size_t homeSlot(uint32_t id, size_t mask) noexcept {
  // Uses the upper half of the 64-bit product. With 16 slots, ID 1 starts at slot 9 and ID 2 at
  // slot 2.
  return static_cast<size_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

void Registry::reserveIndex(size_t count) {
  const indexTable* current = index_.load(std::memory_order_relaxed);
  // A table of 16 slots serves up to 8 parameters; the ninth calls for 32.
  if (current != nullptr && count * 2 <= current->Capacity()) return;
  size_t capacity = kMinIndexCapacity;
  while (capacity < count * 2) capacity *= 2;
  auto table = std::make_unique<indexTable>(capacity);
  if (current != nullptr) {
    // The new table is still private here, so readers keep using the old one until the store
    // below.
    for (size_t i = 0; i < current->Capacity(); ++i) {
      const indexSlot& slot = current->slots[i];
      if (Parameter* p = slot.param.load(std::memory_order_relaxed)) {
        insertIndexed(*table, slot.id, p);
      }
    }
  }
  // Reserving first means the push_back cannot fail. If the reserve throws, the published table is
  // still the old one.
  indexTables_.reserve(indexTables_.size() + 1);
  const indexTable* published = table.get();
  indexTables_.push_back(std::move(table));
  // Pairs with the acquire load in GetOK, so a reader that sees the pointer also sees the copied
  // slots.
  index_.store(published, std::memory_order_release);
}

// Does not look for an existing entry with this ID; Add has already ruled that out through the
// map.
void Registry::insertIndexed(indexTable& table, uint32_t id, Parameter* p) noexcept {
  size_t i = homeSlot(id, table.mask);
  while (table.slots[i].param.load(std::memory_order_relaxed) != nullptr) i = (i + 1) & table.mask;
  table.slots[i].id = id;
  table.slots[i].param.store(p, std::memory_order_release);
}

support::Error Registry::Add(std::shared_ptr<Parameter> param) {
  return Add(std::span<const std::shared_ptr<Parameter>>(&param, 1));
}

support::Error Registry::Add(std::span<const std::shared_ptr<Parameter>> params) {
  std::unique_lock lock(mu_);
  for (const std::shared_ptr<Parameter>& p : params) {
    if (!p) return errNullParameter();
    // Also catches a repeat within the same list, since each parameter is entered before the next
    // is checked.
    if (params_.contains(p->ID)) return support::Errorf("%w: %d", ErrDuplicateID(), p->ID);
    // Room in the order and the index first, so a failed allocation leaves the map, the order
    // and the index's entries unchanged.
    order_.reserve(order_.size() + 1);
    reserveIndex(params_.size() + 1);
    // The last step that can fail; the two after it use room already reserved.
    params_.emplace(p->ID, p);
    order_.push_back(p->ID);
    // The current table, which only this writer changes.
    insertIndexed(*indexTables_.back(), p->ID, p.get());
  }
  return support::Error();
}

std::pair<Parameter*, bool> Registry::GetOK(uint32_t id) const noexcept {
  const indexTable* table = index_.load(std::memory_order_acquire);
  if (table == nullptr) return {nullptr, false};
  // The table always has an empty slot, so the search ends.
  for (size_t i = homeSlot(id, table->mask);; i = (i + 1) & table->mask) {
    const indexSlot& slot = table->slots[i];
    Parameter* p = slot.param.load(std::memory_order_acquire);
    // Slots are never emptied, so a gap proves the ID is absent from this table. A reader still on
    // a replaced table can miss a later addition.
    if (p == nullptr) return {nullptr, false};
    if (slot.id == id) return {p, true};
  }
}

std::pair<double, bool> Registry::GetNormalized(uint32_t id) const noexcept {
  auto [p, ok] = GetOK(id);
  if (!ok) return {0, false};
  return {p->GetNormalized(), true};
}

Parameter* Registry::GetByIndex(int32_t index) const noexcept {
  std::shared_lock lock(mu_);
  if (index < 0 || static_cast<size_t>(index) >= order_.size()) return nullptr;
  auto it = params_.find(order_[static_cast<size_t>(index)]);
  return it == params_.end() ? nullptr : it->second.get();
}

int32_t Registry::Count() const noexcept {
  std::shared_lock lock(mu_);
  return static_cast<int32_t>(order_.size());
}

std::vector<std::shared_ptr<Parameter>> Registry::All() const {
  std::shared_lock lock(mu_);
  std::vector<std::shared_ptr<Parameter>> out;
  out.reserve(order_.size());
  for (uint32_t id : order_) out.push_back(params_.at(id));
  return out;
}

std::shared_ptr<Registry> NewRegistry() { return std::make_shared<Registry>(); }

}  // namespace harmel::framework::param
