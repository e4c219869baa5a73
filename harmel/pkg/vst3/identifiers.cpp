/*
 * Holds the binding's own interface identifiers and fills them from the published constants in one
 * call at module start.
 */
#include "harmel/pkg/vst3/identifiers.hpp"

#include <cstring>

#include "harmel/include/vst3/vst3.hpp"

namespace harmel::vst3 {

// Zero-initialised storage: no dynamic constructor runs at load.
IID IIDFUnknown{};
IID IIDIPluginFactory{};
IID IIDIComponent{};
IID IIDIAudioProcessor{};
IID IIDIEditController{};
IID IIDIBStream{};

namespace {
// The length comes from dst, since src is only a pointer here.
void copy(IID& dst, const vst3abi::TUID src) noexcept { std::memcpy(dst.data(), src, dst.size()); }
}  // namespace

// Plain writes without a lock: they must finish before another thread reads an identifier.
void InitIdentifiers() noexcept {
  copy(IIDFUnknown, vst3abi::FUnknown_iid);
  copy(IIDIPluginFactory, vst3abi::IPluginFactory_iid);
  copy(IIDIComponent, vst3abi::IComponent_iid);
  copy(IIDIAudioProcessor, vst3abi::IAudioProcessor_iid);
  copy(IIDIEditController, vst3abi::IEditController_iid);
  copy(IIDIBStream, vst3abi::IBStream_iid);
}

}  // namespace harmel::vst3
