#include "harmel/pkg/plugin/echo_filter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace harmel::plugin {

namespace {

// The bits a value is compared by: clamped to [0, 1] as the controller stores it, -0 as +0.
uint64_t keyOf(double v) noexcept {
  if (!(v > 0)) v = 0;
  if (v > 1) v = 1;
  return std::bit_cast<uint64_t>(v);
}

}  // namespace

echoFilter::echoFilter(std::span<const uint32_t> ids)
    : params_(std::make_unique<parameter[]>(ids.size())), count_(ids.size()) {
  std::vector<uint32_t> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < count_; ++i) params_[i].id = sorted[i];
}

echoFilter::parameter* echoFilter::find(uint32_t id) noexcept {
  parameter* const first = params_.get();
  parameter* const last = first + count_;
  parameter* const p = std::lower_bound(
      first, last, id, [](const parameter& q, uint32_t want) { return q.id < want; });
  return p != last && p->id == id ? p : nullptr;
}

void echoFilter::Record(uint32_t id, double v) noexcept {
  parameter* p = find(id);
  if (p == nullptr || !std::isfinite(v)) return;
  const uint64_t key = keyOf(v);
  const uint64_t generation = generation_.fetch_add(1) + 1;
  const uint64_t floor = p->floor.load();
  slot* oldest = &p->slots[0];
  uint64_t oldestGeneration = UINT64_MAX;
  for (slot& s : p->slots) {
    uint64_t g = s.generation.load();
    if (g <= floor) g = 0;  // consumed, empty or forgotten
    if (g != 0 && s.bits.load() == key) {
      // Tagged anew; a consume racing with this leaves it consumed, which is as good.
      s.generation.compare_exchange_strong(g, generation);
      return;
    }
    if (g < oldestGeneration) {
      oldestGeneration = g;
      oldest = &s;
    }
  }
  // Emptied first, so a reader never pairs the new value with the old generation.
  oldest->generation.store(0);
  oldest->bits.store(key);
  oldest->generation.store(generation);
}

bool echoFilter::TakeEcho(uint32_t id, double v) noexcept {
  parameter* p = find(id);
  if (p == nullptr || !std::isfinite(v)) return false;
  const uint64_t key = keyOf(v);
  const uint64_t floor = p->floor.load();
  for (slot& s : p->slots) {
    uint64_t g = s.generation.load();
    if (g <= floor) continue;
    const uint64_t bits = s.bits.load();
    if (bits != key) continue;
    // Consumed only if the slot still holds what was compared (not rewritten meanwhile).
    if (s.generation.compare_exchange_strong(g, 0)) return true;
  }
  return false;
}

void echoFilter::Forget(uint32_t id) noexcept {
  if (parameter* p = find(id)) p->floor.store(generation_.load());
}

}  // namespace harmel::plugin
