#include "harmel/pkg/framework/process/context.hpp"

#include <algorithm>

#include "support/stable_sort.hpp"

namespace harmel::framework::process {

namespace {
constexpr int64_t kMinChangeSlots = 128;
constexpr int64_t kMaxChangeSlots = 16384;
constexpr size_t kSampleScratchRoom = 32;
constexpr size_t kEventScratchRoom = 64;
}  // namespace

std::unique_ptr<MultiBusContext> NewMultiBusContext(Context* ctx,
                                                    std::shared_ptr<bus::Configuration> config) {
  auto m = std::make_unique<MultiBusContext>();
  m->Ctx = ctx;
  m->BusConfig = std::move(config);
  return m;
}

Context::Context(int64_t n, std::shared_ptr<param::Registry> registry)
    : params(std::move(registry)), eventBuffer(midi::NewEventBuffer()) {
  if (n < 0) n = 0;
  workBuffer.assign(static_cast<size_t>(n), 0.0f);
  tempBuffer.assign(static_cast<size_t>(n), 0.0f);
  sampleIn.reserve(kSampleScratchRoom);
  sampleOut.reserve(kSampleScratchRoom);
  paramChanges.resize(static_cast<size_t>(std::clamp(n, kMinChangeSlots, kMaxChangeSlots)));
  eventScratch.reserve(kEventScratchRoom);
  dispatchScratch.reserve(kEventScratchRoom);
}

int64_t Context::NumSamples() const noexcept {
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
  for (std::span<float> ch : Output) std::fill(ch.begin(), ch.end(), 0.0f);
}

void Context::ResetParameterChanges() noexcept {
  changeCount = 0;
  coalescedCount = 0;
  droppedCount = 0;
}

void Context::AddParameterChange(const ParameterChange& change) noexcept {
  if (changeCount < paramChanges.size()) {
    paramChanges[changeCount++] = change;
    return;
  }
  // Out of slots: the latest value of a parameter already in the block wins, in its slot.
  for (size_t i = changeCount; i-- > 0;) {
    ParameterChange& slot = paramChanges[i];
    if (slot.ParamID == change.ParamID) {
      slot.Value = change.Value;
      slot.SampleOffset = change.SampleOffset;
      ++coalescedCount;
      return;
    }
  }
  ++droppedCount;
}

std::span<const ParameterChange> Context::GetParameterChanges() const noexcept {
  return std::span<const ParameterChange>(paramChanges.data(), changeCount);
}

void Context::SortParameterChanges() noexcept {
  if (changeCount < 2) return;
  support::StableSort(std::span<ParameterChange>(paramChanges.data(), changeCount),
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
