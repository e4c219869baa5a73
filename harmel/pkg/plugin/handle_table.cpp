/*
 * Keeps type-erased shared references in one mutex-guarded map, each beside the type it was
 * entered under. A lookup succeeds only when number and type both match, which is what makes the
 * template's cast back from void sound.
 */
#include "harmel/pkg/plugin/handle_table.hpp"

#include <mutex>
#include <unordered_map>

#include "harmel/pkg/plugin/containment.hpp"
#include "support/format.hpp"

namespace harmel::plugin {

namespace {

struct handleEntry {
  std::shared_ptr<void> obj;
  std::type_index kind;
};

struct handleTable {
  std::mutex mu;
  // Starts at 1, so 0 is never issued, and only grows: after handles 1 and 2, deleting 1 still
  // makes the next one 3.
  uintptr_t next = 1;
  std::unordered_map<uintptr_t, handleEntry> entries;
};

// Built on first use and never destroyed, so no load-order or exit-order question arises.
handleTable& table() {
  static handleTable* t = new handleTable();
  return *t;
}

}  // namespace

namespace detail {

uintptr_t newHandleOf(std::shared_ptr<void> obj, std::type_index kind) {
  handleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  const uintptr_t h = t.next++;
  t.entries.emplace(h, handleEntry{std::move(obj), kind});
  return h;
}

std::shared_ptr<void> handleValueOf(uintptr_t h, std::type_index kind) {
  handleTable& t = table();
  // Carries the reason for the failure out of the locked block, so the message is built and thrown
  // with the mutex already free.
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(t.mu);
    auto it = t.entries.find(h);
    if (it != t.entries.end()) {
      if (it->second.kind == kind) return it->second.obj;
      known = true;
    }
  }
  if (known) throw Panic(support::Sprintf("plugin: handle %d names another kind of object", h));
  throw Panic(support::Sprintf("plugin: invalid handle %d", h));
}

}  // namespace detail

bool deleteHandle(uintptr_t h) noexcept {
  std::shared_ptr<void> dropped;  // released after the lock, so a destructor may use the table
  handleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.entries.find(h);
  if (it == t.entries.end()) return false;
  // Locals die in reverse order, so the lock, declared after dropped, is released before the
  // object can be destroyed.
  dropped = std::move(it->second.obj);
  t.entries.erase(it);
  return true;
}

std::size_t handleCount() noexcept {
  handleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  return t.entries.size();
}

}  // namespace harmel::plugin
