/*
 * Builds the context for a processing call and manages the parameter changes of a block. The
 * constructor makes the slots and scratch; for each block the caller then resets the counters,
 * adds changes, sorts them and applies them to the registry one by one. changeCount divides the
 * slots in use from stale ones, and adding, reading and sorting all go by it. A reset therefore
 * leaves the old slot contents where they are.
 */
#include "harmel/pkg/framework/process/context.hpp"

#include <algorithm>

#include "support/stable_sort.hpp"

namespace harmel::framework::process {

namespace {
constexpr int64_t kMinChangeSlots = 128;
constexpr int64_t kMaxChangeSlots = 16384;
constexpr size_t kSampleScratchRoom = 32;
constexpr size_t kEventScratchRoom = 64;

// The counters have one writer that counts up (the audio thread): a plain load and store.
template <class T>
void countUp(std::atomic<T>& counter) noexcept {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
}  // namespace

std::unique_ptr<MultiBusContext> NewMultiBusContext(Context* ctx,
                                                    std::shared_ptr<bus::Configuration> config) {
  auto m = std::make_unique<MultiBusContext>();
  // A plain pointer, because the context owns this object through Buses; a shared pointer back
  // would form a cycle that is never freed.
  m->Ctx = ctx;
  m->BusConfig = std::move(config);
  return m;
}

Context::Context(int64_t n, std::shared_ptr<param::Registry> registry)
    : params(std::move(registry)), eventBuffer(midi::NewEventBuffer()) {
  if (n < 0) n = 0;
  workBuffer = ScratchBuffer(static_cast<size_t>(n));
  tempBuffer = ScratchBuffer(static_cast<size_t>(n));
  sampleIn.reserve(kSampleScratchRoom);
  sampleOut.reserve(kSampleScratchRoom);
  paramChanges.resize(static_cast<size_t>(std::clamp(n, kMinChangeSlots, kMaxChangeSlots)));
  // Must be as long as the slots, since the sort takes a span of the used length from both.
  sortScratch.resize(paramChanges.size());
  eventScratch.reserve(kEventScratchRoom);
  dispatchScratch.reserve(kEventScratchRoom);
}

int64_t Context::NumSamples() const noexcept {
  // The flag tells a count set to 0 from no count at all, so an empty block does not fall back to
  // the channel lengths.
  if (hasNumSamples) return numSamples;
  if (!Input.empty() && !Input[0].empty()) return static_cast<int64_t>(Input[0].size());
  if (!Output.empty()) return static_cast<int64_t>(Output[0].size());
  return 0;
}

void Context::SetNumSamples(int64_t n) noexcept {
  numSamples = n > 0 ? n : 0;
  hasNumSamples = true;
}

void Context::Clear() noexcept {
  // Only the span is copied; the fill writes through it into the channel's own samples.
  for (std::span<float> ch : Output) std::fill(ch.begin(), ch.end(), 0.0f);
}

void Context::ResetParameterChanges() noexcept {
  changeCount.store(0, std::memory_order_relaxed);
  coalescedCount.store(0, std::memory_order_relaxed);
  droppedCount.store(0, std::memory_order_relaxed);
}

void Context::AddParameterChange(const ParameterChange& change) noexcept {
  // Loaded once, as another thread may reset the count meanwhile: the bounds check, the index and
  // the new count must all rest on the same value.
  const size_t used = changeCount.load(std::memory_order_relaxed);
  if (used < paramChanges.size()) {
    paramChanges[used] = change;
    changeCount.store(used + 1, std::memory_order_relaxed);
    return;
  }
  // Out of slots: the latest value of a parameter already in the block wins, in its slot.
  for (size_t i = used; i-- > 0;) {
    ParameterChange& slot = paramChanges[i];
    if (slot.ParamID == change.ParamID) {
      slot.Value = change.Value;
      // The offset moves along with the value, so a merged slot can break the offset order.
      // Sorting has to follow the last add.
      slot.SampleOffset = change.SampleOffset;
      countUp(coalescedCount);
      return;
    }
  }
  countUp(droppedCount);
}

std::span<const ParameterChange> Context::GetParameterChanges() const noexcept {
  return std::span<const ParameterChange>(paramChanges.data(),
                                          changeCount.load(std::memory_order_relaxed));
}

void Context::SortParameterChanges() noexcept {
  const size_t used = changeCount.load(std::memory_order_relaxed);
  if (used < 2) return;
  // Changes arrive queue by queue, each queue in order: interleaved queues are a few long runs,
  // which the merge sort takes in linear time where insertion would move quadratically.
  support::StableSort(std::span<ParameterChange>(paramChanges.data(), used),
                      std::span<ParameterChange>(sortScratch.data(), used),
                      [](const ParameterChange& a, const ParameterChange& b) noexcept {
                        return a.SampleOffset < b.SampleOffset;
                      });
}

void Context::ApplyParameterChange(const ParameterChange& change) const noexcept {
  if (!params) return;
  auto [p, ok] = params->GetOK(change.ParamID);
  if (ok && p) p->SetNormalized(change.Value);
}

std::shared_ptr<Context> NewContext(int64_t n, std::shared_ptr<param::Registry> params) {
  return std::make_shared<Context>(n, std::move(params));
}

}  // namespace harmel::framework::process
