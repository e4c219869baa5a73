/*
 * Checks the base processor through small product classes: its defaults, the results it passes on
 * from hooks and the order in which hooks run. The hooks are lambdas that capture locals by
 * reference, so a test can read afterwards what a hook was given or when it ran. Where a hook
 * fails, the result is compared with the very error it returned. The last test concerns the type
 * of the object instead: which optional interfaces a cast finds on it.
 */
#include "harmel/pkg/framework/plugin/base_processor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harmel/pkg/framework/process/context.hpp"

namespace harmel::framework::plugin {
namespace {

// The base leaves ProcessAudio to the product, so this empty body is what makes an instance
// possible.
class TestProcessor final : public BaseProcessor {
 public:
  using BaseProcessor::BaseProcessor;
  void ProcessAudio(process::Context&) override {}
};

TEST(BaseProcessorTest, DefaultsToTheStereoConfigurationAndAnEmptyRegistry) {
  TestProcessor p;
  auto buses = p.GetBuses();
  ASSERT_TRUE(buses);
  EXPECT_EQ(buses->GetBusCount(bus::MediaTypeAudio, bus::DirectionInput), 1);
  EXPECT_EQ(buses->GetBusCount(bus::MediaTypeAudio, bus::DirectionOutput), 1);
  EXPECT_EQ(buses->GetBusCount(bus::MediaTypeEvent, bus::DirectionOutput), 0);
  // The arguments are media type, direction and index: 0, 0, 0 is the first audio input and 0, 1,
  // 0 the first audio output.
  EXPECT_EQ(buses->GetBusInfo(0, 0, 0)->Name, "Stereo In");
  EXPECT_EQ(buses->GetBusInfo(0, 1, 0)->Name, "Stereo Out");
  ASSERT_TRUE(p.GetParameters());
  EXPECT_EQ(p.GetParameters()->Count(), 0);
  EXPECT_EQ(p.Parameters(), p.GetParameters());
  EXPECT_EQ(p.SampleRate(), 0);
  EXPECT_EQ(p.GetLatencySamples(), 0);
  EXPECT_EQ(p.GetTailSamples(), 0);
  // No hooks: everything succeeds.
  EXPECT_TRUE(p.Initialize(44100, 512).ok());
  EXPECT_TRUE(p.SetActive(true).ok());
  EXPECT_TRUE(p.SetActive(false).ok());
}

TEST(BaseProcessorTest, KeepsAGivenConfiguration) {
  auto config = bus::NewBuilder().WithAudioInput("In", 1).WithAudioOutput("Out", 1).MustBuild();
  // Passed as a copy, so the test keeps a pointer to compare with. Equal shared pointers mean the
  // same object, not merely an equal configuration.
  TestProcessor p(config);
  EXPECT_EQ(p.GetBuses(), config);
}

TEST(BaseProcessorTest, InitializeStoresTheRateEvenWhenTheHookFails) {
  TestProcessor p;
  support::Error fail = support::New("refused");
  double seenRate = 0;
  int32_t seenBlock = 0;
  p.OnInitialize([&](double rate, int32_t block) {
    seenRate = rate;
    seenBlock = block;
    return fail;
  });
  EXPECT_TRUE(p.Initialize(96000, 256).SameAs(fail));
  EXPECT_EQ(seenRate, 96000);
  EXPECT_EQ(seenBlock, 256);
  EXPECT_EQ(p.SampleRate(), 96000);
}

TEST(BaseProcessorTest, DeactivationResetsBeforeTheSetActiveHook) {
  TestProcessor p;
  std::vector<std::string> calls;
  support::Error fail = support::New("no");
  p.OnReset([&] { calls.push_back("reset"); });
  p.OnSetActive([&](bool active) {
    calls.push_back(active ? "active" : "inactive");
    // Only the deactivating call fails. The reset hook returns nothing, so the error seen below
    // can come from this hook alone.
    return active ? support::Error() : fail;
  });
  EXPECT_TRUE(p.SetActive(true).ok());
  EXPECT_TRUE(p.SetActive(false).SameAs(fail));
  EXPECT_EQ(calls, (std::vector<std::string>{"active", "reset", "inactive"}));
}

TEST(BaseProcessorTest, ResetHookAloneRunsOnlyOnDeactivation) {
  TestProcessor p;
  int resets = 0;
  // With no set-active hook, SetActive(false) still has to run the reset and then report success.
  p.OnReset([&] { ++resets; });
  EXPECT_TRUE(p.SetActive(true).ok());
  EXPECT_EQ(resets, 0);
  EXPECT_TRUE(p.SetActive(false).ok());
  EXPECT_EQ(resets, 1);
}

// A product offers optional interfaces as mixins; the binding finds them on the processor.
class StatefulTestProcessor final : public BaseProcessor, public harmel::plugin::StatefulProcessor,
                                    public harmel::plugin::HostCallObserver {
 public:
  void ProcessAudio(process::Context&) override {}
  support::Error LoadCustomState(support::Reader&) override { return {}; }
  support::Error SaveCustomState(support::Writer&) override { return {}; }
  void ObserveHostCall(const harmel::plugin::HostCall&) override {}
};

TEST(BaseProcessorTest, OptionalInterfacesAreFoundOnTheProcessor) {
  // Held as the processor interface, which is unrelated to the mixins by inheritance. Each cast
  // below therefore goes across the object and depends on its real type at run time.
  std::shared_ptr<harmel::plugin::Processor> plain = std::make_shared<TestProcessor>();
  std::shared_ptr<harmel::plugin::Processor> stateful = std::make_shared<StatefulTestProcessor>();
  EXPECT_FALSE(dynamic_cast<harmel::plugin::StatefulProcessor*>(plain.get()));
  EXPECT_FALSE(dynamic_cast<harmel::plugin::HostCallObserver*>(plain.get()));
  EXPECT_TRUE(dynamic_cast<harmel::plugin::StatefulProcessor*>(stateful.get()));
  EXPECT_TRUE(dynamic_cast<harmel::plugin::HostCallObserver*>(stateful.get()));
  EXPECT_FALSE(dynamic_cast<harmel::plugin::EditorProvider*>(stateful.get()));
}

}  // namespace
}  // namespace harmel::framework::plugin
