/*
 * Forwards an editor's requests to whatever carries them out: parameter edits to a shared target,
 * the others to stored functions. Each method checks first that its receiver is present and
 * otherwise returns an error, so default-constructed objects can be called.
 */
#include "harmel/pkg/plugin/contract/editor.hpp"

#include "harmel/pkg/vst3/error.hpp"

namespace harmel::plugin {

support::Error EditorParameters::BeginEdit(uint32_t id) const {
  if (target_ == nullptr) return vst3::NewError(vst3::ErrInvalidArgument);
  return target_->BeginEdit(id);
}

support::Error EditorParameters::PerformEdit(uint32_t id, double normalized) const {
  if (target_ == nullptr) return vst3::NewError(vst3::ErrInvalidArgument);
  return target_->PerformEdit(id, normalized);
}

support::Error EditorParameters::EndEdit(uint32_t id) const {
  if (target_ == nullptr) return vst3::NewError(vst3::ErrInvalidArgument);
  return target_->EndEdit(id);
}

support::Result<EditorContext::StopFunc> EditorContext::StartTimer(
    std::chrono::nanoseconds interval, TickFunc tick) const {
  // Calling an empty std::function would throw, so its absence is answered as an error value.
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
