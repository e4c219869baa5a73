#pragma once
// The common frame of the component entry functions: wait for the module, find the component
// without a lock, contain every failure.

#include <cstdint>
#include <memory>
#include <string_view>

#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"

namespace harmel::plugin::detail {

// Runs body(entry) for component id under operation's containment. An unknown id answers
// unknown; a contained failure answers failed. The entry stays alive until body returns, even
// when the component is released meanwhile, and the frame itself neither locks, allocates nor
// frees, so the audio thread's entries use it too.
template <class R, class F>
R withComponent(std::string_view operation, uintptr_t id, R unknown, R failed, F&& body) noexcept {
  WaitForModuleInit();
  return recoverPanicValue<R>(operation, failed, [&]() -> R {
    const componentLookup found(id);
    componentWrapper* entry = found.get();
    if (entry == nullptr) return unknown;
    return body(*entry);
  });
}

// The form for entries answering a result code: unknown id and contained failure answer 1.
template <class F>
int32_t withComponentResult(std::string_view operation, uintptr_t id, F&& body) noexcept {
  return withComponent<int32_t>(operation, id, 1, 1, static_cast<F&&>(body));
}

// 0 for success, 1 for any error of the binding.
inline int32_t resultOf(const support::Error& err) noexcept { return err ? 1 : 0; }

}  // namespace harmel::plugin::detail
