#pragma once
// The host side of a plug view, faked for tests: a run loop that records timers and fires them
// on demand, a plug frame that answers resize requests and offers the run loop, and a component
// handler that writes down the edits it receives.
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
#include "support/format.hpp"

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

// The host's component handler, with IComponentHandler2 for the dirty mark. Writes "begin ID",
// "perform ID VALUE", "end ID" and "dirty STATE" to calls.
class FakeComponentHandler {
 public:
  FakeComponentHandler() = default;
  FakeComponentHandler(const FakeComponentHandler&) = delete;
  FakeComponentHandler& operator=(const FakeComponentHandler&) = delete;

  vst3abi::IComponentHandler* get() noexcept { return &handler_.base; }

  int32_t refs = 0;  // references the module holds, over both interfaces
  std::vector<std::string> calls;

 private:
  struct Handler {
    vst3abi::IComponentHandler base;
    FakeComponentHandler* owner;
  };
  struct Handler2 {
    vst3abi::IComponentHandler2 base;
    FakeComponentHandler* owner;
  };
  static FakeComponentHandler* of(vst3abi::IComponentHandler* p) {
    return reinterpret_cast<Handler*>(p)->owner;
  }
  static FakeComponentHandler* of2(vst3abi::IComponentHandler2* p) {
    return reinterpret_cast<Handler2*>(p)->owner;
  }

  static vst3abi::tresult query(FakeComponentHandler* h, const vst3abi::TUID iid, void** obj) {
    if (vst3abi::TUIDEquals(iid, vst3abi::FUnknown_iid) ||
        vst3abi::TUIDEquals(iid, vst3abi::IComponentHandler_iid)) {
      ++h->refs;
      *obj = &h->handler_;
      return vst3abi::kResultOk;
    }
    if (vst3abi::TUIDEquals(iid, vst3abi::IComponentHandler2_iid)) {
      ++h->refs;
      *obj = &h->handler2_;
      return vst3abi::kResultOk;
    }
    *obj = nullptr;
    return vst3abi::kNoInterface;
  }
  static vst3abi::tresult queryInterface(vst3abi::IComponentHandler* p, const vst3abi::TUID iid,
                                         void** obj) {
    return query(of(p), iid, obj);
  }
  static uint32_t addRef(vst3abi::IComponentHandler* p) {
    return static_cast<uint32_t>(++of(p)->refs);
  }
  static uint32_t release(vst3abi::IComponentHandler* p) {
    return static_cast<uint32_t>(--of(p)->refs);
  }
  static vst3abi::tresult beginEdit(vst3abi::IComponentHandler* p, vst3abi::ParamID id) {
    of(p)->calls.push_back(support::Sprintf("begin %d", id));
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult performEdit(vst3abi::IComponentHandler* p, vst3abi::ParamID id,
                                      vst3abi::ParamValue v) {
    of(p)->calls.push_back(support::Sprintf("perform %d %v", id, v));
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult endEdit(vst3abi::IComponentHandler* p, vst3abi::ParamID id) {
    of(p)->calls.push_back(support::Sprintf("end %d", id));
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult restartComponent(vst3abi::IComponentHandler* p, int32_t flags) {
    of(p)->calls.push_back(support::Sprintf("restart %d", flags));
    return vst3abi::kResultOk;
  }

  static vst3abi::tresult queryInterface2(vst3abi::IComponentHandler2* p, const vst3abi::TUID iid,
                                          void** obj) {
    return query(of2(p), iid, obj);
  }
  static uint32_t addRef2(vst3abi::IComponentHandler2* p) {
    return static_cast<uint32_t>(++of2(p)->refs);
  }
  static uint32_t release2(vst3abi::IComponentHandler2* p) {
    return static_cast<uint32_t>(--of2(p)->refs);
  }
  static vst3abi::tresult setDirty(vst3abi::IComponentHandler2* p, vst3abi::TBool state) {
    of2(p)->calls.push_back(support::Sprintf("dirty %d", state));
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult requestOpenEditor(vst3abi::IComponentHandler2*, vst3abi::FIDString) {
    return vst3abi::kNotImplemented;
  }
  static vst3abi::tresult groupEdit(vst3abi::IComponentHandler2*) {
    return vst3abi::kNotImplemented;
  }

  static constexpr vst3abi::IComponentHandlerVtbl kVtbl = {
      queryInterface, addRef, release, beginEdit, performEdit, endEdit, restartComponent};
  static constexpr vst3abi::IComponentHandler2Vtbl kVtbl2 = {
      queryInterface2, addRef2, release2, setDirty, requestOpenEditor, groupEdit, groupEdit};
  Handler handler_{{&kVtbl}, this};
  Handler2 handler2_{{&kVtbl2}, this};
};

}  // namespace harmel::tests::host
