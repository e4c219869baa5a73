#pragma once
// The chorus processor of one plug-in instance: the five chorus parameters, the nine factory
// programs with their program bank, the custom state chunk "TC01", and the engine run over the
// audio once per processing chunk.
//
// The custom chunk, little-endian, 372 bytes:
//   0   4     "TC01"
//   4   4     seed, uint32
//   8   364   the program bank's "PB01" record
//
// Threads: Initialize and SetActive run where the component is set up; ProcessAudio and
// AutomationParameterChanged on the audio thread; the controller notification, the programs and
// the custom state on the UI thread; ApplyFactoryProgram on either. Only the audio thread and
// Initialize (which the host never overlaps with processing) touch the engine: a state load
// only stores the new seed, and the audio thread restarts the engine from it at its next chunk.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "harmel-plugins/internal/programbank/bank.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"
#include "harmel/pkg/framework/param/parameter.hpp"
#include "harmel/pkg/framework/plugin/base_processor.hpp"
#include "harmel/pkg/framework/process/context.hpp"
#include "harmel/pkg/plugin/contract/processor.hpp"
#include "support/error.hpp"
#include "support/io.hpp"

namespace tarvinchorus {

// Parameter IDs; programID is the Program parameter the binding adds from the program list.
inline constexpr uint32_t speedID = 0;
inline constexpr uint32_t stagesID = 1;
inline constexpr uint32_t depthID = 2;
inline constexpr uint32_t mixID = 3;
inline constexpr uint32_t driftID = 4;
inline constexpr uint32_t programID = 5;
inline constexpr std::size_t controlCount = 5;

// The size of the custom state chunk.
inline constexpr std::size_t chunkSize = 372;

// "invalid Tarvin Chorus state signature": a custom chunk that does not start with "TC01".
const support::Error& ErrInvalidStateSignature();

class processor final : public harmel::framework::plugin::BaseProcessor,
                        public harmel::plugin::FactoryProgramProvider,
                        public harmel::plugin::StatefulProcessor,
                        public harmel::plugin::ControllerParameterProcessor,
                        public harmel::plugin::AutomationParameterProcessor,
                        public harmel::plugin::EditorProvider {
 public:
  using Parameter = harmel::framework::param::Parameter;

  // Use newProcessor.
  explicit processor(::tarvinchorus::edition e);

  // [main-thread] Restarts the engine at rate, rounded to single precision. A rate that is
  // not positive, too large for the delay lines or cannot be allocated for answers "invalid
  // Tarvin Chorus sample rate %g" and changes nothing.
  support::Error Initialize(double sampleRate, int32_t maxBlockSize) override;
  // [audio-thread] One block or chunk: 2 in, 2 out, else silent outputs.
  void ProcessAudio(harmel::framework::process::Context& ctx) override;
  // [main-thread] Activation of the plain edition silences the delay lines.
  support::Error SetActive(bool active) override;

  // [any-thread, real-time] Switches the program bank to index.
  void ApplyFactoryProgram(int32_t index) override;
  // [main-thread] The list "Tarvin Chorus" of the nine programs, on parameter 5.
  harmel::plugin::FactoryProgramList FactoryPrograms() override;

  // [main-thread] Reads a chunk: the header, then the bank's record; the seed is taken only
  // when both are valid, and nothing changes on an error.
  support::Error LoadCustomState(support::Reader& r) override;
  // [main-thread] Writes the header (one Write), then the bank's record.
  support::Error SaveCustomState(support::Writer& w) override;

  // [main-thread] Re-quantizes a value the controller stored.
  void ControllerParameterChanged(uint32_t id, double normalized) override;
  // [audio-thread, real-time] Re-quantizes a value host automation applied.
  void AutomationParameterChanged(uint32_t id, double normalized) override;

  // [main-thread] A new X11 editor of the plain and Orlen editions; nullptr for the Generic one.
  std::shared_ptr<harmel::plugin::EditorView> CreateEditor(
      harmel::plugin::EditorContext context) override;

  // The five controls, indexed by parameter ID.
  const std::array<std::shared_ptr<Parameter>, controlCount>& Controls() const noexcept {
    return controls_;
  }
  ::tarvinchorus::edition Edition() const noexcept { return dsp_.edition; }
  // [any-thread] The instance's seed (a state load replaces it).
  uint32_t Seed() const noexcept { return seed_.load(std::memory_order_acquire); }
  // [audio-thread, or main-thread while set up] The engine.
  const chorus& Engine() const noexcept { return dsp_; }

 private:
  // The single-precision re-quantization of an incoming value; IDs beyond the controls are
  // ignored.
  void setLegacyParameter(uint32_t id, double normalized) noexcept;

  std::array<std::shared_ptr<Parameter>, controlCount> controls_;
  std::shared_ptr<programbank::Bank> bank_;
  std::atomic<uint32_t> seed_{0};
  chorus dsp_;
};

// A processor of edition e with a fresh random seed and the factory defaults; its engine has no
// delay lines until Initialize. Throws when the parameters cannot be registered (the binding's
// containment turns that into a failed instance creation).
std::shared_ptr<processor> newProcessor(::tarvinchorus::edition e);

}  // namespace tarvinchorus
