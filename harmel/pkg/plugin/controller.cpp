// The component adapter's controller operations: parameters, conversions, normalized values and
// the component state.

#include <cmath>

#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/vst3/error.hpp"
#include "support/format.hpp"
#include "support/io.hpp"

namespace harmel::plugin {

namespace {

framework::param::Parameter* findParameter(Processor* processor, uint32_t id) {
  if (processor == nullptr) return nullptr;
  std::shared_ptr<framework::param::Registry> registry = processor->GetParameters();
  return registry ? registry->Get(id) : nullptr;
}

support::Error errUnknownParameter() { return vst3::NewError(vst3::ErrInvalidArgument); }

}  // namespace

int32_t componentImpl::GetParameterCount() {
  reportHostCall(hostcall::ControllerGetParameterCount);
  std::shared_ptr<framework::param::Registry> registry =
      processor ? processor->GetParameters() : nullptr;
  return registry ? registry->Count() : 0;
}

support::Result<vst3::ParameterInfo> componentImpl::GetParameterInfo(int32_t index) {
  reportHostCall(hostcall::ControllerGetParameterInfo, index);
  std::shared_ptr<framework::param::Registry> registry =
      processor ? processor->GetParameters() : nullptr;
  framework::param::Parameter* p = registry ? registry->GetByIndex(index) : nullptr;
  if (p == nullptr) return errUnknownParameter();
  vst3::ParameterInfo info;
  info.ID = p->ID;
  info.Title = p->Name;
  info.ShortTitle = p->ShortName;
  info.Units = p->Unit;
  info.StepCount = p->StepCount;
  info.DefaultValue = p->DefaultValue;
  info.UnitID = p->UnitID;
  info.Flags = static_cast<int32_t>(p->Flags);
  return info;
}

support::Result<std::string> componentImpl::GetParamStringByValue(uint32_t id, double normalized) {
  reportHostCall(hostcall::ControllerGetParamStringByValue, id, 0, 0, normalized);
  framework::param::Parameter* p = findParameter(processor.get(), id);
  if (p == nullptr) return errUnknownParameter();
  return p->FormatValue(normalized);
}

support::Result<double> componentImpl::GetParamValueByString(uint32_t id, std::string_view text) {
  reportHostCall(hostcall::ControllerGetParamValueByString, id);
  framework::param::Parameter* p = findParameter(processor.get(), id);
  if (p == nullptr) return errUnknownParameter();
  return p->ParseValue(text);
}

double componentImpl::NormalizedParamToPlain(uint32_t id, double normalized) {
  reportHostCall(hostcall::ControllerNormalizedParamToPlain, id, 0, 0, normalized);
  framework::param::Parameter* p = findParameter(processor.get(), id);
  return p ? p->Denormalize(normalized) : normalized;
}

double componentImpl::PlainParamToNormalized(uint32_t id, double plain) {
  reportHostCall(hostcall::ControllerPlainParamToNormalized, id, 0, 0, plain);
  framework::param::Parameter* p = findParameter(processor.get(), id);
  return p ? p->Normalize(plain) : plain;
}

double componentImpl::GetParamNormalized(uint32_t id) {
  std::shared_ptr<framework::param::Registry> registry =
      processor ? processor->GetParameters() : nullptr;
  const double value = registry ? registry->GetNormalized(id).first : 0;
  reportHostCall(hostcall::ControllerGetParamNormalized, id, 0, 0, value);
  return value;
}

support::Error componentImpl::SetParamNormalized(uint32_t id, double value) {
  return setParamNormalized(id, value, true);
}

support::Error componentImpl::EditParamNormalized(uint32_t id, double value) {
  return setParamNormalized(id, value, false);
}

support::Error componentImpl::setParamNormalized(uint32_t id, double value, bool fromHost) {
  reportHostCall(hostcall::ControllerSetParamNormalized, id, 0, 0, value);
  // Only the host echoes; an edit of the module's own editor is always new.
  echoFilter* const filter = fromHost ? echoes.get() : nullptr;
  // The Program parameter selects a factory program instead of being stored here. A switch made
  // on this thread rewrote the controls behind the host's back: it is told to read them again
  // when this call ends.
  if (programs && id == programs->list.ParameterID) {
    const std::optional<int32_t> index = programs->index(value);
    if (!index) return vst3::NewError(vst3::ErrInvalidArgument);
    // The host's echo of a program the road announced, or its late mirror of one it brought:
    // nothing of it is new.
    if (filter != nullptr && filter->TakeEcho(id, programs->normalizedOf(*index))) return {};
    if (echoes) echoes->Forget(id);
    bool rewritten = false;
    if (support::Error err = programs->selectFromController(value, &rewritten)) return err;
    if (rewritten && wrapper != nullptr) wrapper->askRestart(vst3abi::kParamValuesChanged);
    return {};
  }
  framework::param::Parameter* p = findParameter(processor.get(), id);
  if (p == nullptr) return errUnknownParameter();
  if (!std::isfinite(value)) return {};
  if (value < 0 || value == 0) value = 0;  // also turns -0 into +0
  if (value > 1) value = 1;
  // An echo or a late mirror would put back a value something newer has replaced.
  if (filter != nullptr && filter->TakeEcho(id, value)) return {};
  if (echoes) echoes->Forget(id);
  p->SetNormalized(value);
  if (auto* c = dynamic_cast<ControllerParameterProcessor*>(processor.get())) {
    c->ControllerParameterChanged(id, value);
  }
  return {};
}

support::Result<std::vector<uint8_t>> componentImpl::GetState() {
  reportHostCall(hostcall::ComponentGetState);
  support::Result<framework::state::Manager> manager = stateManager();
  if (!manager.ok()) return support::Errorf("get component state: %w", manager.error());
  support::BytesWriter w;
  if (support::Error err = manager->Save(w)) {
    return support::Errorf("get component state: %w", err);
  }
  return std::move(w.Bytes());
}

support::Error componentImpl::SetState(std::span<const uint8_t> bytes) {
  reportHostCall(hostcall::ComponentSetState, static_cast<int64_t>(bytes.size()));
  support::Result<framework::state::Manager> manager = stateManager();
  if (!manager.ok()) return support::Errorf("set component state: %w", manager.error());
  support::BytesReader r(bytes);
  if (support::Error err = manager->Load(r)) {
    return support::Errorf("set component state: %w", err);
  }
  // A program picked before the load is not applied after it.
  if (programs) programs->clearPending();
  return {};
}

}  // namespace harmel::plugin
