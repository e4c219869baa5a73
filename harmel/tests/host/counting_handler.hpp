#pragma once
// A host component handler that counts what the module does with it: references taken and
// dropped, edits, restarts and dirty marks. IComponentHandler2 can be left out, and the dirty
// mark's answer chosen, and a restart can call back into the module. Safe to use from several
// threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "harmel/include/vst3/controller.hpp"
#include "support/format.hpp"

namespace harmel::tests::host {

class CountingHandler {
 public:
  explicit CountingHandler(bool offerHandler2 = true) : offerHandler2_(offerHandler2) {}
  CountingHandler(const CountingHandler&) = delete;
  CountingHandler& operator=(const CountingHandler&) = delete;

  vst3abi::IComponentHandler* get() noexcept { return &handler_.base; }

  std::atomic<int32_t> addRefs{0};
  std::atomic<int32_t> releases{0};
  std::atomic<int32_t> refs{0};            // held by the module: addRefs - releases
  std::atomic<bool> droppedToZero{false};  // a release that brought refs to 0
  vst3abi::tresult dirtyAnswer = vst3abi::kResultOk;
  // Runs inside restartComponent, as a host that reads the values again at once does.
  std::function<void(int32_t flags)> onRestart;
  // Runs inside performEdit, as a host that takes the edit into its own values does.
  std::function<void(vst3abi::ParamID id, vst3abi::ParamValue v)> onPerformEdit;

  // "begin ID", "perform ID VALUE", "end ID", "restart FLAGS", "dirty STATE", in call order.
  std::vector<std::string> Calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard lock(mu_);
    calls_.clear();
  }

 private:
  struct Handler {
    vst3abi::IComponentHandler base;
    CountingHandler* owner;
  };
  struct Handler2 {
    vst3abi::IComponentHandler2 base;
    CountingHandler* owner;
  };
  static CountingHandler* of(vst3abi::IComponentHandler* p) {
    return reinterpret_cast<Handler*>(p)->owner;
  }
  static CountingHandler* of2(vst3abi::IComponentHandler2* p) {
    return reinterpret_cast<Handler2*>(p)->owner;
  }
  void note(std::string s) {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(s));
  }
  uint32_t ref() {
    ++addRefs;
    return static_cast<uint32_t>(++refs);
  }
  uint32_t unref() {
    ++releases;
    const int32_t n = --refs;
    if (n == 0) droppedToZero = true;
    return static_cast<uint32_t>(n);
  }

  static vst3abi::tresult query(CountingHandler* h, const vst3abi::TUID iid, void** obj) {
    if (vst3abi::TUIDEquals(iid, vst3abi::FUnknown_iid) ||
        vst3abi::TUIDEquals(iid, vst3abi::IComponentHandler_iid)) {
      h->ref();
      *obj = &h->handler_;
      return vst3abi::kResultOk;
    }
    if (h->offerHandler2_ && vst3abi::TUIDEquals(iid, vst3abi::IComponentHandler2_iid)) {
      h->ref();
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
  static uint32_t addRef(vst3abi::IComponentHandler* p) { return of(p)->ref(); }
  static uint32_t release(vst3abi::IComponentHandler* p) { return of(p)->unref(); }
  static vst3abi::tresult beginEdit(vst3abi::IComponentHandler* p, vst3abi::ParamID id) {
    of(p)->note(support::Sprintf("begin %d", id));
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult performEdit(vst3abi::IComponentHandler* p, vst3abi::ParamID id,
                                      vst3abi::ParamValue v) {
    of(p)->note(support::Sprintf("perform %d %v", id, v));
    if (of(p)->onPerformEdit) of(p)->onPerformEdit(id, v);
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult endEdit(vst3abi::IComponentHandler* p, vst3abi::ParamID id) {
    of(p)->note(support::Sprintf("end %d", id));
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult restartComponent(vst3abi::IComponentHandler* p, int32_t flags) {
    of(p)->note(support::Sprintf("restart %d", flags));
    if (of(p)->onRestart) of(p)->onRestart(flags);
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult queryInterface2(vst3abi::IComponentHandler2* p, const vst3abi::TUID iid,
                                          void** obj) {
    return query(of2(p), iid, obj);
  }
  static uint32_t addRef2(vst3abi::IComponentHandler2* p) { return of2(p)->ref(); }
  static uint32_t release2(vst3abi::IComponentHandler2* p) { return of2(p)->unref(); }
  static vst3abi::tresult setDirty(vst3abi::IComponentHandler2* p, vst3abi::TBool state) {
    of2(p)->note(support::Sprintf("dirty %d", state));
    return of2(p)->dirtyAnswer;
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
  const bool offerHandler2_;
  std::mutex mu_;
  std::vector<std::string> calls_;
  Handler handler_{{&kVtbl}, this};
  Handler2 handler2_{{&kVtbl2}, this};
};

}  // namespace harmel::tests::host
