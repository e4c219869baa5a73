// Instance creation: from the host's class identifier to a registered component and its
// host-facing object.

#include "harmel/pkg/plugin/instance.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"
#include "harmel/pkg/plugin/host_objects.hpp"

namespace harmel::plugin {

vst3abi::FUnknown* createInstanceObject(const void* cid) noexcept {
  return recoverPanicValue<vst3abi::FUnknown*>(
      "GoCreateInstance", nullptr, [&]() -> vst3abi::FUnknown* {
        const factoryTable* table = factoryClasses();
        if (table == nullptr || cid == nullptr) return nullptr;
        std::array<uint8_t, 16> want{};
        std::memcpy(want.data(), cid, want.size());
        const factoryClass* found = nullptr;
        for (const factoryClass& c : table->classes) {
          if (c.cid == want) {
            found = &c;
            break;
          }
        }
        if (found == nullptr || !found->plugin) return nullptr;

        std::shared_ptr<Processor> processor = found->plugin->CreateProcessor();
        if (!processor) return nullptr;
        auto impl = std::make_shared<componentImpl>(processor);
        if (auto* provider = dynamic_cast<FactoryProgramProvider*>(processor.get())) {
          support::Result<std::shared_ptr<factoryPrograms>> programs =
              newFactoryPrograms(*provider, processor->GetParameters());
          if (!programs.ok()) {
            writeLog("harmel: " + programs.error().Message() + "\n");
            return nullptr;
          }
          impl->programs = std::move(*programs);
        }
        if (std::shared_ptr<framework::param::Registry> registry = processor->GetParameters()) {
          std::vector<uint32_t> ids;
          for (const std::shared_ptr<framework::param::Parameter>& p : registry->All()) {
            ids.push_back(p->ID);
          }
          impl->echoes = std::make_unique<echoFilter>(ids);
        }
        auto entry = std::make_shared<componentWrapper>(impl, impl.get());
        if (auto* latency = dynamic_cast<LatencyChangeProcessor*>(processor.get())) {
          // May be called on the audio thread: it only notes the restart, which the next
          // main-thread call sends. The processor belongs to the entry, so the entry outlives
          // every call of it (and a plain pointer neither owns nor frees).
          latency->SetLatencyChangeNotifier([e = entry.get()] {
            e->askRestart(vst3abi::kLatencyChanged);
          });
        }
        impl->wrapper = entry.get();

        const uintptr_t id = registerComponent(entry);
        // From here on every way out without an object removes the id again.
        struct unregisterOnFailure {
          uintptr_t id;
          bool armed = true;
          ~unregisterOnFailure() {
            if (!armed) return;
            try {
              (void)unregisterComponent(id);
            } catch (...) {
              // Out of memory for the table copy: the entry stays, unreachable by any host object.
            }
          }
        } guard{id};
        vst3abi::FUnknown* object = newHostComponent(id);
        if (object == nullptr) return nullptr;
        entry->handle.store(object);
        guard.armed = false;
        return object;
      });
}

}  // namespace harmel::plugin
