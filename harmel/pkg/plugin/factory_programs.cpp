#include "harmel/pkg/plugin/factory_programs.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "harmel/pkg/vst3/host_calls.hpp"
#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/entry_call.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"
#include "harmel/pkg/plugin/utf16.hpp"
#include "harmel/pkg/vst3/error.hpp"
#include "support/format.hpp"

namespace harmel::plugin {

namespace param = framework::param;

support::Result<std::shared_ptr<factoryPrograms>> newFactoryPrograms(
    FactoryProgramProvider& provider, const std::shared_ptr<param::Registry>& registry) {
  FactoryProgramList list = provider.FactoryPrograms();
  const size_t count = list.Names.size();
  if (!registry || list.ID < 0 || list.Name.empty() || count > size_t{INT32_MAX} ||
      list.DefaultIndex < 0 || static_cast<size_t>(list.DefaultIndex) >= count) {
    return support::Errorf("invalid factory program list: %w",
                           vst3::NewError(vst3::ErrInvalidArgument));
  }
  std::vector<param::ChoiceOption> options;
  options.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (list.Names[i].empty()) {
      return support::Errorf("empty name for factory program %d: %w", i,
                             vst3::NewError(vst3::ErrInvalidArgument));
    }
    options.push_back({static_cast<double>(i), list.Names[i], {}});
  }
  std::shared_ptr<param::Parameter> parameter =
      param::Choice(list.ParameterID, "Program", std::move(options))
          .Default(list.DefaultIndex)
          .AddFlags(param::IsProgramChange)
          .Build();
  if (support::Error err = registry->Add(parameter)) {
    return support::Errorf("register factory program parameter: %w", err);
  }
  auto programs = std::make_shared<factoryPrograms>();
  for (std::shared_ptr<param::Parameter>& p : registry->All()) {
    if (p != parameter) programs->controls.push_back(std::move(p));
  }
  programs->controlsBefore.assign(programs->controls.size(), 0.0);
  programs->list = std::move(list);
  programs->parameter = std::move(parameter);
  programs->apply = [&provider](int32_t index) { provider.ApplyFactoryProgram(index); };
  return programs;
}

std::optional<int32_t> factoryPrograms::index(double normalized) const noexcept {
  if (!std::isfinite(normalized) || !parameter) return std::nullopt;
  return static_cast<int32_t>(parameter->Denormalize(normalized));
}

double factoryPrograms::normalizedOf(int32_t idx) const noexcept {
  return parameter ? parameter->Normalize(idx) : 0;
}

bool factoryPrograms::applyIndex(int32_t idx) {
  const auto current = static_cast<int32_t>(parameter->GetPlain());
  if (idx == current) return false;
  // The product reads the parameter during apply to learn which program it leaves.
  apply(idx);
  parameter->SetPlain(idx);
  return true;
}

support::Error factoryPrograms::selectFromController(double normalized, bool* rewritten) {
  if (rewritten != nullptr) *rewritten = false;
  const std::optional<int32_t> idx = index(normalized);
  if (!idx) return vst3::NewError(vst3::ErrInvalidArgument);
  // Raised before the word is read: a road that starts meanwhile (setProcessing(true) marks the
  // word first) sees it and leaves the programs alone until the pick is done.
  switching.store(true);
  struct lower {
    std::atomic<bool>& flag;
    ~lower() { flag.store(false); }
  } done{switching};
  uint32_t w = selection.load();
  for (;;) {
    if ((w & kSelectionProcessing) != 0) {
      // Processing is on: the audio thread carries it out at its next block.
      const uint32_t pending = kSelectionProcessing | static_cast<uint32_t>(*idx + 1);
      if (selection.compare_exchange_weak(w, pending)) return {};
    } else if (selection.compare_exchange_weak(w, 0)) {
      // Processing is off: at once, dropping what an earlier processing period left pending.
      const bool switched = applyIndex(*idx);
      if (rewritten != nullptr) *rewritten = switched;
      return {};
    }
  }
}

void factoryPrograms::deferHostProgram(int32_t idx) noexcept {
  if (idx < 0) return;
  uint32_t w = selection.load();
  while (!selection.compare_exchange_weak(
      w, (w & kSelectionProcessing) | (static_cast<uint32_t>(idx) + 1))) {
  }
}

bool factoryPrograms::applyPending(std::span<const framework::process::ParameterChange> changes,
                                   vst3abi::IParameterChanges* out, echoFilter* announced) {
  uint32_t w = selection.load();
  const uint32_t pending = w & kSelectionPendingMask;
  if (pending == 0) return false;
  for (const framework::process::ParameterChange& c : changes) {
    if (c.ParamID != list.ParameterID || !index(c.Value)) continue;
    // The host's Program value is newer than a selection the controller made before this
    // block (a host may sync its controller late): the host's programs are applied at their
    // offsets and the pending one is dropped. A failed swap means the controller chose again
    // meanwhile; the next block sees that.
    selection.compare_exchange_strong(w, w & kSelectionProcessing);
    return false;
  }
  if (!selection.compare_exchange_strong(w, w & kSelectionProcessing)) return false;
  keepControlValues();
  if (!applyIndex(static_cast<int32_t>(pending - 1))) return false;
  // Carried out before the block's first sample; the host's own changes at that moment win.
  announceChangedControls(out, 0, changes, 0, announced);
  const double now = parameter->GetNormalized();
  if (vst3::addOutputChange(out, list.ParameterID, 0, now) && announced != nullptr) {
    announced->Record(list.ParameterID, now);
  }
  return true;
}

void factoryPrograms::keepControlValues() noexcept {
  const size_t n = std::min(controls.size(), controlsBefore.size());
  for (size_t i = 0; i < n; ++i) controlsBefore[i] = controls[i]->GetNormalized();
}

void factoryPrograms::announceChangedControls(
    vst3abi::IParameterChanges* out, int32_t offset,
    std::span<const framework::process::ParameterChange> hostSets, int64_t hostSetsUpTo,
    echoFilter* announced) const noexcept {
  const size_t n = std::min(controls.size(), controlsBefore.size());
  for (size_t i = 0; i < n; ++i) {
    const param::Parameter& control = *controls[i];
    const double now = control.GetNormalized();
    if (now == controlsBefore[i]) continue;
    // A NaN or infinite value of the host's sets nothing, so the program's value stands.
    const bool hostSetsIt = std::any_of(
        hostSets.begin(), hostSets.end(), [&](const framework::process::ParameterChange& c) {
          return c.ParamID == control.ID && c.SampleOffset <= hostSetsUpTo &&
                 std::isfinite(c.Value);
        });
    if (hostSetsIt) continue;
    if (vst3::addOutputChange(out, control.ID, offset, now) && announced != nullptr) {
      announced->Record(control.ID, now);
    }
  }
}

std::shared_ptr<factoryPrograms> getFactoryPrograms(uintptr_t id) noexcept {
  std::shared_ptr<componentImpl> impl = getComponentImpl(id);
  if (!impl || !impl->programs) return nullptr;
  factoryPrograms* programs = impl->programs.get();
  // Shares the ownership of the whole component: apply calls into its processor.
  return std::shared_ptr<factoryPrograms>(std::move(impl), programs);
}

namespace {
// The programs of the entry's adapter, or nullptr.
factoryPrograms* programsOf(componentWrapper& e) noexcept {
  return e.impl != nullptr ? e.impl->programs.get() : nullptr;
}
}  // namespace

// The component object's interface query asks this, and a host may query on any thread: the
// frame neither sends a restart nor frees.
int32_t GoFactoryProgramListCount(uintptr_t id) noexcept {
  return detail::withComponentOn<int32_t>(
      detail::entryThread::any, "GoFactoryProgramListCount", id, 0, 0,
      [&](componentWrapper& e) -> int32_t { return programsOf(e) != nullptr ? 1 : 0; });
}

int32_t GoFactoryProgramListInfo(uintptr_t id, vst3abi::ProgramListInfo* info) noexcept {
  return detail::withComponentResult(
      "GoFactoryProgramListInfo", id, [&](componentWrapper& e) -> int32_t {
        const factoryPrograms* programs = programsOf(e);
        if (programs == nullptr || info == nullptr) return 1;
        std::memset(info, 0, sizeof *info);
        info->id = programs->list.ID;
        info->programCount = static_cast<int32_t>(programs->list.Names.size());
        putUTF16(info->name, programs->list.Name);
        return 0;
      });
}

int32_t GoFactoryProgramName(uintptr_t id, int32_t listId, int32_t programIndex,
                             char16_t* name) noexcept {
  return detail::withComponentResult(
      "GoFactoryProgramName", id, [&](componentWrapper& e) -> int32_t {
        const factoryPrograms* programs = programsOf(e);
        if (programs == nullptr || name == nullptr || listId != programs->list.ID ||
            programIndex < 0 || static_cast<size_t>(programIndex) >= programs->list.Names.size()) {
          return 1;
        }
        putUTF16(std::span<char16_t>(name, 128),
                 programs->list.Names[static_cast<size_t>(programIndex)]);
        return 0;
      });
}

}  // namespace harmel::plugin
