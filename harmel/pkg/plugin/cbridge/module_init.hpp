#pragma once
// The module's load-time initialisation: every library's initialiser, in dependency order, once.
//
// Each module's main defines kModuleInitSteps; an ELF constructor of this package runs them when
// the library is loaded and then marks initialisation complete (harmel/pkg/plugin/
// module_ready.hpp), which every export and every binding entry waits for. No table or registry
// of the module is a global with a dynamic constructor, so nothing depends on the order in which
// the loader runs constructors.

#include "support/error.hpp"

namespace harmel::plugin::cbridge {

// One member per initialiser, in the order they run; a NULL (left out) member is skipped.
struct ModuleInitSteps {
  // Block constants of the rasteriser library.
  void (*rasteriserConstants)() = nullptr;
  // The cached VST 3 interface identifiers.
  void (*vst3Identifiers)() = nullptr;
  // Biquad and vector kernels, window metadata table.
  void (*dspKernelsAndWindows)() = nullptr;
  // Lazy fallback-font loader, face cache, manifest loader.
  void (*fontStore)() = nullptr;
  // Cycle counter, empty codelet registries, strategy names.
  void (*fftCycleCounterAndRegistries)() = nullptr;
  // Permutation tables, twiddles, codelets, radix constants.
  void (*fftCodeletRegistration)() = nullptr;
  // The FFT engine's function variables.
  void (*fftEngineFunctions)() = nullptr;
  // The Chebyshev power-basis table.
  void (*dspChebyshevTable)() = nullptr;
  // X11 log silencing, cursors, panel and editor assets.
  void (*nativeAndEditorAssets)() = nullptr;
  // Last: the product sets the factory information and registers its classes. An error is
  // fatal to loading: it is written to standard error and the process aborts.
  support::Error (*registerProduct)() = nullptr;
};

// Defined by each module's main.
extern const ModuleInitSteps kModuleInitSteps;

// Runs kModuleInitSteps once and marks initialisation complete; a concurrent caller waits until
// that has finished. [any-thread]
void RunModuleInit() noexcept;

}  // namespace harmel::plugin::cbridge
