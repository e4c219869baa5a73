// The process road. Placeholder until the road is written: a process call answers success and
// touches nothing.

#include "harmel/pkg/plugin/component_entries.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"

namespace harmel::plugin {

support::Error componentImpl::Process(vst3abi::ProcessData* /*data*/) { return {}; }

int32_t GoAudioProcess(uintptr_t id, vst3abi::ProcessData* data) noexcept {
  WaitForModuleInit();
  return recoverPanicResult("GoAudioProcess", [&]() -> int32_t {
    std::shared_ptr<componentWrapper> entry = getComponent(id);
    if (!entry) return 1;
    return entry->component->Process(data) ? 1 : 0;
  });
}

}  // namespace harmel::plugin
