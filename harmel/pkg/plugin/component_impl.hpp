#pragma once
// The component adapter: one per plug-in instance, between the host-facing component object
// (harmel/bridge) and the product's Processor.
//
// Threads: the lifecycle, bus, controller and state operations come from the host's main
// thread; SetProcessing from its audio or main thread; Process from its audio thread. mu
// serialises SetActive, SetupProcessing and the terminating step of Terminate; nothing else takes
// it, the process road least of all: the road loads processing, processCtx and sampleRateBits
// atomically, and SetupProcessing publishes a context only once it is fully built (the replaced
// ones wait until no road can hold them). The output-note scratch and bus are replaced by
// SetupProcessing and used by the road; VST 3 calls setupProcessing only while the component is
// inactive, so the two never overlap.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harmel/include/vst3/component.hpp"
#include "harmel/include/vst3/events.hpp"
#include "harmel/pkg/framework/bus/config.hpp"
#include "harmel/pkg/framework/param/registry.hpp"
#include "harmel/pkg/framework/process/context.hpp"
#include "harmel/pkg/framework/state/manager.hpp"
#include "harmel/pkg/midi/event.hpp"
#include "harmel/pkg/plugin/echo_filter.hpp"
#include "harmel/pkg/plugin/factory_programs.hpp"
#include "harmel/pkg/plugin/contract/host_call.hpp"
#include "harmel/pkg/plugin/contract/processor.hpp"
#include "harmel/pkg/vst3/records.hpp"
#include "support/error.hpp"
#include "support/retiring_ptr.hpp"

namespace harmel::plugin {

class componentWrapper;

// The slot of the adapter's current process context. The road reads it through a Reader (a plain
// atomic pointer: no lock, no reference count, so it never frees a context); SetupProcessing
// publishes under mu and keeps the contexts it replaced until no road can hold them.
using processContextSlot = support::RetiringPtr<framework::process::Context>;

// The largest block until a setupProcessing brings a positive maximum.
inline constexpr int32_t kDefaultMaxBlockSize = 8192;
// The sample rate of IComponent.initialize.
inline constexpr double kInitializeSampleRate = 48000;

// The binding's internal interface of a component, in the order of its operations. The
// controller-only calls that the entries serve themselves (view creation, routing, the
// component handler, setComponentState) are not part of it.
class Component {
 public:
  virtual ~Component() = default;
  virtual support::Error ActivateBus(int32_t mediaType, int32_t direction, int32_t index,
                                     bool state) = 0;
  virtual support::Error CanProcessSampleSize(int32_t symbolicSampleSize) = 0;
  virtual support::Result<uint64_t> GetBusArrangement(int32_t direction, int32_t index) = 0;
  virtual int32_t GetBusCount(int32_t mediaType, int32_t direction) = 0;
  virtual support::Result<vst3::BusInfo> GetBusInfo(int32_t mediaType, int32_t direction,
                                                    int32_t index) = 0;
  virtual std::array<uint8_t, 16> GetControllerClassID() = 0;
  virtual uint32_t GetLatencySamples() = 0;
  virtual double GetParamNormalized(uint32_t id) = 0;
  virtual support::Result<std::string> GetParamStringByValue(uint32_t id, double normalized) = 0;
  virtual support::Result<double> GetParamValueByString(uint32_t id, std::string_view text) = 0;
  virtual int32_t GetParameterCount() = 0;
  virtual support::Result<vst3::ParameterInfo> GetParameterInfo(int32_t index) = 0;
  virtual support::Result<std::vector<uint8_t>> GetState() = 0;
  virtual uint32_t GetTailSamples() = 0;
  virtual support::Error Initialize(vst3abi::FUnknown* context) = 0;
  virtual double NormalizedParamToPlain(uint32_t id, double normalized) = 0;
  virtual double PlainParamToNormalized(uint32_t id, double plain) = 0;
  // [audio-thread] Real-time.
  virtual support::Error Process(vst3abi::ProcessData* data) = 0;
  virtual support::Error SetActive(bool active) = 0;
  virtual support::Error SetBusArrangements(std::span<const uint64_t> inputs,
                                            std::span<const uint64_t> outputs) = 0;
  virtual support::Error SetIOMode(int32_t mode) = 0;
  virtual support::Error SetParamNormalized(uint32_t id, double value) = 0;
  virtual support::Error SetProcessing(bool state) = 0;
  virtual support::Error SetState(std::span<const uint8_t> bytes) = 0;
  virtual support::Error SetupProcessing(const vst3::ProcessSetup* setup) = 0;
  virtual support::Error Terminate() = 0;
};

class componentImpl final : public Component {
 public:
  // newComponent: the adapter of processor with its first process context (8192-sample
  // buffers, no bus views, sample rate 0).
  explicit componentImpl(std::shared_ptr<Processor> processor);
  componentImpl(const componentImpl&) = delete;
  componentImpl& operator=(const componentImpl&) = delete;

  // Lifecycle, buses and set-up. [main-thread; SetProcessing: audio-thread or main-thread &
  // active]
  support::Error Initialize(vst3abi::FUnknown* context) override;
  support::Error Terminate() override;
  std::array<uint8_t, 16> GetControllerClassID() override;
  support::Error SetIOMode(int32_t mode) override;
  int32_t GetBusCount(int32_t mediaType, int32_t direction) override;
  support::Result<vst3::BusInfo> GetBusInfo(int32_t mediaType, int32_t direction,
                                            int32_t index) override;
  support::Error ActivateBus(int32_t mediaType, int32_t direction, int32_t index,
                             bool state) override;
  support::Error SetActive(bool active) override;
  support::Error SetBusArrangements(std::span<const uint64_t> inputs,
                                    std::span<const uint64_t> outputs) override;
  support::Result<uint64_t> GetBusArrangement(int32_t direction, int32_t index) override;
  support::Error CanProcessSampleSize(int32_t symbolicSampleSize) override;
  uint32_t GetLatencySamples() override;
  uint32_t GetTailSamples() override;
  support::Error SetupProcessing(const vst3::ProcessSetup* setup) override;
  support::Error SetProcessing(bool state) override;

  // [audio-thread] The process road (process_road.cpp).
  support::Error Process(vst3abi::ProcessData* data) override;

  // Controller: parameters and component state. [main-thread]
  int32_t GetParameterCount() override;
  support::Result<vst3::ParameterInfo> GetParameterInfo(int32_t index) override;
  support::Result<std::string> GetParamStringByValue(uint32_t id, double normalized) override;
  support::Result<double> GetParamValueByString(uint32_t id, std::string_view text) override;
  double NormalizedParamToPlain(uint32_t id, double normalized) override;
  double PlainParamToNormalized(uint32_t id, double plain) override;
  double GetParamNormalized(uint32_t id) override;
  // The host's setParamNormalized: an echo of what the road announced or a late mirror of what
  // a block brought changes nothing (see echoFilter).
  support::Error SetParamNormalized(uint32_t id, double value) override;
  // The same for an edit of the module's own editor, which is never an echo.
  support::Error EditParamNormalized(uint32_t id, double value);
  support::Error SetState(std::span<const uint8_t> bytes) override;
  support::Result<std::vector<uint8_t>> GetState() override;

  // Both of them; fromHost says which.
  support::Error setParamNormalized(uint32_t id, double value, bool fromHost);

  // The processor's registry; "component has no processor" / "processor has no parameter
  // registry" when missing.
  support::Result<std::shared_ptr<framework::param::Registry>> parameterRegistry();
  // A state manager over the registry with the processor's custom hooks.
  support::Result<framework::state::Manager> stateManager();
  // busConfig when cached, else the processor's GetBuses() afresh.
  std::shared_ptr<framework::bus::Configuration> buses();
  // The arrangement of the index-th audio bus of direction, from its channel count.
  support::Result<uint64_t> busArrangement(int32_t direction, int32_t index);

  // Reports a host call to the observer, if any. [any-thread; real-time: builds no string]
  void reportHostCall(std::string_view method, int64_t a = 0, int64_t b = 0, int64_t c = 0,
                      double f = 0) const {
    if (hostCallObserver != nullptr) hostCallObserver->ObserveHostCall({method, {a, b, c}, f});
  }

  // --- data, in the order of the adapter's model ---
  std::shared_ptr<Processor> processor;
  // The processor itself when it observes host calls; decided once at creation.
  HostCallObserver* hostCallObserver = nullptr;
  // Set once by instance creation, before the component is published; none without programs.
  std::shared_ptr<factoryPrograms> programs;
  // The values the host may echo or mirror back to the controller; set once by instance
  // creation (none: every controller value is taken as an edit).
  std::unique_ptr<echoFilter> echoes;
  // The context the next process call uses; replaced whole by SetupProcessing.
  processContextSlot processCtx;
  // Cached by Initialize (and by SetupProcessing when still unset). [main-thread]
  std::shared_ptr<framework::bus::Configuration> busConfig;
  // Bits of the sample rate of the last setupProcessing; 0 before.
  std::atomic<uint64_t> sampleRateBits{0};
  // True between setProcessing(true) and setProcessing(false).
  std::atomic<bool> processing{false};
  std::atomic<int32_t> maxBlockSize{kDefaultMaxBlockSize};  // written under mu
  bool active = false;                          // under mu; recorded only
  bool terminated = false;                      // under mu
  std::mutex mu;
  componentWrapper* wrapper = nullptr;  // the registry entry; it owns this adapter

  // The input note events of the current block. [audio-thread]
  std::vector<midi::Event> blockEvents;
  // Whether blockEvents is in offset order (as hosts send them). [audio-thread]
  bool blockEventsSorted = true;
  // Scratch for output notes, with room made by SetupProcessing. [audio-thread]
  std::vector<midi::Event> outputEvents;
  // The first event output bus, or none (SetupProcessing).
  std::shared_ptr<const framework::bus::Info> noteOutputBus;
  // (Chunks need no lists of their own: the road cuts the context's channel views in place and
  // the bus views follow them.)

  // This block leaves its program work to the next (a controller pick is being carried out).
  // [audio-thread]
  bool programsDeferred = false;
  // [audio-thread, real-time] A program switch rewrote the controls: the host is asked to read
  // every value again by the next main-thread call (only noted here: no call into the host),
  // once for any number of switches before that call.
  void tellSwitchLater() noexcept;

  // Out-parameters of the host's getPoint and getEvent, so the road allocates nothing.
  int32_t cSampleOffset = 0;
  double cValue = 0;
  vst3abi::Event cEvent{};
  // The processor as AutomationParameterProcessor (null when it is none), looked up by the road
  // on its first block with changes rather than per group. [audio-thread]
  AutomationParameterProcessor* automationProcessor = nullptr;
  bool automationKnown = false;
};

// The arrangement of a bus with that many channels (VST 3 speaker bits).
uint64_t arrangementForChannels(int32_t channels) noexcept;

}  // namespace harmel::plugin
