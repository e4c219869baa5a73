#include "harmel/pkg/plugin/module_ready.hpp"

#include <atomic>

namespace harmel::plugin {

namespace {

constinit std::atomic<bool> initComplete{false};

}  // namespace

void WaitForModuleInit() noexcept {
  // Only a call racing the load ever sleeps here; afterwards this is one acquire load.
  while (!initComplete.load(std::memory_order_acquire)) initComplete.wait(false);
}

void MarkModuleInitComplete() noexcept {
  initComplete.store(true, std::memory_order_release);
  initComplete.notify_all();
}

bool ModuleInitComplete() noexcept { return initComplete.load(std::memory_order_acquire); }

}  // namespace harmel::plugin
