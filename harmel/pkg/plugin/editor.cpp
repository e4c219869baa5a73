#include "harmel/pkg/plugin/contract/editor.hpp"

#include <cmath>

#include "harmel/pkg/framework/param/parameter.hpp"
#include "harmel/pkg/framework/param/registry.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/vst3/error.hpp"

namespace harmel::plugin {

framework::param::Parameter* EditorParameters::parameter(uint32_t id) const {
  if (wrapper_ == nullptr || wrapper_->impl == nullptr) return nullptr;
  auto registry = wrapper_->impl->parameterRegistry();
  if (!registry.ok() || *registry == nullptr) return nullptr;
  auto [p, ok] = (*registry)->GetOK(id);
  return ok ? p : nullptr;
}

support::Error EditorParameters::BeginEdit(uint32_t id) const {
  if (parameter(id) == nullptr) return vst3::NewError(vst3::ErrInvalidArgument);
  wrapper_->notifyParamBeginEdit(id);
  return {};
}

support::Error EditorParameters::PerformEdit(uint32_t id, double normalized) const {
  if (parameter(id) == nullptr || !std::isfinite(normalized)) {
    return vst3::NewError(vst3::ErrInvalidArgument);
  }
  const double v = normalized < 0 ? 0 : normalized > 1 ? 1 : normalized;
  if (support::Error err = wrapper_->impl->SetParamNormalized(id, v)) return err;
  wrapper_->notifyParamPerformEdit(id, v);
  return {};
}

support::Error EditorParameters::EndEdit(uint32_t id) const {
  if (parameter(id) == nullptr) return vst3::NewError(vst3::ErrInvalidArgument);
  wrapper_->notifyParamEndEdit(id);
  return {};
}

support::Result<EditorContext::StopFunc> EditorContext::StartTimer(
    std::chrono::nanoseconds interval, TickFunc tick) const {
  if (!startTimer_) return vst3::NewError(vst3::ErrNotImplemented);
  return startTimer_(interval, std::move(tick));
}

support::Error EditorContext::RequestResize(EditorSize size) const {
  if (!resize_) return vst3::NewError(vst3::ErrNotImplemented);
  return resize_(size);
}

support::Error EditorContext::MarkDirty() const {
  if (!markDirty_) return vst3::NewError(vst3::ErrNotImplemented);
  return markDirty_();
}

}  // namespace harmel::plugin
