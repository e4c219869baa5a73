#include "harmel/pkg/plugin/factory_programs.hpp"

#include <climits>
#include <cmath>
#include <cstring>

#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/containment.hpp"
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
  programs->list = std::move(list);
  programs->parameter = std::move(parameter);
  programs->apply = [&provider](int32_t index) { provider.ApplyFactoryProgram(index); };
  return programs;
}

std::optional<int32_t> factoryPrograms::index(double normalized) const noexcept {
  if (!std::isfinite(normalized) || !parameter) return std::nullopt;
  return static_cast<int32_t>(parameter->Denormalize(normalized));
}

void factoryPrograms::applyIndex(int32_t idx) {
  const auto current = static_cast<int32_t>(parameter->GetPlain());
  if (idx == current) return;
  // The product reads the parameter during apply to learn which program it leaves.
  apply(idx);
  parameter->SetPlain(idx);
}

support::Error factoryPrograms::selectFromController(double normalized) {
  const std::optional<int32_t> idx = index(normalized);
  if (!idx) return vst3::NewError(vst3::ErrInvalidArgument);
  uint32_t w = selection.load();
  for (;;) {
    if ((w & kSelectionProcessing) != 0) {
      // Processing is on: the audio thread carries it out at its next block.
      const uint32_t pending = kSelectionProcessing | static_cast<uint32_t>(*idx + 1);
      if (selection.compare_exchange_weak(w, pending)) return {};
    } else if (selection.compare_exchange_weak(w, 0)) {
      // Processing is off: at once, dropping what an earlier processing period left pending.
      applyIndex(*idx);
      return {};
    }
  }
}

void factoryPrograms::applyPending(std::span<const framework::process::ParameterChange> changes) {
  uint32_t w = selection.load();
  const uint32_t pending = w & kSelectionPendingMask;
  if (pending == 0) return;
  bool hostNamesAProgram = false;
  for (const framework::process::ParameterChange& c : changes) {
    if (c.ParamID != list.ParameterID) continue;
    const std::optional<int32_t> idx = index(c.Value);
    if (!idx) continue;
    if (static_cast<uint32_t>(*idx) + 1 == pending) {
      // The host brings the pending program in this block; the road applies it at its offset.
      selection.compare_exchange_strong(w, w & kSelectionProcessing);
      return;
    }
    hostNamesAProgram = true;
  }
  // The host's own programs of this block are applied at their offsets; the pending selection
  // waits for a block without Program changes (or is replaced by the controller or a load).
  if (hostNamesAProgram) return;
  if (selection.compare_exchange_strong(w, w & kSelectionProcessing)) {
    applyIndex(static_cast<int32_t>(pending - 1));
  }
}

std::shared_ptr<factoryPrograms> getFactoryPrograms(uintptr_t id) noexcept {
  std::shared_ptr<componentImpl> impl = getComponentImpl(id);
  if (!impl || !impl->programs) return nullptr;
  factoryPrograms* programs = impl->programs.get();
  // Shares the ownership of the whole component: apply calls into its processor.
  return std::shared_ptr<factoryPrograms>(std::move(impl), programs);
}

int32_t GoFactoryProgramListCount(uintptr_t id) noexcept {
  WaitForModuleInit();
  return recoverPanicValue<int32_t>("GoFactoryProgramListCount", 0,
                                    [&] { return getFactoryPrograms(id) ? 1 : 0; });
}

int32_t GoFactoryProgramListInfo(uintptr_t id, vst3abi::ProgramListInfo* info) noexcept {
  WaitForModuleInit();
  return recoverPanicResult("GoFactoryProgramListInfo", [&]() -> int32_t {
    std::shared_ptr<factoryPrograms> programs = getFactoryPrograms(id);
    if (!programs || info == nullptr) return 1;
    std::memset(info, 0, sizeof *info);
    info->id = programs->list.ID;
    info->programCount = static_cast<int32_t>(programs->list.Names.size());
    putUTF16(info->name, programs->list.Name);
    return 0;
  });
}

int32_t GoFactoryProgramName(uintptr_t id, int32_t listId, int32_t programIndex,
                             char16_t* name) noexcept {
  WaitForModuleInit();
  return recoverPanicResult("GoFactoryProgramName", [&]() -> int32_t {
    std::shared_ptr<factoryPrograms> programs = getFactoryPrograms(id);
    if (!programs || name == nullptr || listId != programs->list.ID || programIndex < 0 ||
        static_cast<size_t>(programIndex) >= programs->list.Names.size()) {
      return 1;
    }
    putUTF16(std::span<char16_t>(name, 128),
             programs->list.Names[static_cast<size_t>(programIndex)]);
    return 0;
  });
}

}  // namespace harmel::plugin
