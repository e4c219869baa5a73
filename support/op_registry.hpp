#pragma once
// A kernel registry: one entry per instruction-set level, appended while the module loads. Both
// kernel libraries keep one of their own entry type. Nothing looks entries up or sorts them;
// Priority and sorted are only recorded, so no caller may rely on an order or a choice.
//
// A library declares its instantiation extern and instantiates it in one baseline unit, so no
// unit built for a wider instruction set ever holds a copy of this code.

#include <mutex>
#include <shared_mutex>
#include <vector>

namespace support {

template <class Entry>
class OpRegistry {
 public:
  // Appends a copy of entry and clears sorted. Registering the same level twice gives two
  // entries. [main-thread & loading]
  void Register(const Entry& entry) {
    std::unique_lock lock(mu);
    entries.push_back(entry);
    sorted = false;
  }

  // A copy of the entries in registration order. [any-thread]
  std::vector<Entry> Entries() const {
    std::shared_lock lock(mu);
    return entries;
  }

  bool Sorted() const {
    std::shared_lock lock(mu);
    return sorted;
  }

 private:
  mutable std::shared_mutex mu;
  std::vector<Entry> entries;
  bool sorted = false;
};

}  // namespace support
