/*
 * Checks bus lookup, activation and builder validation through the public interface. The stereo
 * tests use the ready-made configurations, and the builder tests run Validate before Build on
 * small hand-made ones. Errors are compared by full message and, for the sentinels, by identity,
 * so both wording and wrapping are fixed here.
 */
#include "harmel/pkg/framework/bus/config.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace harmel::framework::bus {
namespace {

TEST(StereoEffect, CountsBusesPerMediaTypeAndDirection) {
  // The three factories share one signature, so the list holds function pointers and the
  // unvalidated Stereo must give the same counts as the validated pair.
  for (auto make : {NewEffectStereo, EffectStereo, Stereo}) {
    auto c = make();
    EXPECT_EQ(c->GetBusCount(0, 0), 1);
    EXPECT_EQ(c->GetBusCount(0, 1), 1);
    // Direction 2 and media types 7 and -1 match no enumerator; each must count as zero rather
    // than fail.
    EXPECT_EQ(c->GetBusCount(0, 2), 0);
    EXPECT_EQ(c->GetBusCount(1, 0), 0);
    EXPECT_EQ(c->GetBusCount(7, 1), 0);
    EXPECT_EQ(c->GetBusCount(-1, 1), 0);
  }
}

TEST(StereoEffect, FindsBusesByIndexWithinTheirDirection) {
  auto c = NewEffectStereo();
  auto in = c->GetBusInfo(0, 0, 0);
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(in->Name, "Stereo In");
  EXPECT_EQ(in->Direction, DirectionInput);
  auto out = c->GetBusInfo(0, 1, 0);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->Name, "Stereo Out");
  EXPECT_EQ(out->MediaType, MediaTypeAudio);
  EXPECT_EQ(out->Direction, DirectionOutput);
  EXPECT_EQ(out->ChannelCount, 2);
  EXPECT_EQ(out->BusType, TypeMain);
  EXPECT_TRUE(out->IsActive);
  EXPECT_TRUE(out->Active());
  EXPECT_TRUE(out->DefaultActive());
  // The audio list holds two buses, so 1 would be a valid place in the vector. It must still be
  // rejected, because there is only one output.
  EXPECT_FALSE(c->GetBusInfo(0, 1, 1).has_value());
  EXPECT_FALSE(c->GetBusInfo(0, 1, -1).has_value());
  EXPECT_FALSE(c->GetBusInfo(1, 0, 0).has_value());
  EXPECT_FALSE(c->GetBusInfo(2, 0, 0).has_value());
}

TEST(StereoEffect, ActivationChangesTheLiveFlagOnly) {
  auto c = NewEffectStereo();
  // Taken before the switch, so its IsActive is frozen at true while it shares the flag changed on
  // the next line.
  auto before = c->GetBusInfo(0, 0, 0);
  ASSERT_TRUE(c->SetBusActive(0, 0, 0, false).ok());
  auto after = c->GetBusInfo(0, 0, 0);
  EXPECT_FALSE(after->IsActive);
  EXPECT_FALSE(after->Active());
  // The default state is stored apart from the live flag and survives deactivation.
  EXPECT_TRUE(after->DefaultActive());
  // The earlier copy keeps the state it was taken with; its live flag still follows the bus, as
  // the audio thread's bus views need.
  EXPECT_TRUE(before->IsActive);
  EXPECT_FALSE(before->Active());
  EXPECT_TRUE(c->GetBusInfo(0, 1, 0)->Active());  // the other bus is untouched

  // The event list exists but is empty, so the lookup fails and the message repeats the three
  // arguments.
  auto err = c->SetBusActive(1, 0, 0, true);
  EXPECT_EQ(err.Message(), "bus not found: mediaType=1, direction=0, index=0");
  EXPECT_TRUE(support::Is(err, ErrBusNotFound()));
  EXPECT_EQ(c->SetBusActive(0, 1, 1, false).Message(),
            "bus not found: mediaType=0, direction=1, index=1");
  // The failed call named output index 1; output 0 must not have been switched off in its place.
  EXPECT_TRUE(c->GetBusInfo(0, 1, 0)->Active());
}

TEST(BusBuilder, Validate) {
  struct Case {
    const char* name;
    Builder b;
    const char* msg;  // empty: valid
    const support::Error* sentinel;
  };
  // The channel rows include a main output so that the earlier output check passes. In the last
  // row 40 is reported rather than 0, since bus A was added first.
  Case cases[] = {
      {"stereo effect", NewBuilder().WithStereoInput("In").WithStereoOutput("Out"), "", nullptr},
      {"output only, 32 channels", NewBuilder().WithAudioOutput("Out", 32), "", nullptr},
      {"no buses", NewBuilder(),
       "configuration must have at least one main output bus (audio or event)",
       &ErrNoMainOutputBus()},
      {"inputs only", NewBuilder().WithStereoInput("A").WithAudioInput("B", 1),
       "configuration must have at least one main output bus (audio or event)",
       &ErrNoMainOutputBus()},
      {"zero channels", NewBuilder().WithAudioInput("Side", 0).WithStereoOutput("Out"),
       "invalid channel count 0 for bus \"Side\"", &ErrInvalidChannelCount()},
      {"negative channels", NewBuilder().WithStereoOutput("Out").WithAudioInput("In", -3),
       "invalid channel count -3 for bus \"In\"", &ErrInvalidChannelCount()},
      {"33 channels", NewBuilder().WithAudioOutput("Wide \"x\"", 33),
       "channel count exceeds maximum: 33 exceeds 32 for bus \"Wide \\\"x\\\"\"",
       &ErrChannelCountTooHigh()},
      {"first offender wins", NewBuilder().WithAudioOutput("A", 40).WithAudioInput("B", 0),
       "channel count exceeds maximum: 40 exceeds 32 for bus \"A\"", &ErrChannelCountTooHigh()},
  };
  // The reference is not const because Build changes the builder.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::Error err = c.b.Validate();
    EXPECT_EQ(err.Message(), c.msg);
    if (c.sentinel) {
      EXPECT_TRUE(support::Is(err, *c.sentinel));
    }
    // Build comes after Validate because a successful Build moves the buses out, and Validate
    // would then find no output.
    auto built = c.b.Build();
    EXPECT_EQ(built.ok(), c.sentinel == nullptr);
    if (built.ok()) {
      EXPECT_GE((*built)->GetBusCount(0, 1), 1);
    }
  }
}

TEST(BusBuilder, MustBuildThrowsOnAnInvalidConfiguration) {
  // The configuration has no output, so Build returns an error, which MustBuild turns into the
  // exception.
  EXPECT_THROW(NewBuilder().WithStereoInput("In").MustBuild(), std::logic_error);
  auto c = NewBuilder().WithStereoInput("In").WithStereoOutput("Out").MustBuild();
  EXPECT_EQ(c->GetBusCount(0, 0), 1);
}

}  // namespace
}  // namespace harmel::framework::bus
