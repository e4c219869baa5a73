/*
 * Initialises the module once, starting when the loader maps the library. The host-object hooks
 * are registered first, then the table and asset steps run in a fixed order, then the product is
 * registered, and only after that is completion marked. An error or exception on the way aborts
 * the process, so completion is never marked for a half-built module.
 */
#include "harmel/pkg/plugin/cbridge/module_init.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "harmel/bridge/component.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/host_objects.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"
#include "support/format.hpp"

namespace harmel::plugin::cbridge {

namespace {

// Constant initialisation makes the flag usable from the load-time constructor, whatever the order
// of dynamic initialisers.
constinit std::once_flag initOnce;

[[noreturn]] void failLoading(const std::string& line) noexcept {
  std::fputs(line.c_str(), stderr);
  std::abort();
}

void runSteps(const ModuleInitSteps& steps) noexcept {
  try {
    void (*const ordered[])() = {
        steps.rasteriserConstants,
        steps.vst3Identifiers,
        steps.dspKernelsAndWindows,
        steps.fontStore,
        steps.fftCycleCounterAndRegistries,
        steps.fftCodeletRegistration,
        steps.fftEngineFunctions,
        steps.dspChebyshevTable,
        steps.nativeAndEditorAssets,
    };
    for (void (*step)() : ordered) {
      // A null entry is skipped, so a step table may leave steps out.
      if (step != nullptr) step();
    }
    if (steps.registerProduct != nullptr) {
      if (support::Error err = steps.registerProduct()) {
        failLoading(support::Sprintf("harmel: %v\n", err));
      }
    }
  } catch (...) {
    // A module whose tables or classes are half made must not answer a host.
    logCurrentPanic("module initialisation");
    std::abort();
  }
}

// Starts the initialisation when the loader maps the library.
__attribute__((constructor)) void harmelModuleLoad() { RunModuleInit(); }

}  // namespace

void RunModuleInit() noexcept {
  // Concurrent callers wait here until the first has finished, and later ones return at once. A
  // step must not call RunModuleInit itself: it would wait for its own completion.
  std::call_once(initOnce, [] {
    RegisterHostObjects({.newComponent = bridge::createComponent});
    runSteps(kModuleInitSteps);
    MarkModuleInitComplete();
  });
}

}  // namespace harmel::plugin::cbridge
