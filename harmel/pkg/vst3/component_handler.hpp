#pragma once
// Calls into the host's component handler (IComponentHandler, IComponentHandler2).
//
// Each call checks the handler, its function table and the slot, and calls nothing when one is
// missing. None adds or drops a reference of the handler itself: the caller holds one.
//
// [any-thread] Real-time: no allocation, no lock (the host's own answer aside).

#include <cstdint>

#include "harmel/include/vst3/controller.hpp"
#include "harmel/pkg/vst3/host_calls.hpp"

namespace harmel::vst3 {

// IComponentHandler.beginEdit; 1 when something is missing.
inline vst3abi::tresult beginEdit(vst3abi::IComponentHandler* handler, vst3abi::ParamID id) noexcept {
  if (handler == nullptr || handler->lpVtbl == nullptr || handler->lpVtbl->beginEdit == nullptr) {
    return vst3abi::kResultFalse;
  }
  return handler->lpVtbl->beginEdit(handler, id);
}

// IComponentHandler.performEdit; 1 when something is missing.
inline vst3abi::tresult performEdit(vst3abi::IComponentHandler* handler, vst3abi::ParamID id,
                                    double value) noexcept {
  if (handler == nullptr || handler->lpVtbl == nullptr ||
      handler->lpVtbl->performEdit == nullptr) {
    return vst3abi::kResultFalse;
  }
  return handler->lpVtbl->performEdit(handler, id, value);
}

// IComponentHandler.endEdit; 1 when something is missing.
inline vst3abi::tresult endEdit(vst3abi::IComponentHandler* handler, vst3abi::ParamID id) noexcept {
  if (handler == nullptr || handler->lpVtbl == nullptr || handler->lpVtbl->endEdit == nullptr) {
    return vst3abi::kResultFalse;
  }
  return handler->lpVtbl->endEdit(handler, id);
}

// IComponentHandler.restartComponent(flags); the answer is not used.
inline void restartComponent(vst3abi::IComponentHandler* handler, int32_t flags) noexcept {
  if (handler == nullptr || handler->lpVtbl == nullptr ||
      handler->lpVtbl->restartComponent == nullptr) {
    return;
  }
  (void)handler->lpVtbl->restartComponent(handler, flags);
}

// IComponentHandler.restartComponent(kLatencyChanged); the answer is not used.
inline void latencyChanged(vst3abi::IComponentHandler* handler) noexcept {
  restartComponent(handler, vst3abi::kLatencyChanged);
}

// IComponentHandler.restartComponent(kParamValuesChanged): the host reads every parameter
// value again. The answer is not used.
inline void paramValuesChanged(vst3abi::IComponentHandler* handler) noexcept {
  restartComponent(handler, vst3abi::kParamValuesChanged);
}

// Queries IComponentHandler2, calls setDirty(1) and releases the queried interface. 3 when the
// query slot is missing, the query fails or gives NULL (or the handler lacks setDirty); else
// setDirty's answer.
inline vst3abi::tresult setDirty(vst3abi::IComponentHandler* handler) noexcept {
  if (handler == nullptr || handler->lpVtbl == nullptr ||
      handler->lpVtbl->queryInterface == nullptr) {
    return vst3abi::kNotImplemented;
  }
  void* obj = nullptr;
  if (handler->lpVtbl->queryInterface(handler, vst3abi::IComponentHandler2_iid, &obj) !=
          vst3abi::kResultOk ||
      obj == nullptr) {
    return vst3abi::kNotImplemented;
  }
  auto* h2 = static_cast<vst3abi::IComponentHandler2*>(obj);
  if (h2->lpVtbl == nullptr) return vst3abi::kNotImplemented;
  vst3abi::tresult r = vst3abi::kNotImplemented;
  if (h2->lpVtbl->setDirty != nullptr) r = h2->lpVtbl->setDirty(h2, 1);
  if (h2->lpVtbl->release != nullptr) h2->lpVtbl->release(h2);
  return r;
}

}  // namespace harmel::vst3
