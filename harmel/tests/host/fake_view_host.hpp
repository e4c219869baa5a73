#pragma once
// The host side of a plug view, faked for tests: a run loop that records timers and fires them
// on demand and a plug frame that answers resize requests and offers the run loop. (The
// component handler is counting_handler.hpp's.)
//
// Each fake counts the references the module holds on it (addRef minus release; the test's own
// use is not counted), so a test can check they balance to zero when the module is done with it.
// Every interface object carries a back pointer to its fake, so the fakes may hold any members.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harmel/include/vst3/controller.hpp"
#include "harmel/include/vst3/view.hpp"

namespace harmel::tests::host {

// The host's Linux run loop.
class FakeRunLoop {
 public:
  struct Timer {
    vst3abi::ITimerHandler* handler;
    uint64_t milliseconds;
  };

  FakeRunLoop() = default;
  FakeRunLoop(const FakeRunLoop&) = delete;
  FakeRunLoop& operator=(const FakeRunLoop&) = delete;

  vst3abi::IRunLoop* get() noexcept { return &iface_.base; }

  int32_t refs = 0;                        // references the module holds
  vst3abi::tresult registerAnswer = 0;     // what registerTimer answers; not 0 keeps nothing
  std::vector<Timer> timers;               // registered now, each holding one reference
  std::vector<uint64_t> registeredIntervals;  // every accepted or refused registration
  int32_t unregistered = 0;                // successful unregisterTimer calls

  // Fires every timer registered now once, in registration order; a timer unregistered by an
  // earlier one's tick is skipped, as a host skips it.
  void FireAll() {
    std::vector<vst3abi::ITimerHandler*> due;
    for (const Timer& t : timers) due.push_back(t.handler);
    for (vst3abi::ITimerHandler* h : due) {
      if (!registered(h)) continue;
      h->lpVtbl->addRef(h);  // as a host holds the handler while it calls it
      h->lpVtbl->onTimer(h);
      h->lpVtbl->release(h);
    }
  }

  bool registered(vst3abi::ITimerHandler* h) const {
    return std::any_of(timers.begin(), timers.end(), [h](const Timer& t) { return t.handler == h; });
  }

 private:
  struct Iface {
    vst3abi::IRunLoop base;
    FakeRunLoop* owner;
  };
  static FakeRunLoop* of(vst3abi::IRunLoop* p) { return reinterpret_cast<Iface*>(p)->owner; }

  static vst3abi::tresult queryInterface(vst3abi::IRunLoop* p, const vst3abi::TUID iid,
                                         void** obj) {
    if (vst3abi::TUIDEquals(iid, vst3abi::FUnknown_iid) ||
        vst3abi::TUIDEquals(iid, vst3abi::IRunLoop_iid)) {
      ++of(p)->refs;
      *obj = p;
      return vst3abi::kResultOk;
    }
    *obj = nullptr;
    return vst3abi::kNoInterface;
  }
  static uint32_t addRef(vst3abi::IRunLoop* p) { return static_cast<uint32_t>(++of(p)->refs); }
  static uint32_t release(vst3abi::IRunLoop* p) { return static_cast<uint32_t>(--of(p)->refs); }
  static vst3abi::tresult registerEventHandler(vst3abi::IRunLoop*, vst3abi::IEventHandler*,
                                               vst3abi::FileDescriptor) {
    return vst3abi::kNotImplemented;
  }
  static vst3abi::tresult unregisterEventHandler(vst3abi::IRunLoop*, vst3abi::IEventHandler*) {
    return vst3abi::kNotImplemented;
  }
  static vst3abi::tresult registerTimer(vst3abi::IRunLoop* p, vst3abi::ITimerHandler* h,
                                        vst3abi::TimerInterval ms) {
    FakeRunLoop* loop = of(p);
    loop->registeredIntervals.push_back(ms);
    if (loop->registerAnswer != vst3abi::kResultOk) return loop->registerAnswer;
    h->lpVtbl->addRef(h);
    loop->timers.push_back({h, ms});
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult unregisterTimer(vst3abi::IRunLoop* p, vst3abi::ITimerHandler* h) {
    FakeRunLoop* loop = of(p);
    auto it = std::find_if(loop->timers.begin(), loop->timers.end(),
                           [h](const Timer& t) { return t.handler == h; });
    if (it == loop->timers.end()) return vst3abi::kInvalidArgument;
    loop->timers.erase(it);
    ++loop->unregistered;
    h->lpVtbl->release(h);
    return vst3abi::kResultOk;
  }

  static constexpr vst3abi::IRunLoopVtbl kVtbl = {
      queryInterface,   addRef,          release, registerEventHandler, unregisterEventHandler,
      registerTimer,    unregisterTimer,
  };
  Iface iface_{{&kVtbl}, this};
};

// The host's frame around a view; offers loop (when set) through queryInterface.
class FakePlugFrame {
 public:
  explicit FakePlugFrame(FakeRunLoop* loop = nullptr) : loop(loop) {}
  FakePlugFrame(const FakePlugFrame&) = delete;
  FakePlugFrame& operator=(const FakePlugFrame&) = delete;

  vst3abi::IPlugFrame* get() noexcept { return &iface_.base; }

  FakeRunLoop* loop;
  int32_t refs = 0;                            // references the module holds
  vst3abi::tresult resizeAnswer = 0;           // what resizeView answers without onResize
  std::vector<vst3abi::ViewRect> resizeRequests;  // every rect resizeView was given
  // Runs inside resizeView (after the request was recorded) and gives its answer: the place for
  // a test to act while the editor's call is under way.
  std::function<vst3abi::tresult(vst3abi::IPlugView*, vst3abi::ViewRect*)> onResize;

 private:
  struct Iface {
    vst3abi::IPlugFrame base;
    FakePlugFrame* owner;
  };
  static FakePlugFrame* of(vst3abi::IPlugFrame* p) { return reinterpret_cast<Iface*>(p)->owner; }

  static vst3abi::tresult queryInterface(vst3abi::IPlugFrame* p, const vst3abi::TUID iid,
                                         void** obj) {
    FakePlugFrame* frame = of(p);
    if (vst3abi::TUIDEquals(iid, vst3abi::FUnknown_iid) ||
        vst3abi::TUIDEquals(iid, vst3abi::IPlugFrame_iid)) {
      ++frame->refs;
      *obj = p;
      return vst3abi::kResultOk;
    }
    if (frame->loop != nullptr && vst3abi::TUIDEquals(iid, vst3abi::IRunLoop_iid)) {
      vst3abi::IRunLoop* loop = frame->loop->get();
      loop->lpVtbl->addRef(loop);
      *obj = loop;
      return vst3abi::kResultOk;
    }
    *obj = nullptr;
    return vst3abi::kNoInterface;
  }
  static uint32_t addRef(vst3abi::IPlugFrame* p) { return static_cast<uint32_t>(++of(p)->refs); }
  static uint32_t release(vst3abi::IPlugFrame* p) { return static_cast<uint32_t>(--of(p)->refs); }
  static vst3abi::tresult resizeView(vst3abi::IPlugFrame* p, vst3abi::IPlugView* view,
                                     vst3abi::ViewRect* rect) {
    FakePlugFrame* frame = of(p);
    frame->resizeRequests.push_back(*rect);
    if (frame->onResize) return frame->onResize(view, rect);
    return frame->resizeAnswer;
  }

  static constexpr vst3abi::IPlugFrameVtbl kVtbl = {queryInterface, addRef, release, resizeView};
  Iface iface_{{&kVtbl}, this};
};

}  // namespace harmel::tests::host
