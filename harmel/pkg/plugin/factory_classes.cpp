/*
 * Builds a table of plug-in classes privately, validates it entry by entry, and publishes it with
 * one atomic pointer exchange. Every error return comes before that exchange, so a failed
 * registration leaves the current table in place.
 */
#include "harmel/pkg/plugin/factory_classes.hpp"

#include <atomic>
#include <utility>

#include "harmel/pkg/framework/plugin/info.hpp"
#include "support/format.hpp"

namespace harmel::plugin {

namespace {

constinit std::atomic<const factoryTable*> publishedClasses{nullptr};

}  // namespace

const factoryTable* factoryClasses() noexcept {
  // Acquire pairs with the release half of the exchange in RegisterClasses, so a reader that sees
  // the pointer also sees the finished table.
  return publishedClasses.load(std::memory_order_acquire);
}

support::Error RegisterClasses(const std::vector<std::shared_ptr<Plugin>>& plugins) {
  if (plugins.empty()) return support::New("register classes: at least one plugin is required");
  auto table = std::make_unique<factoryTable>();
  table->classes.reserve(plugins.size());
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    if (!plugins[i]) return support::Errorf("register class %d: plugin is nil", i);
    framework::plugin::Info info = plugins[i]->GetInfo();
    if (support::Error err = info.ValidateUID()) {
      return support::Errorf("register class %d: %w", i, err);
    }
    const std::array<uint8_t, 16> cid = info.UID();
    for (const factoryClass& earlier : table->classes) {
      if (earlier.cid == cid) {
        return support::Errorf("register class %d: duplicate class ID for %q", i, info.ID);
      }
    }
    table->classes.push_back(factoryClass{plugins[i], cid, std::move(info.Name)});
  }
  // The replaced table stays reachable from the new one: a reader may still be using it.
  const factoryTable* previous = publishedClasses.load(std::memory_order_relaxed);
  do {
    // A failed exchange reloads previous, so the link must be set again on each attempt.
    table->replaced = previous;
  } while (!publishedClasses.compare_exchange_weak(previous, table.get(), std::memory_order_acq_rel,
                                                   std::memory_order_relaxed));
  // The published pointer now refers to the table; without this the unique_ptr would free it on
  // return.
  table.release();
  return support::Error();
}

}  // namespace harmel::plugin
