#pragma once
// The parameters of one processor, in the order they were added (the index order the host sees).
//
// The map and the order are guarded by a read-write lock; the reads by index, the count and All
// hold it only for the lookup or copy. The lookup by ID (Get, GetOK, GetNormalized), which the
// audio thread makes once per parameter change, takes no lock at all: it reads an index of its
// own that Add keeps beside the map (see below) and allocates nothing. Results point at the
// shared Parameter objects, which live as long as the registry (it is never emptied); their
// values are read and written with the parameter's atomic operations.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "harmel/pkg/framework/param/parameter.hpp"
#include "support/error.hpp"

namespace harmel::framework::param {

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // [main-thread] Adds the parameters in order. An ID already present ends the call with
  // "parameter ID already registered: <id>"; the ones added before it stay registered.
  support::Error Add(std::shared_ptr<Parameter> param);
  support::Error Add(std::span<const std::shared_ptr<Parameter>> params);
  support::Error Add(std::initializer_list<std::shared_ptr<Parameter>> params) {
    return Add(std::span<const std::shared_ptr<Parameter>>(params.begin(), params.size()));
  }

  // [any-thread, real-time, lock-free] The parameter and true, or nullptr and false.
  std::pair<Parameter*, bool> GetOK(uint32_t id) const noexcept;
  // [any-thread, real-time, lock-free] The parameter or nullptr.
  Parameter* Get(uint32_t id) const noexcept { return GetOK(id).first; }
  // [any-thread, real-time, lock-free] (its normalized value, true), or (0, false).
  std::pair<double, bool> GetNormalized(uint32_t id) const noexcept;
  // [any-thread] The parameter at that place of the order, or nullptr.
  Parameter* GetByIndex(int32_t index) const noexcept;
  // [any-thread] The number of registered parameters.
  int32_t Count() const noexcept;
  // [main-thread] A new list of all parameters in order; later additions do not change it.
  std::vector<std::shared_ptr<Parameter>> All() const;

 private:
  // The lock-free index from ID to parameter: an open-addressing table, at most half full, whose
  // slots only ever go from empty to holding a parameter. Add fills a slot (the ID first, then
  // the parameter with release order) under the write lock; a reader that finds the parameter
  // with acquire order also sees its ID. When a table would pass half full, Add fills one of
  // twice the size and publishes it whole. Replaced tables stay until the registry goes, so a
  // reader still probing one is safe; together they are smaller than the current one.
  struct indexSlot {
    std::atomic<Parameter*> param{nullptr};
    uint32_t id = 0;  // written before param, never after
  };
  struct indexTable {
    explicit indexTable(size_t capacity)
        : mask(capacity - 1), slots(std::make_unique<indexSlot[]>(capacity)) {}
    size_t Capacity() const noexcept { return mask + 1; }
    size_t mask;  // capacity - 1; the capacity is a power of two
    std::unique_ptr<indexSlot[]> slots;
  };
  // Under the write lock: room in the index for count parameters.
  void reserveIndex(size_t count);
  // Under the write lock, with room reserved: enters p under id.
  static void insertIndexed(indexTable& table, uint32_t id, Parameter* p) noexcept;

  mutable std::shared_mutex mu_;
  std::unordered_map<uint32_t, std::shared_ptr<Parameter>> params_;
  std::vector<uint32_t> order_;
  std::atomic<const indexTable*> index_{nullptr};  // the current table, read without the lock
  std::vector<std::unique_ptr<indexTable>> indexTables_;  // every table made, under mu_
};

// An empty registry.
std::shared_ptr<Registry> NewRegistry();

}  // namespace harmel::framework::param
