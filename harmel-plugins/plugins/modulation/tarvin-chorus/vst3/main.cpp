// The module hosts load, "Tarvin Chorus.vst3": the load-time initialisation of every library the
// module contains, in dependency order, ending with the product's registration.

#include "harmel/pkg/plugin/cbridge/module_init.hpp"
#include "harmel/pkg/vst3/identifiers.hpp"
#include "support/error.hpp"

namespace {

// Sets the factory information and registers the chorus classes with the binding.
support::Error registerTarvinChorus() {
  // The chorus product registers its three classes here once it exists.
  return support::Error();
}

}  // namespace

namespace harmel::plugin::cbridge {

const ModuleInitSteps kModuleInitSteps = {
    .rasteriserConstants = nullptr,
    .vst3Identifiers = harmel::vst3::InitIdentifiers,
    .dspKernelsAndWindows = nullptr,
    .fontStore = nullptr,
    .fftCycleCounterAndRegistries = nullptr,
    .fftCodeletRegistration = nullptr,
    .fftEngineFunctions = nullptr,
    .dspChebyshevTable = nullptr,
    .nativeAndEditorAssets = nullptr,
    .registerProduct = registerTarvinChorus,
};

}  // namespace harmel::plugin::cbridge
