/*
 * Drives an editor's periodic tick from the host's run loop. Starting a timer asks the view's
 * frame for its IRunLoop, wraps the tick handle in a reference-counted handler and registers that;
 * the host then calls back through timer_vtable, which passes the handle on to the binding.
 * Stopping zeroes the handle before it unregisters, because a host still holding a reference can
 * call the handler later.
 */
#include "harmel/bridge/plug_view_timer.hpp"

#include <new>

#include "harmel/bridge/plug_view.hpp"
#include "harmel/pkg/plugin/view_bridge.hpp"
#include "harmel/pkg/vst3/host_calls.hpp"

namespace harmel::bridge {

namespace {

using vst3abi::ITimerHandler;
using vst3abi::tresult;
using vst3abi::TUID;

// Both casts hold because iface is the first member, so the two pointers share one address.
PlugViewTimer* self(ITimerHandler* t) noexcept { return reinterpret_cast<PlugViewTimer*>(t); }
ITimerHandler* iface(PlugViewTimer* t) noexcept { return reinterpret_cast<ITimerHandler*>(t); }

tresult timer_query(ITimerHandler* t, const TUID iid, void** obj) noexcept {
  return answerQuery(self(t)->references, iid, obj, [t](const TUID want) noexcept -> void* {
    if (vst3abi::TUIDEquals(want, vst3abi::FUnknown_iid) ||
        vst3abi::TUIDEquals(want, vst3abi::ITimerHandler_iid)) {
      return t;
    }
    return nullptr;
  });
}

uint32_t timer_add_ref(ITimerHandler* t) noexcept { return self(t)->references.Add(); }

uint32_t timer_release(ITimerHandler* t) noexcept {
  PlugViewTimer* timer = self(t);
  return timer->references.Release([timer]() noexcept { delete timer; });
}

void timer_tick(ITimerHandler* t) noexcept {
  PlugViewTimer* timer = self(t);
  if (timer->id == 0) return;
  // The tick may stop this very timer; the reference keeps it alive until the tick returns.
  timer_add_ref(t);
  plugin::GoPlugViewTimerTick(timer->id);
  timer_release(t);
}

}  // namespace

const vst3abi::ITimerHandlerVtbl timer_vtable = {
    timer_query,
    timer_add_ref,
    timer_release,
    timer_tick,
};

PlugViewTimer* startPlugViewTimer(PlugView* view, uintptr_t tick, uint64_t milliseconds) noexcept {
  vst3abi::IPlugFrame* frame = view->frame;
  if (frame == nullptr || frame->lpVtbl == nullptr || frame->lpVtbl->queryInterface == nullptr) {
    return nullptr;
  }
  vst3abi::IRunLoop* loop = nullptr;
  // Holds the frame across the host call, in case the view lets go of it meanwhile.
  vst3::addRef(frame);
  const tresult found =
      frame->lpVtbl->queryInterface(frame, vst3abi::IRunLoop_iid, reinterpret_cast<void**>(&loop));
  vst3::release(frame);
  if (found != vst3abi::kResultOk || loop == nullptr) return nullptr;

  // The loop reference obtained by the query passes to the timer; both failure paths below must
  // give it back.
  auto* timer = new (std::nothrow) PlugViewTimer{&timer_vtable, loop, RefCount(1), tick};
  if (timer == nullptr) {
    vst3::release(loop);
    return nullptr;
  }
  // A loop lacking the registerTimer slot counts as a refusal and takes the same cleanup path.
  const tresult registered = loop->lpVtbl != nullptr && loop->lpVtbl->registerTimer != nullptr
                                 ? loop->lpVtbl->registerTimer(loop, iface(timer), milliseconds)
                                 : vst3abi::kResultFalse;
  if (registered != vst3abi::kResultOk) {
    // The host may have kept a reference despite refusing, so the handler is made inert before its
    // own reference is dropped.
    timer->id = 0;
    timer->loop = nullptr;
    timer_release(iface(timer));
    vst3::release(loop);
    return nullptr;
  }
  return timer;
}

void stopPlugViewTimer(PlugViewTimer* timer) noexcept {
  if (timer == nullptr) return;
  timer->id = 0;
  vst3abi::IRunLoop* loop = timer->loop;
  timer->loop = nullptr;
  if (loop != nullptr && loop->lpVtbl != nullptr && loop->lpVtbl->unregisterTimer != nullptr) {
    loop->lpVtbl->unregisterTimer(loop, iface(timer));
  }
  vst3::release(loop);
  // If the host took one reference and drops it in unregisterTimer, the count goes 2, 1, then 0
  // here, which deletes the timer.
  timer_release(iface(timer));
}

}  // namespace harmel::bridge
