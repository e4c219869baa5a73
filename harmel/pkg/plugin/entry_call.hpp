#pragma once
// The common frame of the component entry functions: wait for the module, find the component
// without a lock, contain every failure, and, for the calls the host makes on its UI thread,
// tell the host what the audio thread could not and free what released instances left.

#include <cstdint>
#include <memory>
#include <string_view>

#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"

namespace harmel::plugin::detail {

// Where the contract places an entry: on the host's UI thread (edit controller, unit info, plug
// view, and the component and processor calls but setActive, terminate, setProcessing and
// process), or anywhere else (the audio thread among them).
enum class entryThread { ui, any };

// Runs body(entry) for component id under operation's containment. An unknown id answers
// unknown; a contained failure answers failed. The entry stays alive until body returns, even
// when the component is released meanwhile. On the UI thread, once body is done and with no
// lock held, a restartComponent the instance owes the host is sent, and then, with the lookup
// closed, replaced component tables are collected. In the other form the frame neither locks,
// allocates nor frees, so the audio thread's entries use it.
template <class R, class F>
R withComponentOn(entryThread thread, std::string_view operation, uintptr_t id, R unknown,
                  R failed, F&& body) noexcept {
  WaitForModuleInit();
  const R result = recoverPanicValue<R>(operation, failed, [&]() -> R {
    const componentLookup found(id);
    componentWrapper* entry = found.get();
    if (entry == nullptr) return unknown;
    R answer = body(*entry);
    if (thread == entryThread::ui) entry->sendPendingRestart();
    return answer;
  });
  if (thread == entryThread::ui) CollectRetiredComponents();
  return result;
}

// The UI-thread form.
template <class R, class F>
R withComponent(std::string_view operation, uintptr_t id, R unknown, R failed, F&& body) noexcept {
  return withComponentOn<R>(entryThread::ui, operation, id, unknown, failed,
                            static_cast<F&&>(body));
}

// The form for UI-thread entries answering a result code: unknown id and contained failure
// answer 1.
template <class F>
int32_t withComponentResult(std::string_view operation, uintptr_t id, F&& body) noexcept {
  return withComponent<int32_t>(operation, id, 1, 1, static_cast<F&&>(body));
}

// The same for the entries off the UI thread (setActive, terminate, setProcessing, process).
template <class F>
int32_t withComponentResultAnyThread(std::string_view operation, uintptr_t id,
                                     F&& body) noexcept {
  return withComponentOn<int32_t>(entryThread::any, operation, id, 1, 1, static_cast<F&&>(body));
}

// 0 for success, 1 for any error of the binding.
inline int32_t resultOf(const support::Error& err) noexcept { return err ? 1 : 0; }

}  // namespace harmel::plugin::detail
