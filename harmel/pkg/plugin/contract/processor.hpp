#pragma once
// The contract between the binding and a product's processor.
//
// The binding drives a processor only through Processor. The optional interfaces below are
// mixins: a product class derives from Processor (usually through the framework's
// BaseProcessor) and from any of them; the binding finds them with dynamic_cast on the
// processor; HostCallObserver (host_call.hpp) is one of them. Header-only, so framework
// packages and products need no link dependency on the binding.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harmel/pkg/plugin/contract/host_call.hpp"
#include "support/error.hpp"
#include "support/io.hpp"

namespace harmel::framework::bus {
class Configuration;
}
namespace harmel::framework::param {
class Registry;
}
namespace harmel::framework::process {
class Context;
}

namespace harmel::plugin {

class EditorContext;
class EditorView;

// The processor of one component instance.
class Processor {
 public:
  virtual ~Processor() = default;

  // [main-thread] The buses; read after every successful Initialize at IComponent.initialize and
  // at setupProcessing when none was read yet.
  virtual std::shared_ptr<framework::bus::Configuration> GetBuses() = 0;
  // [main-thread] Latency in samples; reported to the host as unsigned.
  virtual int32_t GetLatencySamples() = 0;
  // [main-thread; audio-thread while automation is applied] The parameter registry.
  virtual std::shared_ptr<framework::param::Registry> GetParameters() = 0;
  // [main-thread] Tail in samples; reported to the host as unsigned.
  virtual int32_t GetTailSamples() = 0;
  // [main-thread] At IComponent.initialize (48000 Hz and the current block size) and at every
  // setupProcessing (under the component mutex). An error fails that host call.
  virtual support::Error Initialize(double sampleRate, int32_t maxBlockSize) = 0;
  // [audio-thread] Once per block, or once per chunk between parameter-change offsets.
  // Real-time: no allocation, no locks held long, no I/O.
  virtual void ProcessAudio(framework::process::Context& ctx) = 0;
  // [main-thread, under the component mutex] At IComponent.setActive. An error fails the call.
  virtual support::Error SetActive(bool active) = 0;
};

// Optional: told of each host automation change after it was applied to the parameter, with
// the value clamped to [0, 1]; never for the Program parameter, a non-finite value or an
// unknown ID.
class AutomationParameterProcessor {
 public:
  virtual ~AutomationParameterProcessor() = default;
  // [audio-thread] Real-time.
  virtual void AutomationParameterChanged(uint32_t id, double normalized) = 0;
};

// Optional: told of each value the controller stored through setParamNormalized.
class ControllerParameterProcessor {
 public:
  virtual ~ControllerParameterProcessor() = default;
  // [main-thread]
  virtual void ControllerParameterChanged(uint32_t id, double normalized) = 0;
};

// Optional: receives the component's latency-change notifier at instance creation.
class LatencyChangeProcessor {
 public:
  virtual ~LatencyChangeProcessor() = default;
  // [main-thread] notify asks the host to restart the component for a latency change.
  virtual void SetLatencyChangeNotifier(std::function<void()> notify) = 0;
};

// Optional: assigns MIDI controllers to parameters; IMidiMapping is offered only with it.
class MIDIControllerMapper {
 public:
  virtual ~MIDIControllerMapper() = default;
  // [main-thread] The parameter for a controller of a bus and channel, or none.
  virtual std::optional<uint32_t> MIDIControllerAssignment(int32_t busIndex, int16_t channel,
                                                           int16_t controller) = 0;
};

// Optional: how many output events a block can bring, for the output event buffer.
class OutputEventCapacityProvider {
 public:
  virtual ~OutputEventCapacityProvider() = default;
  // [main-thread, at setupProcessing]
  virtual int64_t OutputEventCapacity(int32_t maxBlockSize) = 0;
};

// Optional: told when the host switches processing on and off (called first; an error fails
// the host call and changes nothing else).
class ProcessingStateProcessor {
 public:
  virtual ~ProcessingStateProcessor() = default;
  // [audio-thread or main-thread & active]
  virtual support::Error SetProcessing(bool processing) = 0;
};

// Optional: a custom block inside the component state stream.
class StatefulProcessor {
 public:
  virtual ~StatefulProcessor() = default;
  // [main-thread] Reads the custom block; the reader ends where the block ends.
  virtual support::Error LoadCustomState(support::Reader& r) = 0;
  // [main-thread] Writes the custom block.
  virtual support::Error SaveCustomState(support::Writer& w) = 0;
};

// Optional: a step run at IComponent.terminate and at the final release until it has succeeded
// once.
class TerminatingProcessor {
 public:
  virtual ~TerminatingProcessor() = default;
  // [main-thread, under the component mutex]
  virtual support::Error Terminate() = 0;
};

// The factory programs a FactoryProgramProvider offers.
struct FactoryProgramList {
  int32_t ID = 0;                  // program list id; 0 or more
  std::string Name;                // the list's name; not empty
  uint32_t ParameterID = 0;        // the ID the Program parameter gets
  std::vector<std::string> Names;  // program names in program order; none empty
  int32_t DefaultIndex = 0;        // 0 <= DefaultIndex < Names.size()
};

// Optional: factory programs; the binding adds the Program parameter and a program list.
class FactoryProgramProvider {
 public:
  virtual ~FactoryProgramProvider() = default;
  // [main-thread or audio-thread] Switches to a program; called before the Program parameter
  // shows the new index.
  virtual void ApplyFactoryProgram(int32_t index) = 0;
  // [main-thread, once at instance creation]
  virtual FactoryProgramList FactoryPrograms() = 0;
};

// Optional: an editor. Only a processor with it gets a view.
class EditorProvider {
 public:
  virtual ~EditorProvider() = default;
  // [main-thread] A new editor without a window yet, or nullptr for none.
  virtual std::shared_ptr<EditorView> CreateEditor(EditorContext context) = 0;
};

// Optional: the controller's own state calls carry this instead of the component state.
class EditorStateProvider {
 public:
  virtual ~EditorStateProvider() = default;
  // [main-thread]
  virtual support::Error LoadEditorState(support::Reader& r) = 0;
  // [main-thread]
  virtual support::Error SaveEditorState(support::Writer& w) = 0;
};

}  // namespace harmel::plugin
