#pragma once
// The binding test product of the test module, shared with the tests that drive it: a processor
// with parameters of every kind the controller converts, three factory programs, a MIDI mapper,
// a custom state block, a latency that programs and states change, a terminating step, and
// faults a test can arm to make one later call fail.
//
// What the tests cannot see from outside the module the product shows in read-only parameters:
// Echo holds the last value the controller stored (ControllerParameterChanged), Left the program
// the Program parameter still showed when ApplyFactoryProgram ran.

#include <cstdint>
#include <memory>
#include <string_view>

namespace harmel::plugin {
class Plugin;
}

namespace harmel::tests::host::testmodule::binding {

// Class IDs and names, in registration order.
inline constexpr std::string_view kFullID = "harmel.tests.binding";
inline constexpr std::string_view kFullName = "Harmel Test Binding";
// The same product whose controller state is its own (EditorStateProvider).
inline constexpr std::string_view kEditorStateID = "harmel.tests.binding-editor-state";
inline constexpr std::string_view kEditorStateName = "Harmel Test Binding Editor State";
// A product whose factory-program list is refused (default index = number of names).
inline constexpr std::string_view kBadProgramsID = "harmel.tests.binding-bad-programs";
inline constexpr std::string_view kBadProgramsName = "Harmel Test Binding Bad Programs";
// A class that makes no processor.
inline constexpr std::string_view kNoProcessorID = "harmel.tests.binding-no-processor";
inline constexpr std::string_view kNoProcessorName = "Harmel Test Binding No Processor";

// Parameter IDs, in registration order (the Program parameter comes last, added by the binding).
inline constexpr uint32_t kGain = 0;       // "Gain", -60 .. 12 dB, default 0 dB
inline constexpr uint32_t kMode = 1;       // "Mode", a list: Clean, Warm, Hot
inline constexpr uint32_t kLongName = 2;   // a 200-character name
inline constexpr uint32_t kSurrogate = 3;  // 126 characters and a character outside the BMP
inline constexpr uint32_t kEcho = 4;       // read-only: the last value the controller stored
inline constexpr uint32_t kLeft = 6;       // read-only: the program left by the last apply
inline constexpr uint32_t kFault = 7;      // hidden: arms a fault (code / kFaultSteps)
inline constexpr uint32_t kProgram = 5;    // the binding's Program parameter
inline constexpr int32_t kOwnParameterCount = 7;

inline constexpr double kGainMin = -60;
inline constexpr double kGainMax = 12;

// The program list.
inline constexpr int32_t kProgramListID = 3;
inline constexpr std::string_view kProgramListName = "Binding Programs";
inline constexpr std::string_view kProgramNames[] = {"Init", "Bright", "Dark"};
inline constexpr double kProgramGains[] = {0, 6, -12};
inline constexpr int32_t kDefaultProgram = 1;
// A program's latency in samples: its index times this.
inline constexpr int32_t kLatencyPerProgram = 64;

// MIDI controllers the mapper knows.
inline constexpr int16_t kGainController = 7;     // -> kGain
inline constexpr int16_t kNoParamController = 1;  // -> 0xFFFFFFFF (no parameter)
inline constexpr int16_t kUnknownController = 2;  // -> 999, not in the registry

// The custom state block: "BT01" and the latency as uint32, little-endian.
inline constexpr std::string_view kCustomMagic = "BT01";
// The controller's own state of the editor-state class: "ED01" and a uint32.
inline constexpr std::string_view kEditorMagic = "ED01";
inline constexpr uint32_t kEditorStateValue = 42;  // its value until a state is loaded

// Faults: setParamNormalized(kFault, code / kFaultSteps) arms one; the next call it names fails
// once and disarms it.
inline constexpr int32_t kFaultSteps = 15;
enum Fault : int32_t {
  kFaultNone = 0,
  kFaultSetActiveThrows = 1,     // SetActive throws "binding test fault"
  kFaultSetActiveFails = 2,      // SetActive answers an error
  kFaultSaveThrows = 3,          // SaveCustomState throws
  kFaultTerminateFails = 4,      // Terminate answers "binding test: terminate refused"
  kFaultTerminateThrows = 5,     // Terminate throws
  kFaultApplyThrows = 6,         // ApplyFactoryProgram throws
  kFaultLatencyThrows = 7,       // GetLatencySamples throws
  kFaultInitializeFails = 8,     // Initialize answers an error
  kFaultSetProcessingFails = 9,  // SetProcessing answers an error
};
inline constexpr std::string_view kFaultText = "binding test fault";
inline constexpr std::string_view kTerminateRefused = "binding test: terminate refused";

// The plug-ins of the four classes above.
std::shared_ptr<harmel::plugin::Plugin> NewFullPlugin();
std::shared_ptr<harmel::plugin::Plugin> NewEditorStatePlugin();
std::shared_ptr<harmel::plugin::Plugin> NewBadProgramsPlugin();
std::shared_ptr<harmel::plugin::Plugin> NewNoProcessorPlugin();

}  // namespace harmel::tests::host::testmodule::binding
