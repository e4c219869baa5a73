// The parts of the process road that no product of this system reaches through a module: output
// notes need an event output bus, which no bus builder makes, so the adapter gets one here by
// hand. Also the road's own helpers.

#include "harmel/pkg/plugin/process_road.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "harmel/pkg/framework/bus/config.hpp"
#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/framework/plugin/base_processor.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/tests/host/fake_process_data.hpp"

namespace harmel::plugin {
namespace {

using tests::host::FakeBlock;
using tests::host::FakeEventList;
using tests::host::FakeParameterChanges;

// Queues, in every span it is handed, the notes of script with the span's index.
class NoteWriter : public framework::plugin::BaseProcessor {
 public:
  struct Note {
    int span;
    midi::Event event;
  };
  // Parameter 0 is the one the first test automates to have its block cut in two.
  NoteWriter() { (void)Parameters()->Add(framework::param::New(0, "Gain").Build()); }
  void ProcessAudio(framework::process::Context& ctx) override {
    // The index counts ProcessAudio calls, not host blocks: a block cut once by a parameter change
    // uses up two. Offsets in the script are relative to the span, as the processor sees them.
    for (const Note& n : script) {
      if (n.span == spans) ctx.Events().OutputQueue().Add(n.event);
    }
    ++spans;
  }
  std::vector<Note> script;
  // Runs on across Process calls, so a test that wants its script replayed has to set it back to
  // 0.
  int spans = 0;
};

// Fields are set as given, with no range check, so a script can hold notes the road must drop,
// such as channel 16 or pitch 128.
midi::Event note(midi::EventType type, int32_t offset, uint8_t channel, uint8_t pitch,
                 uint8_t velocity) {
  midi::Event e;
  e.Type = type;
  e.Offset = offset;
  e.Channel = channel;
  e.Data1 = pitch;
  e.Data2 = velocity;
  return e;
}

class RoadOutputNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    writer = std::make_shared<NoteWriter>();
    impl = std::make_unique<componentImpl>(writer);
    vst3::ProcessSetup setup{0, 0, 512, 48000};
    ASSERT_TRUE(impl->SetupProcessing(&setup).ok());
    framework::bus::Info bus;
    bus.MediaType = framework::bus::MediaTypeEvent;
    bus.Direction = framework::bus::DirectionOutput;
    bus.ChannelCount = 16;
    bus.Name = "Notes Out";
    bus.IsActive = true;
    noteBus = std::make_shared<framework::bus::Info>(bus);
    // The adapter and the fixture share this Info, so a test can switch the bus off through
    // noteBus after set-up.
    impl->noteOutputBus = noteBus;
    impl->outputEvents.reserve(128);
    // With processing off, Process returns ok before it reaches the processor, and no scripted
    // note would ever be queued.
    ASSERT_TRUE(impl->SetProcessing(true).ok());
  }

  std::shared_ptr<NoteWriter> writer;
  std::unique_ptr<componentImpl> impl;
  std::shared_ptr<framework::bus::Info> noteBus;
};

TEST_F(RoadOutputNotes, ValidNotesGoToTheHostAtTheirBlockOffset) {
  using T = midi::EventType;
  // The change at 256 cuts the 512 samples into spans [0, 256) and [256, 512). A note outside its
  // own span is dropped, not carried into the next one.
  writer->script = {
      {0, note(T::NoteOn, 5, 0, 60, 127)},
      {0, note(T::NoteOn, 255, 0, 61, 100)},  // the chunk's last sample
      {0, note(T::NoteOn, 256, 0, 62, 100)},  // the chunk's count: outside
      {1, note(T::NoteOff, 10, 2, 64, 0)},
      {1, note(T::NoteOn, 20, 16, 60, 100)},  // channel 16
      {1, note(T::NoteOn, 21, 0, 128, 100)},  // note 128
      {1, note(T::NoteOn, 22, 0, 60, 128)},   // velocity 128
      {1, note(T::NoteOn, -1, 0, 60, 100)},   // before the span
      {1, note(T::ControlChange, 23, 0, 7, 100)},
  };
  FakeBlock block(512);
  FakeParameterChanges changes;
  changes.Add(0, {{256, 0.5}});
  block.data.inputParameterChanges = changes.get();
  FakeEventList out;
  block.data.outputEvents = out.get();
  ASSERT_TRUE(impl->Process(&block.data).ok());

  // Three of the nine events pass, in span order: 5 and 255 from the first span, then 10 in the
  // second, which starts at 256 and so gives 266.
  ASSERT_EQ(out.added.size(), 3u);
  EXPECT_EQ(out.added[0].sampleOffset, 5);
  EXPECT_EQ(out.added[0].type, vst3abi::kNoteOnEvent);
  EXPECT_EQ(out.added[0].noteOn.velocity, 1.0f);
  EXPECT_EQ(out.added[1].sampleOffset, 255);
  EXPECT_EQ(out.added[1].noteOn.pitch, 61);
  const vst3abi::Event& off = out.added[2];
  EXPECT_EQ(off.sampleOffset, 266);
  EXPECT_EQ(off.type, vst3abi::kNoteOffEvent);
  EXPECT_EQ(off.noteOff.channel, 2);
  EXPECT_EQ(off.noteOff.pitch, 64);
  // A midi::Event carries no note id, and -1 is how VST3 says there is none.
  EXPECT_EQ(off.noteOff.noteId, -1);

  // Sent notes leave the queue: a block without new notes sends nothing.
  writer->script.clear();
  out.added.clear();
  ASSERT_TRUE(impl->Process(&block.data).ok());
  EXPECT_TRUE(out.added.empty());
}

TEST_F(RoadOutputNotes, NothingIsSentWithoutAListOrAnActiveBus) {
  // The note itself is valid, so only the missing list or the inactive bus can hold it back.
  writer->script = {{0, note(midi::EventType::NoteOn, 5, 0, 60, 100)}};
  FakeBlock block(128);
  FakeEventList out;

  block.data.outputEvents = nullptr;  // no list
  ASSERT_TRUE(impl->Process(&block.data).ok());
  noteBus->IsActive = false;
  block.data.outputEvents = out.get();
  // The first block raised the counter to 1. Without the reset no note would be queued, and the
  // check below would pass without testing the bus.
  writer->spans = 0;
  ASSERT_TRUE(impl->Process(&block.data).ok());
  EXPECT_TRUE(out.added.empty());
}

TEST(RoadHelpers, VelocityToMIDI) {
  struct Case {
    float v;
    uint8_t want;
  };
  // 0.5 * 127 is 63.5 and rounds up to 64; 0.0039 * 127 is about 0.495 and rounds down to 0. NaN
  // fails both comparisons in velocityToMIDI and falls through to 0.
  const Case cases[] = {
      {1.0f, 127},
      {0.5f, 64},
      {0.0039f, 0},
      {0.0f, 0},
      {-0.5f, 0},
      {2.0f, 127},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 127},
  };
  for (const Case& c : cases) EXPECT_EQ(velocityToMIDI(c.v), c.want) << c.v;
}

TEST(RoadHelpers, ErrorsAreSentinelsWithTheirTexts) {
  EXPECT_EQ(errNilProcessData().Message(), "process: nil process data");
  EXPECT_EQ(errNoProcessConfig().Message(), "process: processing not set up");
  EXPECT_EQ(errSampleSize().Message(), "process: host requested an unsupported sample size");
  const support::Error copy = errSampleSize();
  EXPECT_TRUE(support::Is(copy, errSampleSize()));
  EXPECT_FALSE(support::Is(copy, errNilProcessData()));

  // The null check comes before the processing flag, so the error is returned even though
  // processing is still off.
  auto impl = std::make_unique<componentImpl>(std::make_shared<NoteWriter>());
  EXPECT_TRUE(support::Is(impl->Process(nullptr), errNilProcessData()));
  FakeBlock block(64);
  EXPECT_TRUE(impl->Process(&block.data).ok());  // processing off
  // The sample size is looked at only once processing is on; before that, even a 64-bit block
  // would return ok.
  ASSERT_TRUE(impl->SetProcessing(true).ok());
  block.data.symbolicSampleSize = vst3abi::kSample64;
  EXPECT_TRUE(support::Is(impl->Process(&block.data), errSampleSize()));
}

}  // namespace
}  // namespace harmel::plugin
