#pragma once
// Reports of host calls to a processor that wants to watch them (diagnostics and tests).
//
// Header-only so that framework packages and products can implement the observer without
// linking the binding.

#include <array>
#include <cstdint>
#include <string_view>

namespace harmel::plugin {

// One host call as the binding saw it when it entered. Method always points at one of the
// static texts below, so a report never builds a string.
struct HostCall {
  std::string_view Method;          // host interface and method, e.g. "IAudioProcessor.process"
  std::array<int64_t, 3> Int{};     // integer arguments in order; unused ones are 0
  double Float = 0;                 // float argument or result; 0 when unused
};

// Optional interface of a processor: it receives every reported host call.
class HostCallObserver {
 public:
  virtual ~HostCallObserver() = default;
  // [any-thread; the audio thread for the process reports] Must not block.
  virtual void ObserveHostCall(const HostCall& call) = 0;
};

// The method texts of the reports.
namespace hostcall {
inline constexpr std::string_view ComponentInitialize = "IComponent.initialize";
inline constexpr std::string_view ComponentTerminate = "IComponent.terminate";
inline constexpr std::string_view ComponentGetControllerClassId = "IComponent.getControllerClassId";
inline constexpr std::string_view ComponentSetIoMode = "IComponent.setIoMode";
inline constexpr std::string_view ComponentGetBusCount = "IComponent.getBusCount";
inline constexpr std::string_view ComponentGetBusInfo = "IComponent.getBusInfo";
inline constexpr std::string_view ComponentActivateBus = "IComponent.activateBus";
inline constexpr std::string_view ComponentSetActive = "IComponent.setActive";
inline constexpr std::string_view ComponentSetState = "IComponent.setState";
inline constexpr std::string_view ComponentGetState = "IComponent.getState";
inline constexpr std::string_view AudioSetBusArrangements = "IAudioProcessor.setBusArrangements";
inline constexpr std::string_view AudioGetBusArrangement = "IAudioProcessor.getBusArrangement";
inline constexpr std::string_view AudioCanProcessSampleSize =
    "IAudioProcessor.canProcessSampleSize";
inline constexpr std::string_view AudioGetLatencySamples = "IAudioProcessor.getLatencySamples";
inline constexpr std::string_view AudioSetupProcessing = "IAudioProcessor.setupProcessing";
inline constexpr std::string_view AudioSetProcessing = "IAudioProcessor.setProcessing";
inline constexpr std::string_view AudioProcess = "IAudioProcessor.process";
inline constexpr std::string_view AudioProcessParameter = "IAudioProcessor.process.parameter";
inline constexpr std::string_view AudioGetTailSamples = "IAudioProcessor.getTailSamples";
inline constexpr std::string_view ControllerSetComponentState = "IEditController.setComponentState";
inline constexpr std::string_view ControllerSetState = "IEditController.setState";
inline constexpr std::string_view ControllerGetState = "IEditController.getState";
inline constexpr std::string_view ControllerGetParameterCount = "IEditController.getParameterCount";
inline constexpr std::string_view ControllerGetParameterInfo = "IEditController.getParameterInfo";
inline constexpr std::string_view ControllerGetParamStringByValue =
    "IEditController.getParamStringByValue";
inline constexpr std::string_view ControllerGetParamValueByString =
    "IEditController.getParamValueByString";
inline constexpr std::string_view ControllerNormalizedParamToPlain =
    "IEditController.normalizedParamToPlain";
inline constexpr std::string_view ControllerPlainParamToNormalized =
    "IEditController.plainParamToNormalized";
inline constexpr std::string_view ControllerGetParamNormalized =
    "IEditController.getParamNormalized";
inline constexpr std::string_view ControllerSetParamNormalized =
    "IEditController.setParamNormalized";
inline constexpr std::string_view ControllerSetComponentHandler =
    "IEditController.setComponentHandler";
inline constexpr std::string_view ControllerCreateView = "IEditController.createView";
inline constexpr std::string_view PlugViewAttached = "IPlugView.attached";
inline constexpr std::string_view PlugViewRemoved = "IPlugView.removed";
}  // namespace hostcall

}  // namespace harmel::plugin
