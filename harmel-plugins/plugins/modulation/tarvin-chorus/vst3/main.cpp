// The module hosts load, "Tarvin Chorus.vst3": the load-time initialisation of every library the
// module contains, in dependency order, ending with the product's registration.

#include "harmel-plugins/plugins/modulation/tarvin-chorus/classes.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_x11.hpp"
#include "harmel/pkg/plugin/cbridge/module_init.hpp"
#include "harmel/pkg/vst3/identifiers.hpp"
#include "ostrel-dsp/dsp/init.hpp"
#include "ostrel-fft/init/init.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/transform/stockham.hpp"
#include "support/error.hpp"

namespace {

// Sets the factory information and registers the chorus classes with the binding. A failure
// is fatal: MustRegister raises it and the module does not finish loading.
support::Error registerTarvinChorus() {
  tarvinchorus::Product().MustRegister();
  return support::Error();
}

// The FFT calibration's busy wait with the kernel tables and the codelet registration inside it;
// the registration step that follows then finds its work done.
void fftCycleCounterRegistriesAndCodelets() {
  ostrel::fft::InitCycleCounterAndRegistriesAround(ostrel::fft::kernels::InitCodeletRegistration);
}

}  // namespace

namespace harmel::plugin::cbridge {

const ModuleInitSteps kModuleInitSteps = {
    .rasteriserConstants = nullptr,
    .vst3Identifiers = harmel::vst3::InitIdentifiers,
    .dspKernelsAndWindows = ostrel::dsp::InitKernels,
    .fontStore = nullptr,
    .fftCycleCounterAndRegistries = fftCycleCounterRegistriesAndCodelets,
    .fftCodeletRegistration = ostrel::fft::kernels::InitCodeletRegistration,
    .fftEngineFunctions = ostrel::fft::InitEngineFunctions,
    .dspChebyshevTable = ostrel::dsp::InitChebyshevTable,
    .nativeAndEditorAssets = tarvinchorus::InitEditorAssets,
    .registerProduct = registerTarvinChorus,
};

}  // namespace harmel::plugin::cbridge
