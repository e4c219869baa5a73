// The lifecycle, bus and set-up calls of an instance of a built module.

#include <gtest/gtest.h>

#include <cstring>

#include "harmel/tests/host/binding_instance.hpp"
#include "harmel/tests/host/stderr_capture.hpp"

namespace harmel::tests::host {
namespace {

using vst3abi::tresult;

// Calls one instance through its raw vtables and checks both the result codes and the memory
// behind the out pointers. Each test gets a fresh fixture whose SetUp has already run Initialize
// once, so the tests begin with an initialized component. in.Arm makes a later step fail, and the
// tests expect the fault to fire once: the same call made again must succeed. c() and p() hand out
// borrowed pointers that go stale as soon as a test replaces in.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(in.component);
    ASSERT_EQ(in.Initialize(), vst3abi::kResultOk);
  }
  vst3abi::IComponent* c() { return in.component.get(); }
  vst3abi::IAudioProcessor* p() { return in.processor.get(); }

  BindingInstance in;
};

TEST_F(Lifecycle, BusCountsAndInfos) {
  struct Count {
    int32_t type, dir, want;
  };
  // Media types 0 and 1 are audio and event, directions 0 and 1 are input and output. The rows {2,
  // 0} and {0, 2} lie outside both enumerations and must count zero buses.
  for (Count k : {Count{0, 0, 1}, Count{0, 1, 1}, Count{1, 0, 0}, Count{1, 1, 0}, Count{2, 0, 0},
                  Count{0, 2, 0}}) {
    EXPECT_EQ(c()->lpVtbl->getBusCount(c(), k.type, k.dir), k.want) << k.type << "/" << k.dir;
  }

  struct Info {
    int32_t dir;
    const char* name;
  };
  for (Info k : {Info{0, "Stereo In"}, Info{1, "Stereo Out"}}) {
    vst3abi::BusInfo bus;
    // The pattern shows up in any field the call leaves unwritten, so the checks below cannot pass
    // on leftover zeros.
    std::memset(&bus, 0xAA, sizeof bus);
    ASSERT_EQ(c()->lpVtbl->getBusInfo(c(), 0, k.dir, 0, &bus), vst3abi::kResultOk);
    EXPECT_EQ(bus.mediaType, 0);
    EXPECT_EQ(bus.direction, k.dir);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(Narrow(bus.name), k.name);
    EXPECT_EQ(bus.busType, vst3abi::kMain);
    EXPECT_EQ(bus.flags, vst3abi::BusInfo::kDefaultActive);
  }

  // A patterned reference copy: a refused getBusInfo must leave the caller's struct byte for byte
  // as it was.
  vst3abi::BusInfo untouched;
  std::memset(&untouched, 0xAA, sizeof untouched);
  vst3abi::BusInfo bus = untouched;
  // Index 1 is one past the only audio input; the next call asks for an event bus, of which there
  // are none.
  EXPECT_EQ(c()->lpVtbl->getBusInfo(c(), 0, 0, 1, &bus), vst3abi::kResultFalse);
  EXPECT_EQ(c()->lpVtbl->getBusInfo(c(), 1, 0, 0, &bus), vst3abi::kResultFalse);
  EXPECT_EQ(std::memcmp(&bus, &untouched, sizeof bus), 0);
  EXPECT_EQ(c()->lpVtbl->getBusInfo(c(), 0, 0, 0, nullptr), vst3abi::kResultFalse);

  // The last argument is the wanted state. Bus 0 can be switched off and on again, while a bus
  // that getBusCount does not report is refused.
  EXPECT_EQ(c()->lpVtbl->activateBus(c(), 0, 0, 0, 0), vst3abi::kResultOk);
  EXPECT_EQ(c()->lpVtbl->activateBus(c(), 0, 0, 0, 1), vst3abi::kResultOk);
  EXPECT_EQ(c()->lpVtbl->activateBus(c(), 0, 0, 1, 1), vst3abi::kResultFalse);
  EXPECT_EQ(c()->lpVtbl->activateBus(c(), 1, 0, 0, 1), vst3abi::kResultFalse);
  EXPECT_EQ(c()->lpVtbl->setIoMode(c(), 1), vst3abi::kResultOk);
}

TEST_F(Lifecycle, OnlyTheModulesOwnArrangementIsAccepted) {
  uint64_t stereo = vst3abi::SpeakerArr::kStereo, mono = vst3abi::SpeakerArr::kMono;
  struct Case {
    const char* what;
    uint64_t* in;
    int32_t numIns;
    uint64_t* out;
    int32_t numOuts;
    tresult want;
  };
  // Each refused row spoils one side of the accepted first row, so a failure names the check that
  // broke. In the last row the count is 2 but only one value stands behind the pointer, so the
  // count must be judged before a second element is read.
  const Case cases[] = {
      {"stereo in, stereo out", &stereo, 1, &stereo, 1, vst3abi::kResultOk},
      {"mono in", &mono, 1, &stereo, 1, vst3abi::kResultFalse},
      {"no input", nullptr, 0, &stereo, 1, vst3abi::kResultFalse},
      {"negative count", &stereo, -1, &stereo, 1, vst3abi::kResultFalse},
      {"NULL array with a count", nullptr, 1, &stereo, 1, vst3abi::kResultFalse},
      {"two outputs", &stereo, 1, &stereo, 2, vst3abi::kResultFalse},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(p()->lpVtbl->setBusArrangements(p(), k.in, k.numIns, k.out, k.numOuts), k.want)
        << k.what;
  }

  // 77 marks the variable as unwritten: it must turn into stereo on success and stay 77 when input
  // bus 1 is refused.
  uint64_t arr = 77;
  EXPECT_EQ(p()->lpVtbl->getBusArrangement(p(), 1, 0, &arr), vst3abi::kResultOk);
  EXPECT_EQ(arr, stereo);
  arr = 77;
  EXPECT_EQ(p()->lpVtbl->getBusArrangement(p(), 0, 1, &arr), vst3abi::kResultFalse);
  EXPECT_EQ(arr, 77u);
  EXPECT_EQ(p()->lpVtbl->getBusArrangement(p(), 0, 0, nullptr), vst3abi::kResultFalse);
}

TEST_F(Lifecycle, SampleSizesSetupAndProcessingSwitches) {
  EXPECT_EQ(p()->lpVtbl->canProcessSampleSize(p(), vst3abi::kSample32), vst3abi::kResultOk);
  EXPECT_EQ(p()->lpVtbl->canProcessSampleSize(p(), vst3abi::kSample64), vst3abi::kResultFalse);

  vst3abi::ProcessSetup setup{vst3abi::kRealtime, vst3abi::kSample32, 512, 44100};
  EXPECT_EQ(p()->lpVtbl->setupProcessing(p(), nullptr), vst3abi::kResultFalse);
  EXPECT_EQ(p()->lpVtbl->setupProcessing(p(), &setup), vst3abi::kResultOk);
  setup.symbolicSampleSize = vst3abi::kSample64;  // accepted here, refused by process
  EXPECT_EQ(p()->lpVtbl->setupProcessing(p(), &setup), vst3abi::kResultOk);

  // Initialize has already succeeded in SetUp, so this fault surfaces in setupProcessing. The
  // identical second call has to succeed, which shows that a failed setup leaves the instance
  // usable.
  in.Arm(binding::kFaultInitializeFails);
  EXPECT_EQ(p()->lpVtbl->setupProcessing(p(), &setup), vst3abi::kResultFalse);
  EXPECT_EQ(p()->lpVtbl->setupProcessing(p(), &setup), vst3abi::kResultOk);

  // The switches nest: active before processing on the way up, processing off before inactive on
  // the way down. Each downward step is refused once and must then be repeatable.
  EXPECT_EQ(c()->lpVtbl->setActive(c(), 1), vst3abi::kResultOk);
  EXPECT_EQ(in.SetProcessing(true), vst3abi::kResultOk);
  in.Arm(binding::kFaultSetProcessingFails);
  EXPECT_EQ(in.SetProcessing(false), vst3abi::kResultFalse);
  EXPECT_EQ(in.SetProcessing(false), vst3abi::kResultOk);
  in.Arm(binding::kFaultSetActiveFails);
  EXPECT_EQ(c()->lpVtbl->setActive(c(), 0), vst3abi::kResultFalse);
  EXPECT_EQ(c()->lpVtbl->setActive(c(), 0), vst3abi::kResultOk);
}

// No program has been chosen yet, so with default program 1 and 64 samples per program the answer
// is 64.
TEST_F(Lifecycle, LatencyAndTail) {
  // The default program's latency.
  EXPECT_EQ(p()->lpVtbl->getLatencySamples(p()),
            static_cast<uint32_t>(binding::kDefaultProgram * binding::kLatencyPerProgram));
  EXPECT_EQ(p()->lpVtbl->getTailSamples(p()), 0u);
}

TEST_F(Lifecycle, TerminateRunsTheProcessorsStepOnce) {
  // The product throws when terminated twice, which would show as a logged failure.
  StderrCapture err;
  EXPECT_EQ(c()->lpVtbl->terminate(c()), vst3abi::kResultOk);
  EXPECT_EQ(c()->lpVtbl->terminate(c()), vst3abi::kResultOk);
  in = BindingInstance();  // the final release of the first instance
  // Taken after the instance was replaced, so the check covers both terminate calls and the final
  // release.
  EXPECT_EQ(err.Take(), "");
}

TEST_F(Lifecycle, AFailedTerminateIsRetried) {
  in.Arm(binding::kFaultTerminateFails);
  EXPECT_EQ(c()->lpVtbl->terminate(c()), vst3abi::kResultFalse);
  // Capture starts only after the armed failure, so what that call may log does not count. The
  // retry itself must be silent.
  StderrCapture err;
  EXPECT_EQ(c()->lpVtbl->terminate(c()), vst3abi::kResultOk);
  EXPECT_EQ(err.Take(), "");
}

}  // namespace
}  // namespace harmel::tests::host
