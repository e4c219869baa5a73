/*
 * Makes the plug-ins of a test module whose processors can be told to fail on demand. A controller
 * write to the fault parameter stores a code in an atomic, and the override that code belongs to
 * uses it up through take(), then throws or answers an error once. Applying a program moves Gain
 * and the latency together, and the latency travels through the custom state block. Echo and Left
 * are written along the way so a test can read back what the processor was told. Each plug-in
 * wraps a maker function, and an empty maker gives the class without a processor.
 */
#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/tests/host/testmodule/binding_product.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/framework/plugin/base_processor.hpp"
#include "harmel/pkg/plugin/contract/plugin.hpp"
#include "support/io.hpp"

namespace harmel::tests::host::testmodule::binding {

namespace {

namespace param = framework::param;

// Only BadPrograms is tested for, in FactoryPrograms; Full and EditorState behave alike in the
// base class.
enum class Variant { Full, EditorState, BadPrograms };

// Writes four magic bytes, then v with its lowest byte first: 64 becomes 40 00 00 00 in
// hexadecimal. The magic must hold at least four characters, since memcpy does not look at its
// length.
void put32(std::array<uint8_t, 8>& b, std::string_view magic, uint32_t v) {
  std::memcpy(b.data(), magic.data(), 4);
  for (int i = 0; i < 4; ++i) b[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Reverses put32. A failed read is passed on as it came, and a wrong magic is an error before the
// number is looked at.
support::Result<uint32_t> get32(support::Reader& r, std::string_view magic) {
  std::array<uint8_t, 8> b{};
  if (support::Error err = support::ReadFull(r, b).err) return err;
  if (std::memcmp(b.data(), magic.data(), 4) != 0) {
    return support::New("binding test: bad block");
  }
  uint32_t v = 0;
  // Widening each byte to uint32_t first keeps the shift by 24 in unsigned arithmetic.
  for (int i = 0; i < 4; ++i) v |= uint32_t{b[4 + static_cast<size_t>(i)]} << (8 * i);
  return v;
}

class BindingProcessor : public framework::plugin::BaseProcessor,
                         public plugin::FactoryProgramProvider,
                         public plugin::MIDIControllerMapper,
                         public plugin::StatefulProcessor,
                         public plugin::ControllerParameterProcessor,
                         public plugin::LatencyChangeProcessor,
                         public plugin::TerminatingProcessor,
                         public plugin::ProcessingStateProcessor {
 public:
  explicit BindingProcessor(Variant variant) : variant_(variant) {
    const std::shared_ptr<param::Registry>& r = Parameters();
    (void)r->Add({
        // The emoji is four bytes in UTF-8 but two units in UTF-16, so the kSurrogate name has 126
        // + 2 = 128 units. A cut after 127 units would fall inside the pair.
        param::New(kGain, "Gain").Range(kGainMin, kGainMax).Unit("dB").Default(0).Build(),
        param::Choice(kMode, "Mode", {{0, "Clean", {}}, {1, "Warm", {}}, {2, "Hot", {}}}).Build(),
        param::New(kLongName, std::string(200, 'L')).Build(),
        param::New(kSurrogate, std::string(126, 'S') + "\xF0\x9F\x98\x80").Build(),
        param::New(kEcho, "Echo").AddFlags(param::IsReadOnly).Build(),
        param::New(kLeft, "Left").Range(0, 2).Steps(2).AddFlags(param::IsReadOnly).Build(),
        param::New(kFault, "Fault")
            .Range(0, kFaultSteps)
            .Steps(kFaultSteps)
            .AddFlags(param::IsHidden)
            .Build(),
    });
  }

  void ProcessAudio(framework::process::Context&) override {}

  int32_t GetLatencySamples() override {
    // The fault is used up by the throw, so the next query answers the latency again.
    if (take(kFaultLatencyThrows)) throw std::runtime_error(std::string(kFaultText));
    return latency_.load();
  }

  support::Error Initialize(double sampleRate, int32_t maxBlockSize) override {
    // A refused call returns before the base class runs, so the base never learns the refused rate
    // and block size.
    if (take(kFaultInitializeFails)) return support::New("binding test: rate refused");
    return BaseProcessor::Initialize(sampleRate, maxBlockSize);
  }

  support::Error SetActive(bool active) override {
    if (take(kFaultSetActiveThrows)) throw std::runtime_error(std::string(kFaultText));
    if (take(kFaultSetActiveFails)) return support::New("binding test: activation refused");
    return BaseProcessor::SetActive(active);
  }

  support::Error SetProcessing(bool) override {
    if (take(kFaultSetProcessingFails)) return support::New("binding test: processing refused");
    return {};
  }

  // Programs.
  plugin::FactoryProgramList FactoryPrograms() override {
    plugin::FactoryProgramList list;
    list.ID = kProgramListID;
    list.Name = std::string(kProgramListName);
    list.ParameterID = kProgram;
    for (std::string_view n : kProgramNames) list.Names.emplace_back(n);
    // With three names the bad variant answers index 3, one past the last valid index 2.
    list.DefaultIndex = variant_ == Variant::BadPrograms ? static_cast<int32_t>(list.Names.size())
                                                         : kDefaultProgram;
    return list;
  }

  void ApplyFactoryProgram(int32_t index) override {
    // The fault comes before the range check, so an armed throw happens for an index outside the
    // list too.
    if (take(kFaultApplyThrows)) throw std::runtime_error(std::string(kFaultText));
    // Valid indices are 0 to 2; others leave Gain, Left and the latency untouched.
    if (index < 0 || index >= static_cast<int32_t>(std::size(kProgramGains))) return;
    const std::shared_ptr<param::Registry>& r = Parameters();
    // The binding sets the Program parameter after this call: it still shows the program left.
    if (param::Parameter* program = r->Get(kProgram)) r->Get(kLeft)->SetPlain(program->GetPlain());
    r->Get(kGain)->SetPlain(kProgramGains[index]);
    // Program 2 gives 2 * 64 = 128 samples. This comes last, so Gain and Left are already set when
    // the notifier runs.
    setLatency(index * kLatencyPerProgram);
  }

  // MIDI controllers.
  std::optional<uint32_t> MIDIControllerAssignment(int32_t, int16_t, int16_t controller) override {
    // Three different answers that a caller has to tell apart: a usable ID, an ID that names no
    // registered parameter, and no assignment.
    switch (controller) {
      case kGainController:
        return kGain;
      case kNoParamController:
        return 0xFFFFFFFF;
      case kUnknownController:
        return 999;
      default:
        return std::nullopt;
    }
  }

  // The custom block carries the latency.
  support::Error LoadCustomState(support::Reader& r) override {
    support::Result<uint32_t> v = get32(r, kCustomMagic);
    if (!v.ok()) return v.error();
    // Stored only after the block was read in full, so a rejected block keeps the old latency. The
    // direct store bypasses setLatency and therefore does not call the notifier.
    latency_.store(static_cast<int32_t>(*v));
    return {};
  }
  support::Error SaveCustomState(support::Writer& w) override {
    if (take(kFaultSaveThrows)) throw std::runtime_error(std::string(kFaultText));
    std::array<uint8_t, 8> b{};
    put32(b, kCustomMagic, static_cast<uint32_t>(latency_.load()));
    return support::WriteAll(w, b);
  }

  void ControllerParameterChanged(uint32_t id, double normalized) override {
    const std::shared_ptr<param::Registry>& r = Parameters();
    // Returns before Echo is written, so arming a fault leaves the last echoed value in place.
    if (id == kFault) {
      // Rounding absorbs the error of the division: code 4 arrives as 4/15 and may come back
      // slightly off 4.0.
      fault_.store(static_cast<int32_t>(std::lround(r->Get(kFault)->Denormalize(normalized))));
      return;
    }
    r->Get(kEcho)->SetNormalized(normalized);
  }

  void SetLatencyChangeNotifier(std::function<void()> notify) override {
    notify_ = std::move(notify);
  }

  support::Error Terminate() override {
    // Both faults act before terminated_ is set, so a Terminate that failed can be repeated and
    // then succeed.
    if (take(kFaultTerminateThrows)) throw std::runtime_error(std::string(kFaultText));
    if (take(kFaultTerminateFails)) return support::New(std::string(kTerminateRefused));
    // The binding promises one successful terminating step per instance.
    if (terminated_) throw std::logic_error("binding test: terminated twice");
    terminated_ = true;
    return {};
  }

 protected:
  // Disarms fault f and answers true when it was armed.
  bool take(Fault f) {
    // The exchange succeeds only if fault_ still holds f, and clears it in the same atomic step,
    // so two threads cannot both use up one fault. A different armed code stays armed; on a
    // mismatch only the local copy changes.
    int32_t armed = f;
    return fault_.compare_exchange_strong(armed, kFaultNone);
  }

 private:
  void setLatency(int32_t samples) {
    // Notifies on a real change only: from 64 to 128 it calls notify_, a second 128 does not. An
    // empty notify_ is skipped, so this also works before a notifier is set.
    if (latency_.exchange(samples) != samples && notify_) notify_();
  }

  const Variant variant_;
  std::atomic<int32_t> fault_{kFaultNone};
  // Starts at 1 * 64 = 64, the latency of the default program, so applying that program first
  // reports no change.
  std::atomic<int32_t> latency_{kDefaultProgram * kLatencyPerProgram};
  std::function<void()> notify_;
  bool terminated_ = false;
};

// The editor-state class: the binding product with a controller state of its own.
class EditorStateBindingProcessor final : public BindingProcessor,
                                          public plugin::EditorStateProvider {
 public:
  EditorStateBindingProcessor() : BindingProcessor(Variant::EditorState) {}
  support::Error LoadEditorState(support::Reader& r) override {
    support::Result<uint32_t> v = get32(r, kEditorMagic);
    if (!v.ok()) return v.error();
    // Replaced only after a valid block; a failed load keeps the previous value.
    value_.store(*v);
    return {};
  }
  support::Error SaveEditorState(support::Writer& w) override {
    std::array<uint8_t, 8> b{};
    put32(b, kEditorMagic, value_.load());
    return support::WriteAll(w, b);
  }

 private:
  std::atomic<uint32_t> value_{kEditorStateValue};
};

// Joins an ID and a name to a maker, so the four classes differ in data and not in code.
class BindingPlugin final : public plugin::Plugin {
 public:
  using Maker = std::function<std::shared_ptr<plugin::Processor>()>;
  BindingPlugin(std::string_view id, std::string_view name, Maker make)
      : id_(id), name_(name), make_(std::move(make)) {}
  std::shared_ptr<plugin::Processor> CreateProcessor() override {
    // An empty maker answers a null processor instead of calling an empty std::function, which
    // would throw.
    return make_ ? make_() : nullptr;
  }
  framework::plugin::Info GetInfo() override {
    framework::plugin::Info info;
    info.ID = std::string(id_);
    info.Name = std::string(name_);
    info.Version = "1.0.0";
    info.Vendor = "Harmel Test Vendor";
    info.Category = "Fx";
    return info;
  }

 private:
  // Views, not copies: the text must outlive the plug-in. The callers pass constants of static
  // storage duration.
  std::string_view id_;
  std::string_view name_;
  std::function<std::shared_ptr<plugin::Processor>()> make_;
};

}  // namespace

std::shared_ptr<plugin::Plugin> NewFullPlugin() {
  // The lambda makes a new processor on each call, so instances share no fault, latency or
  // terminated state.
  return std::make_shared<BindingPlugin>(
      kFullID, kFullName, [] { return std::make_shared<BindingProcessor>(Variant::Full); });
}

std::shared_ptr<plugin::Plugin> NewEditorStatePlugin() {
  return std::make_shared<BindingPlugin>(kEditorStateID, kEditorStateName, [] {
    return std::make_shared<EditorStateBindingProcessor>();
  });
}

std::shared_ptr<plugin::Plugin> NewBadProgramsPlugin() {
  return std::make_shared<BindingPlugin>(kBadProgramsID, kBadProgramsName, [] {
    return std::make_shared<BindingProcessor>(Variant::BadPrograms);
  });
}

std::shared_ptr<plugin::Plugin> NewNoProcessorPlugin() {
  // The nullptr becomes an empty maker, which CreateProcessor answers with null.
  return std::make_shared<BindingPlugin>(kNoProcessorID, kNoProcessorName, nullptr);
}

}  // namespace harmel::tests::host::testmodule::binding
