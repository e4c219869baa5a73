#pragma once
// Editor timers on the host's Linux run loop: one ITimerHandler object per running timer.
//
// The timer holds the run loop (found by querying the view's frame) from a successful start
// until it is stopped, and names the editor's tick only by its handle, which is cleared before
// the binding deletes it, so a tick arriving after the stop does nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "harmel/bridge/ref_count.hpp"
#include "harmel/include/vst3/view.hpp"

namespace harmel::bridge {

struct PlugView;

// The object behind the ITimerHandler pointer given to the host: its address is that pointer.
struct PlugViewTimer {
  const vst3abi::ITimerHandlerVtbl* iface;  // timer_vtable
  vst3abi::IRunLoop* loop;                  // the host's run loop, referenced until stopped
  RefCount references;                      // 1 at creation: the timer's own reference
  uintptr_t id;                             // the tick handle; 0 once stopped or failed
};
static_assert(offsetof(PlugViewTimer, iface) == 0);

extern const vst3abi::ITimerHandlerVtbl timer_vtable;

// [main-thread] A timer calling the binding's tick of handle tick every milliseconds on the
// run loop of view's frame, or NULL when the view has no frame, the frame has no run loop, the
// host refuses the timer or memory is short. Nothing is left behind on failure.
PlugViewTimer* startPlugViewTimer(PlugView* view, uintptr_t tick, uint64_t milliseconds) noexcept;

// [main-thread] Clears the tick handle, unregisters the timer from the loop, releases the loop
// and drops the timer's own reference (freeing it unless the host still holds one).
void stopPlugViewTimer(PlugViewTimer* timer) noexcept;

}  // namespace harmel::bridge
