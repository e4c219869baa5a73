// The recording module: a product whose processor writes down what the process road shows it
// (recording_processor.cpp), with an allocation counter of its own (allocation_counter.cpp).

#include "harmel/pkg/plugin/cbridge/module_init.hpp"
#include "harmel/pkg/vst3/identifiers.hpp"

namespace harmel::tests::host::testmodule {
support::Error RegisterRecordingProduct();
}  // namespace harmel::tests::host::testmodule

namespace harmel::plugin::cbridge {

const ModuleInitSteps kModuleInitSteps = {
    .vst3Identifiers = harmel::vst3::InitIdentifiers,
    .registerProduct = harmel::tests::host::testmodule::RegisterRecordingProduct,
};

}  // namespace harmel::plugin::cbridge
