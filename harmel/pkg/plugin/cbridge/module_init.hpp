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

// One member per initialiser, in the order they run; a NULL member is skipped.
struct ModuleInitSteps {
  void (*rasteriserConstants)();           // block constants of the rasteriser library
  void (*vst3Identifiers)();               // the cached VST 3 interface identifiers
  void (*dspKernelsAndWindows)();          // biquad and vector kernels, window metadata table
  void (*fontStore)();                     // lazy fallback-font loader, face cache, manifest loader
  void (*fftCycleCounterAndRegistries)();  // cycle counter, empty codelet registries, strategy names
  void (*fftCodeletRegistration)();        // permutation tables, twiddles, codelets, radix constants
  void (*fftEngineFunctions)();            // the FFT engine's function variables
  void (*dspChebyshevTable)();             // the Chebyshev power-basis table
  void (*nativeAndEditorAssets)();         // X11 log silencing, cursors, panel and editor assets
  // Last: the product sets the factory information and registers its classes. An error is
  // fatal to loading: it is written to standard error and the process aborts.
  support::Error (*registerProduct)();
};

// Defined by each module's main.
extern const ModuleInitSteps kModuleInitSteps;

// Runs kModuleInitSteps once and marks initialisation complete; a concurrent caller waits until
// that has finished. [any-thread]
void RunModuleInit() noexcept;

}  // namespace harmel::plugin::cbridge
