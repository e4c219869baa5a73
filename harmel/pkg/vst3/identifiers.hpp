#pragma once
// Load-time copies of six published interface identifiers (Linux byte order).
//
// They are zero until InitIdentifiers runs during module initialisation. The host-facing objects
// compare against the constants of harmel/include/vst3 directly.

#include <array>
#include <cstdint>

namespace harmel::vst3 {

using IID = std::array<uint8_t, 16>;

extern IID IIDFUnknown;
extern IID IIDIPluginFactory;
extern IID IIDIComponent;
extern IID IIDIAudioProcessor;
extern IID IIDIEditController;
extern IID IIDIBStream;

// Fills the six identifiers. [module initialisation, before any host call]
void InitIdentifiers() noexcept;

}  // namespace harmel::vst3
