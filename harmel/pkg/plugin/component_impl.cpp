/*
 * Carries out the host's lifecycle, bus and set-up calls on one processor. A typical call is
 * reported to the observer and then answered from the cached bus configuration or by the
 * processor. SetupProcessing joins the two threads: under the mutex it initialises the processor
 * again, builds a context with its bus views and note room on the side, and publishes that context
 * as its last step, so the audio thread never meets a half-built one. SetProcessing then opens or
 * closes the road through an atomic flag. The registry and state helpers at the end serve the
 * controller side.
 */
#include "harmel/pkg/plugin/component_impl.hpp"

#include <bit>
#include <new>
#include <stdexcept>
#include <utility>

#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/vst3/error.hpp"
#include "support/format.hpp"

namespace harmel::plugin {

namespace {

namespace bus = framework::bus;
namespace process = framework::process;

// Room of the output note scratch unless the processor asks for more.
constexpr int64_t kMinOutputEventCapacity = 128;
// Room for the input notes of a block, as much as an event queue holds at first; a block with
// more notes than any before still grows the list once.
constexpr size_t kInputEventRoom = 128;

// This error and the three below are function-local statics: each is built on first use, under the
// language's thread-safe initialisation, so none needs a constructor run at load time.
const support::Error& errNilProcessSetup() {
  static const support::Error e = support::New("setup processing: nil process setup");
  return e;
}
const support::Error& errProcessBuffers() {
  static const support::Error e = support::New("setup processing: cannot allocate process buffers");
  return e;
}
const support::Error& errNoProcessor() {
  static const support::Error e = support::New("component has no processor");
  return e;
}
const support::Error& errNoRegistry() {
  static const support::Error e = support::New("processor has no parameter registry");
  return e;
}

// The per-bus views of direction: one per audio bus of that direction, without channels, and
// the sum of their channel counts.
std::pair<std::vector<process::BusBuffers>, size_t> busBufferViews(const bus::Configuration& buses,
                                                                   int32_t direction) {
  const int32_t count = buses.GetBusCount(bus::MediaTypeAudio, direction);
  // A negative count is taken as 0; cast directly to size_t it would ask for an enormous vector.
  std::vector<process::BusBuffers> views(static_cast<size_t>(count > 0 ? count : 0));
  size_t channels = 0;
  for (int32_t i = 0; i < count; ++i) {
    std::optional<bus::Info> info = buses.GetBusInfo(bus::MediaTypeAudio, direction, i);
    // A bus without information keeps its empty view, so the position in the list still equals the
    // bus index.
    if (!info) continue;
    // The count is read before info is moved from on the next line. A stereo bus and a mono bus
    // give two views and a sum of 3.
    if (info->ChannelCount > 0) channels += static_cast<size_t>(info->ChannelCount);
    views[static_cast<size_t>(i)].BusInfo = std::make_shared<const bus::Info>(std::move(*info));
  }
  return {std::move(views), channels};
}

}  // namespace

// Layouts with a usual speaker set are listed; other counts fall through to a plain run of bits.
// SetBusArrangements compares for equality with these values, so changing one changes which host
// proposals are accepted.
uint64_t arrangementForChannels(int32_t channels) noexcept {
  switch (channels) {
    case 1:
      // Mono has a speaker bit of its own, bit 19. The general rule below would give 0x1, which
      // means a lone left speaker.
      return 0x80000;  // mono
    case 2:
      return 0x3;  // left, right
    case 4:
      return 0x33;  // L, R, Ls, Rs
    case 5:
      return 0x37;  // L, R, C, Ls, Rs
    case 6:
      return 0x3F;  // L, R, C, LFE, Ls, Rs
    case 7:
      return 0x637;  // L, R, C, Ls, Rs, Sl, Sr
    case 8:
      return 0x63F;  // L, R, C, LFE, Ls, Rs, Sl, Sr
    default:
      break;
  }
  if (channels <= 0) return 0;
  // Shifting a 64-bit value by 64 or more is undefined, so such counts get all bits set.
  if (channels >= 64) return ~uint64_t{0};
  // For 3 channels this is 8 - 1 = 0x7 (L, R, C); for 10 it is 0x3FF.
  return (uint64_t{1} << channels) - 1;  // the n lowest speaker bits
}

// The parameter is named p so that processor in the body means the member, not the moved-from
// argument. A null processor is accepted here; later calls answer with an error, 0 or nothing to
// do.
componentImpl::componentImpl(std::shared_ptr<Processor> p) : processor(std::move(p)) {
  std::shared_ptr<framework::param::Registry> registry =
      processor ? processor->GetParameters() : nullptr;
  // A plain pointer is enough, because the shared processor member keeps the object alive as long
  // as the adapter. The cast gives null for a null processor or one that does not observe.
  hostCallObserver = dynamic_cast<HostCallObserver*>(processor.get());
  (void)processCtx.Publish(process::NewContext(kDefaultMaxBlockSize, std::move(registry)));
}

support::Error componentImpl::Initialize(vst3abi::FUnknown* /*context*/) {
  reportHostCall(hostcall::ComponentInitialize);
  if (!processor) return errNoProcessor();
  // The host's real rate is not known yet, so the processor starts at 48000 Hz with the current
  // maximum block, 8192 if no set-up came before. SetupProcessing initialises it again with the
  // host's values.
  if (support::Error err = processor->Initialize(kInitializeSampleRate, maxBlockSize.load())) {
    return err;
  }
  // Cached only after success; until then buses() keeps asking the processor and ActivateBus finds
  // no bus.
  busConfig = processor->GetBuses();
  return {};
}

support::Error componentImpl::Terminate() {
  reportHostCall(hostcall::ComponentTerminate);
  // Terminating is optional: a processor without that interface, or no processor at all, counts as
  // success.
  auto* terminating = dynamic_cast<TerminatingProcessor*>(processor.get());
  if (terminating == nullptr) return {};
  std::lock_guard lock(mu);
  if (terminated) return {};
  if (support::Error err = terminating->Terminate()) return err;
  // Set only after success, so a failed termination can be tried again while a completed one is
  // not repeated.
  terminated = true;
  return {};
}

std::array<uint8_t, 16> componentImpl::GetControllerClassID() { return {}; }

support::Error componentImpl::SetIOMode(int32_t mode) {
  reportHostCall(hostcall::ComponentSetIoMode, mode);
  return {};
}

// The result may be null, so callers check it before use.
std::shared_ptr<bus::Configuration> componentImpl::buses() {
  if (busConfig) return busConfig;
  return processor ? processor->GetBuses() : nullptr;
}

int32_t componentImpl::GetBusCount(int32_t mediaType, int32_t direction) {
  reportHostCall(hostcall::ComponentGetBusCount, mediaType, direction);
  std::shared_ptr<bus::Configuration> b = buses();
  return b ? b->GetBusCount(mediaType, direction) : 0;
}

support::Result<vst3::BusInfo> componentImpl::GetBusInfo(int32_t mediaType, int32_t direction,
                                                         int32_t index) {
  reportHostCall(hostcall::ComponentGetBusInfo, mediaType, direction, index);
  std::shared_ptr<bus::Configuration> b = buses();
  std::optional<bus::Info> info;
  if (b) info = b->GetBusInfo(mediaType, direction, index);
  // No configuration and no such bus give the same error.
  if (!info) return vst3::NewError(vst3::ErrNotImplemented);
  vst3::BusInfo out;
  out.MediaType = info->MediaType;
  out.Direction = info->Direction;
  out.ChannelCount = info->ChannelCount;
  out.Name = info->Name;
  out.BusType = info->BusType;
  // Only the default-active bit is passed on to the host.
  out.Flags = info->DefaultActive() ? uint32_t{vst3abi::BusInfo::kDefaultActive} : uint32_t{0};
  return out;
}

support::Error componentImpl::ActivateBus(int32_t mediaType, int32_t direction, int32_t index,
                                          bool state) {
  reportHostCall(hostcall::ComponentActivateBus, mediaType, direction, index, state ? 1 : 0);
  // Activation changes state, so it needs the cached configuration and does not fall back to the
  // processor's as the queries do. Before Initialize or SetupProcessing has cached one, the bus
  // counts as not found.
  if (!busConfig) return bus::ErrBusNotFound();
  return busConfig->SetBusActive(mediaType, direction, index, state);
}

support::Error componentImpl::SetActive(bool on) {
  reportHostCall(hostcall::ComponentSetActive, on ? 1 : 0);
  // Held until the processor has answered, so its activation cannot overlap a set-up or a
  // termination.
  std::lock_guard lock(mu);
  active = on;
  // The context's queues belong to the road while processing is on (the host switches it off
  // first); the road resets both at its next block anyway.
  if (!on && !processing.load(std::memory_order_acquire)) {
    if (process::Context* ctx = processCtx.Current()) {
      ctx->ResetParameterChanges();
      ctx->ClearAllEvents();
    }
  }
  // Checked last, so the flag is recorded and the queues are emptied even without a processor.
  if (!processor) return errNoProcessor();
  return processor->SetActive(on);
}

// Kept apart from GetBusArrangement so that SetBusArrangements can use it without reporting host
// calls that never happened.
support::Result<uint64_t> componentImpl::busArrangement(int32_t direction, int32_t index) {
  std::shared_ptr<bus::Configuration> b = buses();
  std::optional<bus::Info> info;
  if (b) info = b->GetBusInfo(bus::MediaTypeAudio, direction, index);
  if (!info) return bus::ErrBusNotFound();
  return arrangementForChannels(info->ChannelCount);
}

support::Error componentImpl::SetBusArrangements(std::span<const uint64_t> inputs,
                                                 std::span<const uint64_t> outputs) {
  reportHostCall(hostcall::AudioSetBusArrangements, static_cast<int64_t>(inputs.size()),
                 static_cast<int64_t>(outputs.size()));
  // Only the module's own arrangement is accepted; nothing is stored.
  const std::span<const uint64_t> lists[2] = {inputs, outputs};
  // The direction doubles as the index into lists, which relies on input being 0 and output 1. A
  // module with one stereo bus each way accepts {0x3} and {0x3}; a mono output, {0x80000}, is
  // refused.
  for (int32_t direction = bus::DirectionInput; direction <= bus::DirectionOutput; ++direction) {
    const std::span<const uint64_t> list = lists[direction];
    std::shared_ptr<bus::Configuration> b = buses();
    const int32_t count = b ? b->GetBusCount(bus::MediaTypeAudio, direction) : 0;
    // The length must match before the loop, which reads the host's list up to count.
    if (list.size() != static_cast<size_t>(count)) {
      return vst3::NewError(vst3::ErrInvalidArgument);
    }
    for (int32_t i = 0; i < count; ++i) {
      support::Result<uint64_t> want = busArrangement(direction, i);
      if (!want.ok() || *want != list[static_cast<size_t>(i)]) {
        return vst3::NewError(vst3::ErrInvalidArgument);
      }
    }
  }
  return {};
}

support::Result<uint64_t> componentImpl::GetBusArrangement(int32_t direction, int32_t index) {
  reportHostCall(hostcall::AudioGetBusArrangement, direction, index);
  return busArrangement(direction, index);
}

support::Error componentImpl::CanProcessSampleSize(int32_t symbolicSampleSize) {
  reportHostCall(hostcall::AudioCanProcessSampleSize, symbolicSampleSize);
  if (symbolicSampleSize == vst3abi::kSample32) return {};
  return vst3::NewError(vst3::ErrNotImplemented);
}

uint32_t componentImpl::GetLatencySamples() {
  reportHostCall(hostcall::AudioGetLatencySamples);
  // Without a processor the latency is 0, so the host compensates nothing.
  return processor ? static_cast<uint32_t>(processor->GetLatencySamples()) : 0;
}

uint32_t componentImpl::GetTailSamples() {
  reportHostCall(hostcall::AudioGetTailSamples);
  return processor ? static_cast<uint32_t>(processor->GetTailSamples()) : 0;
}

// Takes the host's rate and block size, initialises the processor with them and prepares the
// buffers for the audio thread. The rate and size are stored first, so they remain even when a
// later step fails.
support::Error componentImpl::SetupProcessing(const vst3::ProcessSetup* setup) {
  std::lock_guard lock(mu);
  // Comes before the report, which reads the fields of setup.
  if (setup == nullptr) return errNilProcessSetup();
  reportHostCall(hostcall::AudioSetupProcessing, setup->MaxSamplesPerBlock, setup->ProcessMode,
                 setup->SymbolicSampleSize, setup->SampleRate);
  // Stored as its bit pattern, since the road reads it back from an atomic integer.
  sampleRateBits.store(std::bit_cast<uint64_t>(setup->SampleRate));
  // A maximum of 0 or less keeps the earlier one: 512 followed by 0 stays 512.
  if (setup->MaxSamplesPerBlock > 0) maxBlockSize.store(setup->MaxSamplesPerBlock);
  const int32_t blockSize = maxBlockSize.load();
  if (!processor) return errNoProcessor();
  if (support::Error err = processor->Initialize(setup->SampleRate, blockSize)) {
    return support::Errorf("setup processing: initialize processor: %w", err);
  }
  // A configuration cached by Initialize is kept, together with the bus activations made on it.
  if (!busConfig) busConfig = processor->GetBuses();
  std::shared_ptr<framework::param::Registry> registry = processor->GetParameters();

  // Everything the process road needs is made here, outside the audio thread. The host's block
  // size is outside input: when its buffers cannot be had, the call fails and the current
  // context and lists stay as they are.
  std::shared_ptr<process::Context> ctx;
  std::shared_ptr<const bus::Info> newNoteOutputBus;
  std::vector<midi::Event> newOutputEvents;
  try {
    ctx = process::NewContext(blockSize > 0 ? blockSize : 0, std::move(registry));
    if (busConfig) {
      ctx->Buses = process::NewMultiBusContext(ctx.get(), busConfig);
      auto [inputViews, inputChannels] = busBufferViews(*busConfig, bus::DirectionInput);
      auto [outputViews, outputChannels] = busBufferViews(*busConfig, bus::DirectionOutput);
      ctx->Buses->InputBuses = std::move(inputViews);
      ctx->Buses->OutputBuses = std::move(outputViews);
      // Room for the channels of all buses of the direction, so filling the lists up to that
      // number does not allocate on the audio thread.
      ctx->Input.reserve(inputChannels);
      ctx->Output.reserve(outputChannels);

      // Only the first event output bus, index 0, is used for notes; without one no note scratch
      // is prepared.
      if (std::optional<bus::Info> note =
              busConfig->GetBusInfo(bus::MediaTypeEvent, bus::DirectionOutput, 0)) {
        newNoteOutputBus = std::make_shared<const bus::Info>(std::move(*note));
        int64_t capacity = kMinOutputEventCapacity;
        if (auto* provider = dynamic_cast<OutputEventCapacityProvider*>(processor.get())) {
          // The processor can raise the room but not lower it: a request for 32 gives 128, one for
          // 1000 gives 1000. The lower bound also keeps a negative answer from reaching the cast
          // to size_t.
          capacity = std::max(provider->OutputEventCapacity(blockSize), kMinOutputEventCapacity);
          ctx->ReserveOutputEvents(static_cast<size_t>(capacity));
        }
        newOutputEvents.reserve(static_cast<size_t>(capacity));
      }
    }
  } catch (const std::bad_alloc&) {
    return errProcessBuffers();
  } catch (const std::length_error&) {
    // A reserve beyond what a vector can ever hold throws length_error rather than bad_alloc; for
    // the host both mean that the buffers cannot be had.
    return errProcessBuffers();
  }

  // Done once in practice: the capacity stays with the list, so later set-ups skip this.
  if (blockEvents.capacity() < kInputEventRoom) {
    try {
      blockEvents.reserve(kInputEventRoom);
    } catch (const std::bad_alloc&) {
      return errProcessBuffers();
    }
  }
  if (busConfig) {
    // Without an event output bus this becomes null and the earlier scratch list is left in place.
    noteOutputBus = std::move(newNoteOutputBus);
    if (noteOutputBus) outputEvents = std::move(newOutputEvents);
  }
  try {
    (void)processCtx.Publish(std::move(ctx));  // the replaced context goes once no road holds it
  } catch (const std::bad_alloc&) {
    return errProcessBuffers();  // no room to retire the current context: it stays
  }
  return {};
}

support::Error componentImpl::SetProcessing(bool state) {
  reportHostCall(hostcall::AudioSetProcessing, state ? 1 : 0);
  // The processor is asked first; if it refuses, the flag and the program mark stay as they were.
  if (auto* p = dynamic_cast<ProcessingStateProcessor*>(processor.get())) {
    if (support::Error err = p->SetProcessing(state)) return err;
  }
  // On: the selection word is marked before the road opens. Off: the road closes before the
  // mark goes. A pending program index stays either way.
  if (state && programs) programs->markProcessing();
  // SetActive loads this flag to decide whether it may empty the context's queues itself.
  processing.store(state);
  if (!state && programs) programs->clearProcessing();
  return {};
}

void componentImpl::tellSwitchLater() noexcept {
  // Without a registry entry there is no one to carry the request, so it is dropped.
  if (wrapper != nullptr) wrapper->askRestart(vst3abi::kParamValuesChanged);
}

// Tells a missing processor from a missing registry, so a caller can go on with a pointer that is
// not null.
support::Result<std::shared_ptr<framework::param::Registry>> componentImpl::parameterRegistry() {
  if (!processor) return errNoProcessor();
  std::shared_ptr<framework::param::Registry> registry = processor->GetParameters();
  if (!registry) return errNoRegistry();
  return registry;
}

support::Result<framework::state::Manager> componentImpl::stateManager() {
  support::Result<std::shared_ptr<framework::param::Registry>> registry = parameterRegistry();
  if (!registry.ok()) return registry.error();
  framework::state::Manager manager(std::move(*registry));
  // Custom state is optional: without this interface the manager is returned with no hooks set.
  if (auto* stateful = dynamic_cast<StatefulProcessor*>(processor.get())) {
    // Both hooks hold a plain pointer to the processor and do not keep it alive, so the returned
    // manager must not be used after the adapter has let the processor go.
    manager.SetCustomLoadFunc(
        [stateful](support::Reader& r) { return stateful->LoadCustomState(r); });
    manager.SetCustomSaveFunc(
        [stateful](support::Writer& w) { return stateful->SaveCustomState(w); });
  }
  return manager;
}

}  // namespace harmel::plugin
