// The edit controller of an instance of a built module: parameters, conversions, normalized
// values, the component and controller state and the MIDI mapping.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "harmel/tests/host/binding_instance.hpp"
#include "harmel/tests/host/counting_handler.hpp"
#include "harmel/tests/host/fake_process_data.hpp"

namespace harmel::tests::host {
namespace {

using vst3abi::tresult;

// Works the controller through its vtable: conversions go through Text and Value, values through
// in.Set and in.Get, and states through FakeStream objects that can be told to fail. Echo is a
// probe that shows the value last reported to the processor, and CountingHandler records what the
// host is told. A handler is a local of the test body and dies before the fixture's instance, so
// each test that sets one must detach it or replace in before returning.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(in.controller); }
  vst3abi::IEditController* e() { return in.controller.get(); }

  std::u16string Text(vst3abi::ParamID id, double v) {
    char16_t s[128];
    // Fills the buffer with 0xFFFF units, so the terminator that ends the returned string has to
    // come from the call.
    std::memset(s, 0xFF, sizeof s);
    EXPECT_EQ(e()->lpVtbl->getParamStringByValue(e(), id, v, s), vst3abi::kResultOk);
    return std::u16string(s);
  }
  // value of text, or -1 when refused.
  double Value(vst3abi::ParamID id, std::u16string text) {
    // The zeros terminate any text of up to 127 units. Longer text does not belong here: 128 units
    // leave no terminator, and more would run past the array.
    char16_t s[128] = {};
    std::copy(text.begin(), text.end(), s);
    // -1 lies outside the normalized range of 0 to 1, so a refusal cannot be mistaken for a
    // converted value.
    double v = -1;
    if (e()->lpVtbl->getParamValueByString(e(), id, s, &v) != vst3abi::kResultOk) return -1;
    return v;
  }

  BindingInstance in;
};

TEST_F(Controller, ParameterInfosInRegistrationOrder) {
  // The product's own parameters plus the Program parameter that the binding adds.
  ASSERT_EQ(e()->lpVtbl->getParameterCount(e()), binding::kOwnParameterCount + 1);
  struct Want {
    uint32_t id;
    std::u16string title, units;
    int32_t steps;
    double defaultValue;
    int32_t flags;
  };
  // The step count is one less than the number of choices: Program has 2 steps for three programs,
  // and its default, index 1, is 1 / 2 = 0.5 normalized. The bare flag 1 is kCanAutomate. LongName
  // is expected with 127 letters, the most a 128-unit title can hold beside its terminator.
  const Want want[] = {
      {binding::kGain, u"Gain", u"dB", 0, 60.0 / 72.0, vst3abi::ParameterInfo::kCanAutomate},
      {binding::kMode, u"Mode", u"", 2, 0.0,
       vst3abi::ParameterInfo::kCanAutomate | vst3abi::ParameterInfo::kIsList},
      {binding::kLongName, std::u16string(127, u'L'), u"", 0, 0.0, 1},
      // 126 letters and the first half of a pair would fill 127 units: the pair is left out.
      {binding::kSurrogate, std::u16string(126, u'S'), u"", 0, 0.0, 1},
      {binding::kEcho, u"Echo", u"", 0, 0.0, 1 | vst3abi::ParameterInfo::kIsReadOnly},
      {binding::kLeft, u"Left", u"", 2, 0.0, 1 | vst3abi::ParameterInfo::kIsReadOnly},
      {binding::kFault, u"Fault", u"", binding::kFaultSteps, 0.0,
       1 | vst3abi::ParameterInfo::kIsHidden},
      // The binding's Program parameter comes last.
      {binding::kProgram, u"Program", u"", 2, 0.5,
       vst3abi::ParameterInfo::kCanAutomate | vst3abi::ParameterInfo::kIsList |
           vst3abi::ParameterInfo::kIsProgramChange},
  };
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(want)); ++i) {
    SCOPED_TRACE(i);
    vst3abi::ParameterInfo info;
    std::memset(&info, 0, sizeof info);
    ASSERT_EQ(e()->lpVtbl->getParameterInfo(e(), i, &info), vst3abi::kResultOk);
    const Want& w = want[i];
    EXPECT_EQ(info.id, w.id);
    EXPECT_EQ(std::u16string(info.title), w.title);
    // The product's title serves for both fields, so the short title is not shortened further.
    EXPECT_EQ(std::u16string(info.shortTitle), w.title);
    EXPECT_EQ(std::u16string(info.units), w.units);
    EXPECT_EQ(info.stepCount, w.steps);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, w.defaultValue);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.flags, w.flags);
  }
  vst3abi::ParameterInfo info;
  const int32_t count = e()->lpVtbl->getParameterCount(e());
  // Valid indices end at count - 1, so count itself is the first one refused.
  EXPECT_EQ(e()->lpVtbl->getParameterInfo(e(), count, &info), vst3abi::kResultFalse);
  EXPECT_EQ(e()->lpVtbl->getParameterInfo(e(), -1, &info), vst3abi::kResultFalse);
  EXPECT_EQ(e()->lpVtbl->getParameterInfo(e(), 0, nullptr), vst3abi::kResultFalse);
}

TEST_F(Controller, StringAndValueConversions) {
  // 0.5 * 72 - 60 = -24, printed with two decimals and without the unit.
  EXPECT_EQ(Text(binding::kGain, 0.5), u"-24.00");
  // For a list, the value times the steps gives the index: 0.5 * 2 picks entry 1 here, and 1.0 * 2
  // picks program 2 on the next line.
  EXPECT_EQ(Text(binding::kMode, 0.5), u"Warm");
  EXPECT_EQ(Text(binding::kProgram, 1.0), u"Dark");
  char16_t s[128];
  EXPECT_EQ(e()->lpVtbl->getParamStringByValue(e(), 999, 0.5, s), vst3abi::kResultFalse);
  // With a known ID a missing buffer still counts as success, while getParamValueByString refuses
  // a missing result pointer below.
  EXPECT_EQ(e()->lpVtbl->getParamStringByValue(e(), binding::kGain, 0.5, nullptr),
            vst3abi::kResultOk);

  EXPECT_EQ(Value(binding::kGain, u"-24"), 0.5);
  EXPECT_EQ(Value(binding::kMode, u"Hot"), 1.0);
  // A list accepts only the texts of its entries; there is no nearest match.
  EXPECT_EQ(Value(binding::kMode, u"Tepid"), -1);
  EXPECT_EQ(Value(999, u"1"), -1);
  double v = 7;
  EXPECT_EQ(e()->lpVtbl->getParamValueByString(e(), binding::kGain, nullptr, &v),
            vst3abi::kResultFalse);  // read as "", which is no number
  std::u16string one = u"1";
  EXPECT_EQ(e()->lpVtbl->getParamValueByString(e(), binding::kGain, one.data(), nullptr),
            vst3abi::kResultFalse);

  // A text that fills all 128 units without a terminator is read whole: "0...012" is 12 dB,
  // where the first 127 units would be 1 dB.
  char16_t full[128];
  std::fill(std::begin(full), std::end(full), u'0');
  full[126] = u'1';
  full[127] = u'2';
  ASSERT_EQ(e()->lpVtbl->getParamValueByString(e(), binding::kGain, full, &v), vst3abi::kResultOk);
  // 12 dB gives (12 + 60) / 72 = 1.0, while a reader that stopped one unit early would get 61 /
  // 72, about 0.847.
  EXPECT_EQ(v, 1.0);

  EXPECT_EQ(e()->lpVtbl->normalizedParamToPlain(e(), binding::kGain, 0.5), -24.0);
  EXPECT_EQ(e()->lpVtbl->plainParamToNormalized(e(), binding::kGain, 12), 1.0);
  // These two calls return a plain double and cannot report an unknown ID, so the value comes back
  // unchanged. -4.5 shows that it is not clamped either.
  EXPECT_EQ(e()->lpVtbl->normalizedParamToPlain(e(), 999, 0.3), 0.3);
  EXPECT_EQ(e()->lpVtbl->plainParamToNormalized(e(), 999, -4.5), -4.5);
}

TEST_F(Controller, NormalizedValues) {
  struct Case {
    const char* what;
    double value;
    tresult result;
    double stored;  // Gain afterwards
  };
  const double nan = std::nan("");
  // The rows run in order on one instance, so the ignored values must leave the 0.0 stored by the
  // "below 0" row. Infinity is dropped, not clamped to 1.0 as 1.5 is, and an ignored value still
  // answers kResultOk, the 0 in the result column.
  const Case cases[] = {
      {"in range", 0.25, 0, 0.25},
      {"above 1", 1.5, 0, 1.0},
      {"below 0", -2, 0, 0.0},
      {"NaN is ignored", nan, 0, 0.0},
      {"infinity is ignored", INFINITY, 0, 0.0},
      {"negative zero", -0.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(in.Set(binding::kGain, c.value), c.result);
    EXPECT_EQ(in.Get(binding::kGain), c.stored);
    // -0.0 compares equal to 0.0, so the check above would miss a stored negative zero; only the
    // sign bit shows it.
    EXPECT_FALSE(std::signbit(in.Get(binding::kGain)));
    // The processor is told the stored value (Echo shows it), and not of ignored values.
    EXPECT_EQ(in.Get(binding::kEcho), c.stored);
  }
  EXPECT_EQ(in.Set(999, 0.5), vst3abi::kResultFalse);
  EXPECT_EQ(in.Get(999), 0.0);

  // The Program parameter selects a program and is not reported to the processor.
  ASSERT_EQ(in.Set(binding::kEcho, 0.75), vst3abi::kResultOk);
  ASSERT_EQ(in.Set(binding::kProgram, 0.0), vst3abi::kResultOk);
  EXPECT_EQ(in.Get(binding::kProgram), 0.0);
  // Echo still holds the 0.75 written by hand; a report of Program's 0.0 would have overwritten
  // it.
  EXPECT_EQ(in.Get(binding::kEcho), 0.75);
  // Unlike Gain, which ignores NaN and answers kResultOk, Program refuses it. The chosen program
  // stays in both cases.
  EXPECT_EQ(in.Set(binding::kProgram, nan), vst3abi::kResultFalse);
  EXPECT_EQ(in.Get(binding::kProgram), 0.0);
}

TEST_F(Controller, ComponentStateRoundTripWithOneHostWrite) {
  ASSERT_EQ(in.Set(binding::kGain, 0.25), vst3abi::kResultOk);
  ASSERT_EQ(in.Set(binding::kMode, 1.0), vst3abi::kResultOk);
  FakeStream saved;
  ASSERT_EQ(in.component->lpVtbl->getState(in.component.get(), saved.get()), vst3abi::kResultOk);
  // The whole state has to reach the host's stream in a single write, not field by field.
  EXPECT_EQ(saved.writes, 1);
  const std::string text = saved.Text();
  EXPECT_EQ(text.substr(0, 6), "HARMEL");
  // The product's own data travels in the same stream as the parameters.
  EXPECT_NE(text.find(binding::kCustomMagic), std::string::npos);

  // Moves both values away from the saved ones, so a load that did nothing could not pass.
  ASSERT_EQ(in.Set(binding::kGain, 0.9), vst3abi::kResultOk);
  ASSERT_EQ(in.Set(binding::kMode, 0.0), vst3abi::kResultOk);
  ASSERT_EQ(in.LoadState(saved.data), vst3abi::kResultOk);
  EXPECT_EQ(in.Get(binding::kGain), 0.25);
  EXPECT_EQ(in.Get(binding::kMode), 1.0);
  // Saving right after loading must give the same bytes, so a load loses nothing that the state
  // holds.
  EXPECT_EQ(in.SaveState(), saved.data);

  // The controller's calls carry the same component state.
  FakeStream viaController;
  ASSERT_EQ(in.controller->lpVtbl->getState(e(), viaController.get()), vst3abi::kResultOk);
  EXPECT_EQ(viaController.data, saved.data);
  // Gain is moved off 0.25 before each load, so every one of the calls has to restore it by
  // itself.
  ASSERT_EQ(in.Set(binding::kGain, 0.9), vst3abi::kResultOk);
  FakeStream back(saved.data);
  ASSERT_EQ(in.controller->lpVtbl->setComponentState(e(), back.get()), vst3abi::kResultOk);
  EXPECT_EQ(in.Get(binding::kGain), 0.25);
  ASSERT_EQ(in.Set(binding::kGain, 0.9), vst3abi::kResultOk);
  FakeStream again(saved.data);
  ASSERT_EQ(in.controller->lpVtbl->setState(e(), again.get()), vst3abi::kResultOk);
  EXPECT_EQ(in.Get(binding::kGain), 0.25);
}

TEST_F(Controller, StateFailures) {
  // Saved before any value is changed, so this state holds the default Gain.
  const std::vector<uint8_t> good = in.SaveState();
  ASSERT_FALSE(good.empty());
  EXPECT_EQ(in.component->lpVtbl->getState(in.component.get(), nullptr), vst3abi::kResultFalse);
  EXPECT_EQ(in.component->lpVtbl->setState(in.component.get(), nullptr), vst3abi::kResultFalse);
  EXPECT_EQ(e()->lpVtbl->setComponentState(e(), nullptr), vst3abi::kResultFalse);

  // A stream that ends inside the parameter pairs.
  ASSERT_EQ(in.Set(binding::kGain, 0.9), vst3abi::kResultOk);
  // Only the first 20 bytes are offered. Gain must keep its 0.9 afterwards, because a state that
  // breaks off may not be applied in part.
  EXPECT_EQ(in.LoadState(std::vector<uint8_t>(good.begin(), good.begin() + 20)),
            vst3abi::kResultFalse);
  EXPECT_EQ(in.Get(binding::kGain), 0.9);

  FakeStream refuses;
  refuses.writeAnswer = vst3abi::kResultFalse;
  EXPECT_EQ(in.component->lpVtbl->getState(in.component.get(), refuses.get()),
            vst3abi::kResultFalse);
  FakeStream shortWrite;
  // The stream takes just 10 bytes. A short write counts as a failure even if the stream reports
  // no error, and the single write shows that the rest is not sent in a second try.
  shortWrite.writeLimit = 10;
  EXPECT_EQ(in.component->lpVtbl->getState(in.component.get(), shortWrite.get()),
            vst3abi::kResultFalse);
  EXPECT_EQ(shortWrite.writes, 1);

  // A stream that cannot tell is still read whole.
  FakeStream noTell(good);
  noTell.failTell = true;
  EXPECT_EQ(in.component->lpVtbl->setState(in.component.get(), noTell.get()), vst3abi::kResultOk);
  // The default is back in place of 0.9, which proves that the state was applied and not merely
  // accepted.
  EXPECT_EQ(in.Get(binding::kGain), 60.0 / 72.0);
}

TEST_F(Controller, AStateWithAnotherLatencyTellsTheHost) {
  CountingHandler handler;
  ASSERT_EQ(e()->lpVtbl->setComponentHandler(e(), handler.get()), vst3abi::kResultOk);
  // The state carries the program, so loading it later also brings back that program's latency.
  const std::vector<uint8_t> program1 = in.SaveState();  // latency 64
  ASSERT_EQ(in.LoadState(program1), vst3abi::kResultOk);
  EXPECT_TRUE(handler.Calls().empty());  // same latency

  // "Init": latency 0, told by the product while it switches; then the binding tells the host
  // that the program rewrote the values.
  ASSERT_EQ(in.Set(binding::kProgram, 0.0), vst3abi::kResultOk);
  // In VST3's restart flags, 8 stands for a changed latency and 4 for changed parameter values.
  EXPECT_EQ(handler.Calls(), (std::vector<std::string>{"restart 8", "restart 4"}));
  ASSERT_EQ(in.LoadState(program1), vst3abi::kResultOk);
  // Loading the state goes from latency 0 back to 64 and adds one latency notice, but no restart 4
  // as the program switch did.
  EXPECT_EQ(handler.Calls(), (std::vector<std::string>{"restart 8", "restart 4", "restart 8"}));
  EXPECT_EQ(in.processor->lpVtbl->getLatencySamples(in.processor.get()), 64u);
  EXPECT_EQ(handler.refs, 1);  // the module's own reference only
  // The handler goes out of scope before the instance does, so the module has to drop its
  // reference here.
  ASSERT_EQ(e()->lpVtbl->setComponentHandler(e(), nullptr), vst3abi::kResultOk);
  EXPECT_EQ(handler.refs, 0);
}

// A program the host switches in a block changes the latency: the audio thread only notes it
// and the switch, and the next main-thread call into the instance tells the host of both, once,
// the latency first.
TEST_F(Controller, ALatencyChangeOnTheAudioThreadIsToldByTheNextMainThreadCall) {
  CountingHandler handler;
  ASSERT_EQ(e()->lpVtbl->setComponentHandler(e(), handler.get()), vst3abi::kResultOk);
  ASSERT_EQ(in.SetProcessing(true), vst3abi::kResultOk);
  FakeBlock block(64);
  FakeParameterChanges changes, out;
  // One point at sample offset 0 with normalized value 0.0, which selects program 0.
  changes.Add(binding::kProgram, {{0, 0.0}});  // program 0: latency 0
  block.data.inputParameterChanges = changes.get();
  block.data.outputParameterChanges = out.get();
  ASSERT_EQ(in.processor->lpVtbl->process(in.processor.get(), &block.data), vst3abi::kResultOk);
  // process must not call the host's handler, so nothing may have been recorded yet.
  EXPECT_TRUE(handler.Calls().empty());
  // This query is the next main-thread call: it already answers with the new latency and also
  // delivers the two waiting notices.
  EXPECT_EQ(in.processor->lpVtbl->getLatencySamples(in.processor.get()), 0u);
  EXPECT_EQ(handler.Calls(), (std::vector<std::string>{"restart 8", "restart 4"}));
  (void)in.Get(binding::kGain);
  // Another main-thread call adds nothing, so a notice is used up once it has been told.
  EXPECT_EQ(handler.Calls(), (std::vector<std::string>{"restart 8", "restart 4"}));
  EXPECT_EQ(handler.refs, 1);
  ASSERT_EQ(in.SetProcessing(false), vst3abi::kResultOk);
  ASSERT_EQ(e()->lpVtbl->setComponentHandler(e(), nullptr), vst3abi::kResultOk);
}

TEST(ControllerState, AnEditorStateProviderHasItsOwn) {
  BindingInstance in(binding::kEditorStateID);
  ASSERT_TRUE(in.controller);
  FakeStream own;
  ASSERT_EQ(in.controller->lpVtbl->getState(in.controller.get(), own.get()), vst3abi::kResultOk);
  // A four-letter mark, then the value in the fifth byte, followed by three zeros.
  EXPECT_EQ(own.data,
            (std::vector<uint8_t>{'E', 'D', '0', '1', binding::kEditorStateValue, 0, 0, 0}));
  EXPECT_EQ(own.writes, 1);
  const std::vector<uint8_t> component = in.SaveState();
  ASSERT_GE(component.size(), 6u);
  // The component state keeps the common format, so the two calls no longer carry the same bytes
  // as they do for other classes.
  EXPECT_EQ(std::string(component.begin(), component.begin() + 6), "HARMEL");

  FakeStream other(std::vector<uint8_t>{'E', 'D', '0', '1', 7, 0, 0, 0});
  ASSERT_EQ(in.controller->lpVtbl->setState(in.controller.get(), other.get()), vst3abi::kResultOk);
  FakeStream after;
  ASSERT_EQ(in.controller->lpVtbl->getState(in.controller.get(), after.get()), vst3abi::kResultOk);
  // Byte 4 is the first one after the mark, where the 7 just loaded must reappear.
  EXPECT_EQ(after.data[4], 7);
  FakeStream bad(std::vector<uint8_t>{'X', 'X'});
  EXPECT_EQ(in.controller->lpVtbl->setState(in.controller.get(), bad.get()), vst3abi::kResultFalse);
  EXPECT_EQ(in.controller->lpVtbl->setState(in.controller.get(), nullptr), vst3abi::kResultFalse);
  EXPECT_EQ(in.controller->lpVtbl->getState(in.controller.get(), nullptr), vst3abi::kResultFalse);
}

TEST_F(Controller, MidiMapping) {
  ASSERT_TRUE(in.midi);
  vst3abi::IMidiMapping* m = in.midi.get();
  // Bus 0 does not exist either, which alone would give kResultFalse. kInvalidArgument therefore
  // shows that the result pointer is judged before the bus.
  EXPECT_EQ(m->lpVtbl->getMidiControllerAssignment(m, 0, 0, binding::kGainController, nullptr),
            vst3abi::kInvalidArgument);
  struct Case {
    const char* what;
    int32_t bus;
    // Channels run from 0 to 15 and VST3 controller numbers from 0 to 129, so 16 and 130 are the
    // first values past the end.
    int16_t channel, controller;
  };
  // The product has no event input bus, so every bus index is out of range; the other limits
  // are checked all the same.
  const Case cases[] = {
      {"bus 0 of none", 0, 0, binding::kGainController},
      {"negative bus", -1, 0, binding::kGainController},
      {"channel 16", 0, 16, binding::kGainController},
      {"controller 130", 0, 0, 130},
      {"negative channel", 0, -1, binding::kGainController},
  };
  for (const Case& c : cases) {
    // The marker must survive, as a refused lookup may not write an ID that the host could take
    // for a mapping.
    vst3abi::ParamID id = 1234;
    EXPECT_EQ(m->lpVtbl->getMidiControllerAssignment(m, c.bus, c.channel, c.controller, &id),
              vst3abi::kResultFalse)
        << c.what;
    EXPECT_EQ(id, 1234u) << c.what;
  }
}

TEST_F(Controller, ComponentHandlerReferences) {
  CountingHandler h1, h2;
  ASSERT_EQ(e()->lpVtbl->setComponentHandler(e(), h1.get()), vst3abi::kResultOk);
  ASSERT_EQ(e()->lpVtbl->setComponentHandler(e(), h2.get()), vst3abi::kResultOk);
  // Replacing the handler must release the old one exactly once, and h2 gets a single reference of
  // its own.
  EXPECT_EQ(h1.addRefs, 1);
  EXPECT_EQ(h1.releases, 1);
  EXPECT_EQ(h2.addRefs, 1);
  // Setting the same handler again is the delicate case: releasing the old pointer before adding
  // the new reference would drop the count to zero, and a real host's handler could be destroyed
  // in between. droppedToZero catches that even though the final count looks right.
  ASSERT_EQ(e()->lpVtbl->setComponentHandler(e(), h2.get()), vst3abi::kResultOk);
  EXPECT_FALSE(h2.droppedToZero);
  EXPECT_EQ(h2.refs, 1);
  in = BindingInstance();  // the final release gives the handler back
  EXPECT_EQ(h2.refs, 0);
  // The totals must agree as well, so each reference taken during the instance's life was given
  // back once.
  EXPECT_EQ(h2.releases, h2.addRefs.load());
}

}  // namespace
}  // namespace harmel::tests::host
