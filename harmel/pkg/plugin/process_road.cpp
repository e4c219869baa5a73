// The process road: from the host's process call to the processor's ProcessAudio, with
// sample-accurate parameter changes.
//
// Chunks are cut in place: every mapped channel view holds the block's full sample count at the
// host's pointer, so a chunk's view is the block view moved by the chunk's start and shortened to
// its length, and the block view comes back by moving it back. The per-bus views point into the
// context's channel lists, so they follow without lists of their own. The road therefore needs
// nothing but the context it loaded (whose room setupProcessing made) and the adapter's
// audio-thread scratch, and it never grows a channel list beyond that room. (A processor reads
// the views it is shown; it does not replace them.)

#include "harmel/pkg/plugin/process_road.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "harmel/pkg/vst3/host_calls.hpp"
#include "harmel/pkg/plugin/component_entries.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/entry_call.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"

namespace harmel::plugin {

namespace {

using framework::process::BusBuffers;
using framework::process::ChannelList;
using framework::process::Context;
using framework::process::ParameterChange;
using framework::process::TransportInfo;

// An error value that lives in static storage. The Error refers to it without owning it (an
// aliasing pointer with no control block), so making and copying one allocates nothing.
class staticError final : public support::ErrorValue {
 public:
  explicit constexpr staticError(std::string_view text) noexcept : text_(text) {}
  std::string Message() const override { return std::string(text_); }

 private:
  std::string_view text_;
};

support::Error unowned(const staticError& value) noexcept {
  return support::Error(std::shared_ptr<const support::ErrorValue>(std::shared_ptr<void>(), &value));
}

// --- Filling the context ---

void prepareProcessContext(const componentImpl& c, Context& ctx) noexcept {
  ctx.SampleRate = std::bit_cast<double>(c.sampleRateBits.load(std::memory_order_acquire));
  ctx.ResetParameterChanges();
  ctx.ClearAllEvents();
  ctx.Input.clear();
  ctx.Output.clear();
  if (ctx.Buses) {
    for (BusBuffers& view : ctx.Buses->InputBuses) view.Channels = {};
    for (BusBuffers& view : ctx.Buses->OutputBuses) view.Channels = {};
  }
}

void updateTransport(Context& ctx, const vst3abi::ProcessContext* pc) noexcept {
  using PC = vst3abi::ProcessContext;
  TransportInfo& t = ctx.Transport;
  t = TransportInfo{};
  if (pc == nullptr) return;
  const uint32_t state = pc->state;
  t.IsPlaying = (state & PC::kPlaying) != 0;
  t.IsRecording = (state & PC::kRecording) != 0;
  t.IsCycling = (state & PC::kCycleActive) != 0;
  if (state & PC::kTempoValid) {
    t.HasTempo = true;
    t.Tempo = pc->tempo;
  }
  if (state & PC::kTimeSigValid) {
    t.HasTimeSignature = true;
    t.TimeSigNumerator = pc->timeSigNumerator;
    t.TimeSigDenominator = pc->timeSigDenominator;
  }
  if (state & PC::kProjectTimeMusicValid) {
    t.HasMusicalTime = true;
    t.ProjectTimeMusic = pc->projectTimeMusic;
  }
  if (state & PC::kBarPositionValid) {
    t.HasBarPosition = true;
    t.BarPositionMusic = pc->barPositionMusic;
  }
  if (state & PC::kCycleValid) {
    t.HasCycle = true;
    t.CycleStartMusic = pc->cycleStartMusic;
    t.CycleEndMusic = pc->cycleEndMusic;
  }
  if (state & PC::kContTimeValid) {
    t.HasContinuousTime = true;
    t.ContinuousTimeSamples = pc->continousTimeSamples;
  }
  if (state & PC::kClockValid) t.SamplesToNextClock = pc->samplesToNextClock;
  t.ProjectTimeSamples = pc->projectTimeSamples;
}

// Maps the host's buses onto the bus views: a bus is taken with all its channels or not at all,
// and dst never grows beyond the room set-up gave it (a bus that would not fit is left out).
void appendAudioBuffers(ChannelList& dst, std::span<BusBuffers> views,
                        const vst3abi::AudioBusBuffers* host, int32_t hostCount,
                        int64_t n) noexcept {
  const size_t buses = std::min(static_cast<size_t>(hostCount), views.size());
  const size_t samples = static_cast<size_t>(n);
  for (size_t i = 0; i < buses; ++i) {
    BusBuffers& view = views[i];
    const framework::bus::Info* info = view.BusInfo.get();
    if (info == nullptr || !info->Active()) continue;
    const vst3abi::AudioBusBuffers& bus = host[i];
    if (bus.numChannels != info->ChannelCount || bus.numChannels < 0) continue;
    float** table = vst3::getChannelBuffers32(&bus);
    if (table == nullptr) continue;
    const size_t want = static_cast<size_t>(bus.numChannels);
    const size_t before = dst.size();
    if (dst.capacity() - before < want) continue;
    for (size_t j = 0; j < want; ++j) {
      if (table[j] != nullptr) dst.emplace_back(table[j], samples);
    }
    if (dst.size() - before == want) {
      view.Channels = std::span<const std::span<float>>(dst.data() + before, want);
    } else {
      dst.resize(before);  // a NULL channel: the bus is left out whole
    }
  }
}

void mapAudioBuffers(Context& ctx, const vst3abi::ProcessData& data) noexcept {
  if (!ctx.Buses) return;
  const int64_t n = ctx.NumSamples();
  if (data.numInputs > 0 && data.inputs != nullptr) {
    appendAudioBuffers(ctx.Input, ctx.Buses->InputBuses, data.inputs, data.numInputs, n);
  }
  if (data.numOutputs > 0 && data.outputs != nullptr) {
    appendAudioBuffers(ctx.Output, ctx.Buses->OutputBuses, data.outputs, data.numOutputs, n);
  }
}

// Writes silence into the host's output channels that this block did not show the processor:
// every 32-bit output bus when the road did not run (views NULL), else the buses left unmapped.
// A host may play whatever its buffers held otherwise.
void silenceUnprocessedOutputs(const vst3abi::ProcessData& data,
                               std::span<const BusBuffers> views) noexcept {
  if (data.symbolicSampleSize != vst3abi::kSample32 || data.numSamples <= 0 ||
      data.numOutputs <= 0 || data.outputs == nullptr) {
    return;
  }
  const size_t samples = static_cast<size_t>(data.numSamples);
  for (size_t i = 0; i < static_cast<size_t>(data.numOutputs); ++i) {
    if (i < views.size() && !views[i].Channels.empty()) continue;  // the processor wrote it
    const vst3abi::AudioBusBuffers& bus = data.outputs[i];
    float** table = vst3::getChannelBuffers32(&bus);
    if (table == nullptr) continue;
    for (int32_t j = 0; j < bus.numChannels; ++j) {
      if (table[j] != nullptr) std::fill_n(table[j], samples, 0.0f);
    }
  }
}

// The host's note on or note off as a MIDI event; false for every other type.
bool convertEvent(const vst3abi::Event& e, midi::Event& out) noexcept {
  switch (vst3::getEventType(e)) {
    case vst3abi::kNoteOnEvent: {
      const vst3abi::NoteOnEvent* on = vst3::getNoteOnEvent(e);
      out = midi::NewNoteOn(static_cast<uint8_t>(on->channel), static_cast<uint8_t>(on->pitch),
                            velocityToMIDI(on->velocity));
      out.Offset = e.sampleOffset;
      return true;
    }
    case vst3abi::kNoteOffEvent: {
      const vst3abi::NoteOffEvent* off = vst3::getNoteOffEvent(e);
      out = midi::Event{};
      out.Type = midi::EventType::NoteOff;
      out.Channel = static_cast<uint8_t>(off->channel);
      out.Data1 = static_cast<uint8_t>(off->pitch);
      out.Data2 = velocityToMIDI(off->velocity);
      out.Offset = e.sampleOffset;
      return true;
    }
    default:
      return false;
  }
}

// blockEvents keeps its room, so it grows only for a block with more notes than any before.
void collectInputEvents(componentImpl& c, vst3abi::IEventList* list) {
  c.blockEvents.clear();
  const int32_t count = vst3::getEventCount(list);
  for (int32_t i = 0; i < count; ++i) {
    if (vst3::getEvent(list, i, &c.cEvent) != vst3abi::kResultOk) continue;
    midi::Event e;
    if (convertEvent(c.cEvent, e)) c.blockEvents.push_back(e);
  }
  c.blockEventsSorted = std::is_sorted(
      c.blockEvents.begin(), c.blockEvents.end(),
      [](const midi::Event& a, const midi::Event& b) { return a.Offset < b.Offset; });
}

// Queue order, then point order within a queue; the slot rule of the context coalesces or drops
// what does not fit. The last value of each queue is what the host may mirror to its controller
// later: it is recorded (a Program value as the program it names).
void collectParameterChanges(componentImpl& c, Context& ctx,
                             vst3abi::IParameterChanges* changes) noexcept {
  const int32_t queues = vst3::getParameterChangeCount(changes);
  const factoryPrograms* programs = c.programs.get();
  for (int32_t i = 0; i < queues; ++i) {
    vst3abi::IParamValueQueue* queue = vst3::getParameterData(changes, i);
    if (queue == nullptr) continue;
    const uint32_t id = vst3::getParameterId(queue);
    const int32_t points = vst3::getPointCount(queue);
    bool brought = false;
    double last = 0;
    for (int32_t j = 0; j < points; ++j) {
      if (vst3::getPoint(queue, j, &c.cSampleOffset, &c.cValue) != vst3abi::kResultOk) continue;
      ctx.AddParameterChange({id, c.cValue, c.cSampleOffset});
      if (std::isfinite(c.cValue)) {
        brought = true;
        last = c.cValue;
      }
    }
    if (!brought || !c.echoes) continue;
    if (programs != nullptr && id == programs->list.ParameterID) {
      last = programs->normalizedOf(*programs->index(last));
    }
    c.echoes->Record(id, last);
  }
}

// --- Handing the block or its chunks to the processor ---

// Shows the processor the block's events in [start, end), with offsets from start. (Clearing an
// empty queue takes no lock.)
void publishInputEvents(const componentImpl& c, Context& ctx, int64_t start, int64_t end) {
  ctx.ClearInputEvents();
  std::span<const midi::Event> events = c.blockEvents;
  if (c.blockEventsSorted) {
    // Hosts send notes in offset order: find the chunk's run instead of scanning every note
    // for every chunk.
    const auto byOffset = [](const midi::Event& e, int64_t at) { return e.Offset < at; };
    const auto first = std::lower_bound(events.begin(), events.end(), start, byOffset);
    const auto last = std::lower_bound(first, events.end(), end, byOffset);
    events = std::span<const midi::Event>(first, last);
  }
  for (const midi::Event& e : events) {
    if (e.Offset < start || e.Offset >= end) continue;
    midi::Event shifted = e;
    shifted.ShiftOffset(-start);
    ctx.AddInputEvent(shifted);
  }
}

// Hands the notes the processor queued in this span to the host's output list, with offsets
// from the block's start, and empties the output queue.
void sendOutputNotes(componentImpl& c, Context& ctx, vst3abi::IEventList* list, int64_t start) {
  const framework::bus::Info* bus = c.noteOutputBus.get();
  if (list == nullptr || bus == nullptr || !bus->Active()) return;
  c.outputEvents.clear();
  ctx.AppendOutputEvents(c.outputEvents);
  const int64_t span = ctx.NumSamples();
  for (const midi::Event& e : c.outputEvents) {
    if (e.Offset < 0 || e.Offset >= span || e.Note() >= 128 || e.Velocity() >= 128) continue;
    if (e.Channel > 15) continue;
    if (e.Type != midi::EventType::NoteOff && e.Type != midi::EventType::NoteOn) continue;
    vst3::addOutputNote(list, static_cast<int32_t>(start + e.Offset), e.Channel, e.Note(),
                          e.Velocity(), e.Type == midi::EventType::NoteOn);
  }
  // Zeroed so the scratch keeps no SysEx view of the processor's alive.
  std::fill(c.outputEvents.begin(), c.outputEvents.end(), midi::Event{});
  c.outputEvents.clear();
  ctx.ClearOutputEvents();
}

int64_t wrappingAdd(int64_t a, int64_t b) noexcept {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

void moveViews(ChannelList& views, int64_t by, size_t length) noexcept {
  for (std::span<float>& v : views) v = std::span<float>(v.data() + by, length);
}

// One chunk [start, end) of the block, 0 <= start < end <= the block's count. The context shows
// only the chunk while the processor runs; on the way out, also when the processor throws, the
// transport, the channel and bus views and the sample count are the block's again, in that
// order.
void processChunk(componentImpl& c, Context& ctx, int64_t start, int64_t end,
                  vst3abi::IEventList* outputEvents) {
  struct restore {
    Context& ctx;
    const int64_t full;
    const int64_t start;
    bool transportMoved = false;
    TransportInfo transport{};
    ~restore() {
      if (transportMoved) ctx.Transport = transport;
      moveViews(ctx.Input, -start, static_cast<size_t>(full));
      moveViews(ctx.Output, -start, static_cast<size_t>(full));
      ctx.SetNumSamples(full);
    }
  };
  const int64_t full = ctx.NumSamples();
  const size_t length = static_cast<size_t>(end - start);
  ctx.SetNumSamples(end - start);
  moveViews(ctx.Input, start, length);
  moveViews(ctx.Output, start, length);
  restore guard{ctx, full, start};

  publishInputEvents(c, ctx, start, end);

  TransportInfo& t = ctx.Transport;
  if (start > 0 && t.IsPlaying) {
    guard.transport = t;
    guard.transportMoved = true;
    // The host's positions are outside input: wrap instead of overflowing near the int64 end.
    t.ProjectTimeSamples = wrappingAdd(t.ProjectTimeSamples, start);
    if (t.HasContinuousTime) t.ContinuousTimeSamples = wrappingAdd(t.ContinuousTimeSamples, start);
    const double samplesPerBeat = t.GetSamplesPerBeat(ctx.SampleRate);
    if (t.HasMusicalTime && samplesPerBeat > 0) {
      t.ProjectTimeMusic += static_cast<double>(start) / samplesPerBeat;
    }
  }

  c.processor->ProcessAudio(ctx);
  sendOutputNotes(c, ctx, outputEvents, start);
}

// Who hears of applied automation: the processor when it offers AutomationParameterProcessor,
// with its registry, fetched once per block that has changes.
struct automationTarget {
  AutomationParameterProcessor* processor = nullptr;
  std::shared_ptr<framework::param::Registry> registry;
};

automationTarget findAutomation(componentImpl& c) {
  // The processor's type never changes, so the test is made once.
  if (!c.automationKnown) {
    c.automationProcessor = dynamic_cast<AutomationParameterProcessor*>(c.processor.get());
    c.automationKnown = true;
  }
  automationTarget t;
  t.processor = c.automationProcessor;
  if (t.processor != nullptr) t.registry = c.processor->GetParameters();
  return t;
}

// Where a switch at a change's offset shows in the host's output changes: inside the block,
// since changes before it are applied before its first sample and changes at or past its end
// after its last.
int32_t announcedOffset(int64_t offset, int64_t n) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(offset, 0, std::max<int64_t>(n - 1, 0)));
}

// One group: the changes that share a sample offset. A program change comes first, so the other
// parameters' changes at the same offset override what the program set. The controls a program
// rewrites are announced in the host's output changes at the group's offset, but for those the
// group sets itself; and the host is asked to read every value again, since some hosts hand
// output changes only to their controller and keep showing the values from before the switch.
void applyParameterChanges(componentImpl& c, Context& ctx, std::span<const ParameterChange> group,
                           const automationTarget& automation, vst3abi::IParameterChanges* out) {
  factoryPrograms* programs = c.programs.get();
  if (programs != nullptr) {
    bool kept = false;
    bool switched = false;
    for (const ParameterChange& change : group) {
      if (change.ParamID != programs->list.ParameterID) continue;
      const std::optional<int32_t> index = programs->index(change.Value);
      if (!index) continue;
      if (c.programsDeferred) {
        programs->deferHostProgram(*index);  // carried out by the next block
        continue;
      }
      if (!kept) {
        programs->keepControlValues();
        kept = true;
      }
      switched |= programs->applyIndex(*index);
    }
    if (switched) {
      const int64_t at = group.front().SampleOffset;
      programs->announceChangedControls(out, announcedOffset(at, ctx.NumSamples()), group, at,
                                        c.echoes.get());
      c.tellSwitchLater();
    }
  }
  for (const ParameterChange& change : group) {
    if (programs != nullptr && change.ParamID == programs->list.ParameterID) continue;
    ctx.ApplyParameterChange(change);
    if (automation.processor != nullptr && std::isfinite(change.Value) && automation.registry &&
        automation.registry->Get(change.ParamID) != nullptr) {
      automation.processor->AutomationParameterChanged(change.ParamID,
                                                       std::clamp(change.Value, 0.0, 1.0));
    }
  }
}

// The changes are sorted by offset. Offsets at or below 0 are applied before the first chunk,
// offsets at or beyond the block's end after the last; a chunk is never empty.
void processSampleAccurate(componentImpl& c, Context& ctx, vst3abi::IEventList* outputEvents,
                           vst3abi::IParameterChanges* outputChanges) {
  const int64_t n = ctx.NumSamples();
  const std::span<const ParameterChange> changes = ctx.GetParameterChanges();
  const automationTarget automation = findAutomation(c);
  int64_t last = 0;
  size_t i = 0;
  while (i < changes.size()) {
    const int64_t offset = changes[i].SampleOffset;
    const int64_t at = std::min(offset, n);
    if (last < at) {
      processChunk(c, ctx, last, at, outputEvents);
      last = at;
    }
    size_t next = i + 1;
    while (next < changes.size() && changes[next].SampleOffset == offset) ++next;
    const std::span<const ParameterChange> group = changes.subspan(i, next - i);
    for (const ParameterChange& change : group) {
      c.reportHostCall(hostcall::AudioProcessParameter, change.ParamID, change.SampleOffset, 0,
                       change.Value);
    }
    applyParameterChanges(c, ctx, group, automation, outputChanges);
    i = next;
  }
  if (last < n) processChunk(c, ctx, last, n, outputEvents);
}

}  // namespace

const support::Error& errNilProcessData() noexcept {
  static const staticError value("process: nil process data");
  static const support::Error e = unowned(value);
  return e;
}

const support::Error& errNoProcessConfig() noexcept {
  static const staticError value("process: processing not set up");
  static const support::Error e = unowned(value);
  return e;
}

const support::Error& errSampleSize() noexcept {
  static const staticError value("process: host requested an unsupported sample size");
  static const support::Error e = unowned(value);
  return e;
}

uint8_t velocityToMIDI(float v) noexcept {
  const double x = std::round(static_cast<double>(v) * 127);
  if (x > 127) return 127;
  if (x > 0) return static_cast<uint8_t>(x);
  return 0;
}

support::Error componentImpl::Process(vst3abi::ProcessData* data) {
  if (data == nullptr) return errNilProcessData();
  if (!processing.load(std::memory_order_acquire)) {
    silenceUnprocessedOutputs(*data, {});
    return {};
  }
  const processContextSlot::Reader ctxRef(processCtx);
  if (!ctxRef) {
    silenceUnprocessedOutputs(*data, {});
    return errNoProcessConfig();
  }
  Context& ctx = *ctxRef.get();
  reportHostCall(hostcall::AudioProcess, data->numSamples, data->numInputs, data->numOutputs);
  if (data->symbolicSampleSize != vst3abi::kSample32) return errSampleSize();
  if (!processor) throw Panic("process: component has no processor");

  prepareProcessContext(*this, ctx);
  ctx.SetNumSamples(data->numSamples);
  updateTransport(ctx, data->processContext);
  mapAudioBuffers(ctx, *data);
  collectInputEvents(*this, data->inputEvents);
  collectParameterChanges(*this, ctx, data->inputParameterChanges);
  if (programs) {
    // A controller pick carried out at once on another thread: the programs wait a block.
    programsDeferred = programs->switching.load();
    if (!programsDeferred &&
        programs->applyPending(ctx.GetParameterChanges(), data->outputParameterChanges,
                               echoes.get())) {
      tellSwitchLater();
    }
  }

  if (ctx.HasParameterChanges()) {
    ctx.SortParameterChanges();
    processSampleAccurate(*this, ctx, data->outputEvents, data->outputParameterChanges);
  } else {
    publishInputEvents(*this, ctx, 0, ctx.NumSamples());
    processor->ProcessAudio(ctx);
    sendOutputNotes(*this, ctx, data->outputEvents, 0);
  }
  std::span<const BusBuffers> shown;
  if (ctx.Buses) shown = ctx.Buses->OutputBuses;
  silenceUnprocessedOutputs(*data, shown);
  return {};
}

int32_t GoAudioProcess(uintptr_t id, vst3abi::ProcessData* data) noexcept {
  return detail::withComponentResultAnyThread("GoAudioProcess", id, [&](componentWrapper& entry) {
    return detail::resultOf(entry.component->Process(data));
  });
}

}  // namespace harmel::plugin
