// The binding's side of an editor's parameter edits (EditorParameters of the product contract).

#include "harmel/pkg/plugin/editor_parameters.hpp"

#include <cmath>

#include "harmel/pkg/framework/param/parameter.hpp"
#include "harmel/pkg/framework/param/registry.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/vst3/error.hpp"

namespace harmel::plugin {

namespace {

// Each edit looks the id up before anything else happens, so an id with no registered parameter
// gets the invalid-argument error and neither changes the component nor notifies anyone.
class componentParameters final : public EditorParameters::Target {
 public:
  explicit componentParameters(std::shared_ptr<componentWrapper> wrapper) noexcept
      : wrapper_(std::move(wrapper)) {}

  support::Error BeginEdit(uint32_t id) override {
    if (parameter(id) == nullptr) return vst3::NewError(vst3::ErrInvalidArgument);
    wrapper_->notifyParamBeginEdit(id);
    return {};
  }

  support::Error PerformEdit(uint32_t id, double normalized) override {
    // NaN has to be refused here: both comparisons in the clamp below are false for it, so it
    // would pass through unchanged.
    if (parameter(id) == nullptr || !std::isfinite(normalized)) {
      return vst3::NewError(vst3::ErrInvalidArgument);
    }
    // Finite values outside the range are clamped, not refused: 1.5 becomes 1 and -0.2 becomes 0.
    const double v = normalized < 0 ? 0 : normalized > 1 ? 1 : normalized;
    // The component takes the value first. If it reports an error, no notification goes out;
    // otherwise the notification carries the same clamped value.
    if (support::Error err = wrapper_->impl->EditParamNormalized(id, v)) return err;
    wrapper_->notifyParamPerformEdit(id, v);
    return {};
  }

  support::Error EndEdit(uint32_t id) override {
    if (parameter(id) == nullptr) return vst3::NewError(vst3::ErrInvalidArgument);
    wrapper_->notifyParamEndEdit(id);
    return {};
  }

 private:
  // The parameter id of the binding's own component, or nullptr when any link is missing.
  framework::param::Parameter* parameter(uint32_t id) const {
    if (wrapper_ == nullptr || wrapper_->impl == nullptr) return nullptr;
    auto registry = wrapper_->impl->parameterRegistry();
    if (!registry.ok() || *registry == nullptr) return nullptr;
    auto [p, ok] = (*registry)->GetOK(id);
    return ok ? p : nullptr;
  }

  // Shared ownership keeps the wrapper alive as long as this target, but its impl may still be
  // null, so every lookup checks it.
  std::shared_ptr<componentWrapper> wrapper_;
};

}  // namespace

EditorParameters editorParametersOf(std::shared_ptr<componentWrapper> wrapper) {
  return EditorParameters(std::make_shared<componentParameters>(std::move(wrapper)));
}

}  // namespace harmel::plugin
