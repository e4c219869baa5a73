#pragma once
// What one processing call hands the processor: the channel views of the block (or of one
// chunk of it), the sample count and rate, per-bus views, the transport state, the block's
// parameter changes and the MIDI event queues.
//
// A context is made whole outside the audio thread (set-up) and never resized: its change
// slots, scratch buffers and queue room stay as made, so filling it for a block allocates
// nothing while the room suffices. It has no lock: one process call at a time fills and reads
// it on the audio thread. The change counters are atomic words because deactivation resets them
// on another thread (under the component's mutex, which the audio thread never takes).

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "harmel/pkg/framework/bus/config.hpp"
#include "harmel/pkg/framework/param/registry.hpp"
#include "harmel/pkg/framework/process/scratch_buffer.hpp"
#include "harmel/pkg/framework/process/transport_info.hpp"
#include "harmel/pkg/midi/event.hpp"
#include "harmel/pkg/midi/event_queue.hpp"

namespace harmel::framework::process {

// Channel views, bus after bus in bus order, channel after channel. The binding reserves room
// for every channel at set-up and only refills the list within it.
using ChannelList = std::vector<std::span<float>>;

// One parameter change of a block.
struct ParameterChange {
  uint32_t ParamID = 0;
  double Value = 0;          // normalized
  int64_t SampleOffset = 0;  // samples from the start of the block
};

// The channels of one bus for the current block or chunk.
struct BusBuffers {
  // Views into the context's Input or Output list (or the binding's chunk lists); empty when
  // the bus was not mapped.
  std::span<const std::span<float>> Channels;
  // The bus; shares the bus's live active flag.
  std::shared_ptr<const bus::Info> BusInfo;
};

class Context;

// Per-bus views of a context.
struct MultiBusContext {
  Context* Ctx = nullptr;  // the context this belongs to (its Buses points back here)
  std::vector<BusBuffers> InputBuses;   // one per audio input bus, in bus order
  std::vector<BusBuffers> OutputBuses;  // one per audio output bus, in bus order
  std::shared_ptr<bus::Configuration> BusConfig;
};

std::unique_ptr<MultiBusContext> NewMultiBusContext(Context* ctx,
                                                    std::shared_ptr<bus::Configuration> config);

class Context {
 public:
  // A context for blocks of up to n samples (n below 0 counts as 0): work and temp buffers of n
  // samples reading as 0, change slots numbering n clamped to 128 .. 16384, event queues with
  // room for 128 events each, no bus views, sample rate 0, no channels. The buffers take pages
  // only as they are used; when they cannot be had at all this throws std::bad_alloc.
  Context(int64_t n, std::shared_ptr<param::Registry> params);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  ChannelList Input;
  ChannelList Output;
  double SampleRate = 0;  // of the last setupProcessing; 0 before
  std::unique_ptr<MultiBusContext> Buses;  // none without a bus configuration
  TransportInfo Transport;

  // The sample count of this block or chunk: the one set with SetNumSamples, else the length of
  // the first input channel when that is not 0, else that of the first output channel, else 0.
  int64_t NumSamples() const noexcept;
  // Sets the count; 0 when n <= 0.
  void SetNumSamples(int64_t n) noexcept;
  // Writes 0 into every sample of every output channel.
  void Clear() noexcept;

  // [audio-thread] Parameter changes of the block. Changes beyond the slot count are merged into
  // the latest slot of the same parameter, or dropped when none holds it.
  void ResetParameterChanges() noexcept;
  void AddParameterChange(const ParameterChange& change) noexcept;
  bool HasParameterChanges() const noexcept {
    return changeCount.load(std::memory_order_relaxed) > 0;
  }
  std::span<const ParameterChange> GetParameterChanges() const noexcept;
  // Stable sort of the used slots by ascending SampleOffset, without allocating: it merges
  // through scratch slots made with the context.
  void SortParameterChanges() noexcept;
  // Sets the parameter's normalized value (non-finite values ignored, others clamped); an
  // unknown ID does nothing.
  void ApplyParameterChange(const ParameterChange& change) const noexcept;
  // Changes of this block merged into an earlier slot, and lost for want of a slot.
  int64_t CoalescedParameterChanges() const noexcept {
    return coalescedCount.load(std::memory_order_relaxed);
  }
  int64_t DroppedParameterChanges() const noexcept {
    return droppedCount.load(std::memory_order_relaxed);
  }
  // The number of change slots, fixed when the context was made.
  size_t ParameterChangeSlots() const noexcept { return paramChanges.size(); }

  // [audio-thread] The MIDI event queues.
  void ClearAllEvents() noexcept { eventBuffer->ClearAll(); }
  void ClearInputEvents() noexcept { eventBuffer->ClearInput(); }
  void ClearOutputEvents() noexcept { eventBuffer->ClearOutput(); }
  void AddInputEvent(const midi::Event& e) { eventBuffer->AddInputEvent(e); }
  void AppendOutputEvents(std::vector<midi::Event>& dst) const {
    eventBuffer->AppendOutputEvents(dst);
  }
  // [main-thread, at set-up] Room for at least count output events.
  void ReserveOutputEvents(size_t count) { eventBuffer->ReserveOutputEvents(count); }
  // The queues themselves: a processor reads the span's input events and queues output events.
  midi::EventBuffer& Events() noexcept { return *eventBuffer; }
  const midi::EventBuffer& Events() const noexcept { return *eventBuffer; }

  // Scratch made with the context for processors to use as they like.
  std::span<float> WorkBuffer() noexcept { return workBuffer.Span(); }
  std::span<float> TempBuffer() noexcept { return tempBuffer.Span(); }
  std::vector<float>& SampleIn() noexcept { return sampleIn; }    // empty, room for 32
  std::vector<float>& SampleOut() noexcept { return sampleOut; }  // empty, room for 32
  std::vector<midi::Event>& EventScratch() noexcept { return eventScratch; }        // room 64
  std::vector<midi::Event>& DispatchScratch() noexcept { return dispatchScratch; }  // room 64

  // The processor's parameters (may be null).
  const std::shared_ptr<param::Registry>& Params() const noexcept { return params; }

 private:
  int64_t numSamples = 0;
  bool hasNumSamples = false;
  ScratchBuffer workBuffer;
  ScratchBuffer tempBuffer;
  std::vector<float> sampleIn;
  std::vector<float> sampleOut;
  std::shared_ptr<param::Registry> params;
  std::vector<ParameterChange> paramChanges;  // the slots; the size never changes
  std::vector<ParameterChange> sortScratch;   // as many as the slots, for the merge sort
  // Only the audio thread counts up, so it loads and stores (no read-modify-write); relaxed,
  // as the counters publish nothing else.
  std::atomic<size_t> changeCount{0};  // slots in use, from the front
  std::atomic<int64_t> coalescedCount{0};
  std::atomic<int64_t> droppedCount{0};
  std::unique_ptr<midi::EventBuffer> eventBuffer;
  std::vector<midi::Event> eventScratch;
  std::vector<midi::Event> dispatchScratch;
};

// A new context for blocks of up to n samples (see Context's constructor).
std::shared_ptr<Context> NewContext(int64_t n, std::shared_ptr<param::Registry> params);

}  // namespace harmel::framework::process
