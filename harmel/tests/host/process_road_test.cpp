// The process road through the real module: a host's process calls against the recording
// module, whose processor writes down every chunk it is handed, every program it is told to
// apply and every automation change, in the order they happen.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "harmel/tests/host/fake_process_data.hpp"
#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/road_instance.hpp"
#include "harmel/tests/host/testmodule/recording_log.hpp"

namespace harmel::tests::host {
namespace {

using testmodule::Entry;
using testmodule::EntryKind;
using testmodule::kGainID;
using testmodule::kPanID;
using testmodule::kProgramID;
using testmodule::kToneID;
using testmodule::RecordingLog;
namespace PC = vst3abi;

// Sends blocks to a loaded recording module and checks how each one is cut, mapped and reported.
// The module and the test share one RecordingLog: the test sets its script, the processor appends
// entries in the order things happen, and Trace and Chunks read them back. Start must run before
// the first block, and the script fields a processor needs are set before Start. Tests call
// log->Reset between blocks so that a check sees the entries of one step. Chunk sizes, offsets and
// values in the expectations follow from the points placed in the fake parameter queues.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// These are positions in the recorded value array, not parameter IDs. Program is at position 3 but
// appears as 10 in the traces, so the two kinds of number must not be mixed.
constexpr int kGain = 0, kPan = 1, kProgram = 3;  // indices of Entry::values

// The instance writes into log through a raw address, so log has to outlive it. TearDown drops the
// instance first, and each test begins with a fresh log.
class ProcessRoad : public ::testing::Test {
 protected:
  void SetUp() override { log = std::make_unique<RecordingLog>(); }
  void TearDown() override { instance.reset(); }

  // A recording instance writing into log (the script of log must be set before).
  void Start(RoadInstance::Setup setup = {}) {
    auto loaded = LoadModule(HARMEL_RECORDING_TEST_MODULE);
    ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
    char address[32];
    // The module takes the log's address as hexadecimal text from an environment variable, since
    // the road offers no call for passing it.
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(log.get())));
    // Set just before the instance is created and unset straight after, so that an instance made
    // later without a log of its own cannot pick up this address.
    setenv(testmodule::kRecordingLogEnv, address, 1);
    std::string error;
    instance = RoadInstance::Create(**loaded, "Harmel Test Recording", setup, &error);
    unsetenv(testmodule::kRecordingLogEnv);
    ASSERT_TRUE(instance) << error;
    // Drops the entries written while the instance was being set up. The script stays in force: a
    // throwOnCall set before Start still takes effect in the first block.
    log->Reset();
  }

  // The journal as lines, from entry `from` on: "process N", "param ID@OFFSET=V",
  // "auto ID=V", "program I". Reports of the process call itself are left out.
  std::vector<std::string> Trace(int from = 0) const {
    // A "param" line holds the raw offset and value the host sent, and an "auto" line the value
    // that was applied. Comparing the two shows clamping and refusal.
    std::vector<std::string> lines;
    char line[96];
    for (int i = from; i < log->count; ++i) {
      const Entry& e = log->entries[i];
      switch (e.kind) {
        case EntryKind::Process:
          std::snprintf(line, sizeof line, "process %lld", static_cast<long long>(e.numSamples));
          break;
        case EntryKind::ParameterReport:
          // %g keeps six significant digits, so 2.0 / 3 must be expected as 0.666667 and a NaN as
          // nan.
          std::snprintf(line, sizeof line, "param %lld@%lld=%g", static_cast<long long>(e.A),
                        static_cast<long long>(e.B), e.Value);
          break;
        case EntryKind::Automation:
          std::snprintf(line, sizeof line, "auto %lld=%g", static_cast<long long>(e.A), e.Value);
          break;
        case EntryKind::Program:
          std::snprintf(line, sizeof line, "program %lld", static_cast<long long>(e.A));
          break;
        default:
          continue;
      }
      lines.emplace_back(line);
    }
    return lines;
  }

  // The process entries, in order.
  std::vector<const Entry*> Chunks() const {
    // The pointers lead into the log's own entries. Read them before the next Reset, after which
    // the same places are written again.
    std::vector<const Entry*> out;
    for (int i = 0; i < log->count; ++i) {
      if (log->entries[i].kind == EntryKind::Process) out.push_back(&log->entries[i]);
    }
    return out;
  }

  std::unique_ptr<RecordingLog> log;
  // Declared after log so that it is also destroyed first if TearDown has not run.
  std::unique_ptr<RoadInstance> instance;
};

using Lines = std::vector<std::string>;

// One block and its expected journal. Each queue is a parameter ID with its points, and samples
// may be negative because the host's count is passed on as it is.
struct ChunkCase {
  const char* name;
  int32_t samples;
  std::vector<std::pair<uint32_t, std::vector<FakePoint>>> queues;
  Lines trace;
};

// Points that share an offset form one group. The processor runs up to that offset, the whole
// group is reported and then applied, and the next chunk starts there. In the first case that
// gives chunks of 128 and 384 samples, with the change at 600 applied after the audio.
TEST_F(ProcessRoad, CutsTheBlockAtChangeOffsetsAndAppliesEachGroupBetweenChunks) {
  Start();
  // Offsets outside the block keep their raw number in the report but act at its edges: -3 before
  // the first chunk, 700 and 900 after the last. A block of zero samples reaches the processor
  // only if it brings no change. A NaN still cuts the block, 10 + 54 samples, yet is followed by
  // no "auto" or "program" line.
  const std::vector<ChunkCase> cases = {
      {"offsets 0, 128, 128 and 600",
       512,
       {{kGainID, {{0, 0.125}, {600, 0.5}}}, {kPanID, {{128, 0.25}}}, {kToneID, {{128, 0.75}}}},
       {"param 0@0=0.125", "auto 0=0.125", "process 128", "param 1@128=0.25", "param 2@128=0.75",
        "auto 1=0.25", "auto 2=0.75", "process 384", "param 0@600=0.5", "auto 0=0.5"}},
      {"a change at the block's end",
       512,
       {{kGainID, {{512, 0.25}}}},
       {"process 512", "param 0@512=0.25", "auto 0=0.25"}},
      {"below zero and past the end, in offset order",
       512,
       {{kPanID, {{900, 0.5}}}, {kGainID, {{-3, 0.25}, {700, 0.75}}}},
       {"param 0@-3=0.25", "auto 0=0.25", "process 512", "param 0@700=0.75", "auto 0=0.75",
        "param 1@900=0.5", "auto 1=0.5"}},
      {"no changes", 512, {}, {"process 512"}},
      {"zero samples with a change", 0, {{kGainID, {{0, 0.5}}}}, {"param 0@0=0.5", "auto 0=0.5"}},
      {"zero samples without changes", 0, {}, {"process 0"}},
      {"a negative count is zero", -1, {}, {"process 0"}},
      {"values are clamped for the processor", 64, {{kGainID, {{10, 1.5}}}},
       {"process 10", "param 0@10=1.5", "auto 0=1", "process 54"}},
      {"NaN selects no program and sets no value",
       64,
       {{kGainID, {{10, kNaN}}}, {kProgramID, {{10, kNaN}}}},
       {"process 10", "param 0@10=nan", "param 10@10=nan", "process 54"}},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Buffers cannot have a negative length, so the block is built with 0 and the host's count is
    // overwritten on the next line.
    FakeBlock block(c.samples < 0 ? 0 : c.samples);
    block.data.numSamples = c.samples;
    FakeParameterChanges changes;
    for (const auto& [id, points] : c.queues) changes.Add(id, points);
    // Set even when the case has no queues, so "no changes" here means an empty list and not a
    // missing one.
    block.data.inputParameterChanges = changes.get();
    log->Reset();
    ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
    EXPECT_EQ(Trace(), c.trace);
  }
}

// The processor works directly in the host's buffers. The second chunk's pointers must be the
// host's own plus 128 samples, and its lengths 384, or samples would be handled twice or missed.
TEST_F(ProcessRoad, EachChunkSeesItsOwnPartOfTheBuffersAndTheValuesOfItsStart) {
  Start();
  // Input is 0.5 and the output is prefilled with -7. The recording processor writes input + 1, so
  // 1.5 in each output sample shows that it was reached, and a remaining -7 would show a gap.
  FakeBlock block(512, 2, 0.5f, -7.0f);
  FakeParameterChanges changes;
  changes.Add(kGainID, {{0, 0.125}, {600, 0.5}});
  changes.Add(kPanID, {{128, 0.25}});
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);

  const std::vector<const Entry*> chunks = Chunks();
  ASSERT_EQ(chunks.size(), 2u);
  const int64_t starts[] = {0, 128};
  const int64_t lengths[] = {128, 384};
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const Entry& e = *chunks[k];
    EXPECT_EQ(e.sampleRate, 48000);
    ASSERT_EQ(e.inputChannels, 2);
    ASSERT_EQ(e.outputChannels, 2);
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(e.input[j], block.in.table[j] + starts[k]);
      EXPECT_EQ(e.output[j], block.out.table[j] + starts[k]);
      EXPECT_EQ(e.inputLength[j], lengths[k]);
      EXPECT_EQ(e.outputLength[j], lengths[k]);
    }
    EXPECT_TRUE(e.hasBuses);
    EXPECT_EQ(e.inputBusViews, 1);
    EXPECT_EQ(e.outputBusViews, 1);
    EXPECT_EQ(e.inputBus0Channels, 2);
    EXPECT_EQ(e.outputBus0Channels, 2);
    EXPECT_TRUE(e.busViewsMatch);
  }
  // Values are those at a chunk's start. Gain's change at 0 is already in the first chunk, while
  // Pan's at 128 is absent there and present in the second.
  EXPECT_EQ(chunks[0]->values[kGain], 0.125);
  EXPECT_EQ(chunks[0]->values[kPan], 0);
  EXPECT_EQ(chunks[1]->values[kPan], 0.25);
  EXPECT_EQ(instance->GetParamNormalized(kGainID), 0.5);  // the change past the end, after
  // Every sample was handed to the processor exactly once.
  for (int j = 0; j < 2; ++j) {
    for (float s : block.out.samples[j]) ASSERT_EQ(s, 1.5f);
  }
}

// Choosing a program also sets Gain, so the order inside a group decides the result. Had Gain been
// applied first, program 2 would have overwritten 0.875 with 0.2.
TEST_F(ProcessRoad, AProgramChangeComesBeforeTheOtherChangesAtItsOffset) {
  Start();
  FakeBlock block(512);
  FakeParameterChanges changes;
  changes.Add(kGainID, {{64, 0.875}});
  changes.Add(kProgramID, {{64, 2.0 / 3}});  // program 2 of 0..3
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
  // The reports keep the order of the host's queues, Gain before Program. The reordering concerns
  // the applying alone, where "program 2" comes before "auto 0".
  EXPECT_EQ(Trace(), (Lines{"process 64", "param 0@64=0.875", "param 10@64=0.666667",
                            "program 2", "auto 0=0.875", "process 448"}));
  const std::vector<const Entry*> chunks = Chunks();
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1]->values[kGain], 0.875);  // overrides the program's 0.2
  EXPECT_EQ(chunks[1]->values[kProgram], 2.0 / 3);
}

// A program picked through the controller is held until a block is processed, so the journal is
// still empty after the set call. It is then applied before the first sample: 1.0 selects program
// 3, whose Gain is 0.3.
TEST_F(ProcessRoad, AControllerSelectionWaitsForTheNextBlock) {
  Start();
  ASSERT_EQ(instance->SetParamNormalized(kProgramID, 1.0), vst3abi::kResultOk);
  EXPECT_EQ(Trace(), Lines{});
  FakeBlock block(256);
  ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
  EXPECT_EQ(Trace(), (Lines{"program 3", "process 256"}));
  EXPECT_EQ(Chunks()[0]->values[kGain], 0.3);
  EXPECT_EQ(Chunks()[0]->values[kProgram], 1.0);

  // The host itself brings the pending program: applied once, at its offset.
  ASSERT_EQ(instance->SetParamNormalized(kProgramID, 1.0 / 3), vst3abi::kResultOk);
  FakeParameterChanges changes;
  changes.Add(kProgramID, {{100, 1.0 / 3}});
  block.data.inputParameterChanges = changes.get();
  log->Reset();
  ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
  EXPECT_EQ(Trace(), (Lines{"process 100", "param 10@100=0.333333", "program 1", "process 156"}));
}

// "ID@OFFSET=V" for each point the module put into the host's output changes, queue by queue.
Lines announced(const FakeParameterChanges& out) {
  Lines lines;
  char line[64];
  // Queues come out in the order in which the module added them, so the expected lines depend on
  // that order as well as on the values.
  for (const FakeParamValueQueue& q : out.queues) {
    for (const FakePoint& p : q.points) {
      std::snprintf(line, sizeof line, "%u@%d=%g", q.id, p.offset, p.value);
      lines.emplace_back(line);
    }
  }
  return lines;
}

// A controller pick carried out before the block's audio goes out at offset 0 with the new
// Program value; a control the host itself sets at that moment keeps the host's value and is
// not reported. (Program i sets Gain to i / 10.)
TEST_F(ProcessRoad, APickCarriedOutIsAnnouncedAtTheBlocksStart) {
  Start();
  struct Case {
    const char* name;
    double pick;
    std::vector<std::pair<uint32_t, std::vector<FakePoint>>> queues;
    Lines trace;
    Lines out;
  };
  // The cases share one instance and their order matters. The picks lead through programs 3, 1 and
  // 2, and the last case picks 2 again, which is no change and therefore causes neither a
  // "program" line nor an announcement.
  const std::vector<Case> cases = {
      {"a block without changes", 1.0, {}, {"program 3", "process 256"}, {"0@0=0.3", "10@0=1"}},
      {"the host's Gain at offset 0 wins",
       1.0 / 3,
       {{kGainID, {{0, 0.9}}}},
       {"program 1", "param 0@0=0.9", "auto 0=0.9", "process 256"},
       {"10@0=0.333333"}},
      {"the host's Gain later in the block",
       2.0 / 3,
       {{kGainID, {{100, 0.9}}}},
       {"program 2", "process 100", "param 0@100=0.9", "auto 0=0.9", "process 156"},
       {"0@0=0.2", "10@0=0.666667"}},
      {"the program already shown", 2.0 / 3, {}, {"process 256"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pick has to come before Process, because the block carries out what is pending when it
    // starts. The journal is reset after it, so the trace holds the block alone.
    ASSERT_EQ(instance->SetParamNormalized(kProgramID, c.pick), vst3abi::kResultOk);
    FakeBlock block(256);
    FakeParameterChanges in, out;
    for (const auto& [id, points] : c.queues) in.Add(id, points);
    block.data.inputParameterChanges = in.get();
    block.data.outputParameterChanges = out.get();
    log->Reset();
    ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_EQ(announced(out), c.out);
  }

  // A host without output changes, or whose output changes give no queue: the pick is still
  // carried out.
  vst3abi::IParameterChangesVtbl noQueues = FakeParameterChanges::kVtbl;
  // A copy of the function table with one entry missing, used by a single object. The shared table
  // stays whole for the other fakes.
  noQueues.addParameterData = nullptr;
  FakeParameterChanges refusing;
  refusing.iface.lpVtbl = &noQueues;
  for (vst3abi::IParameterChanges* out : {static_cast<vst3abi::IParameterChanges*>(nullptr),
                                          refusing.get()}) {
    // After the cases above program 2 is current, so 0 and then 3 are both real changes. Picking
    // the current program would leave no "program" line to check.
    ASSERT_EQ(instance->SetParamNormalized(kProgramID, out == nullptr ? 0.0 : 1.0),
              vst3abi::kResultOk);
    FakeBlock block(64);
    block.data.outputParameterChanges = out;
    log->Reset();
    ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
    EXPECT_EQ(Trace(), (Lines{out == nullptr ? "program 0" : "program 3", "process 64"}));
  }
  EXPECT_TRUE(refusing.queues.empty());
}

// Each chunk gets the block's transport moved on by the chunk's start, but only while playing.
// With the transport stopped all three chunks see the block's own positions.
TEST_F(ProcessRoad, TransportIsShiftedPerChunkWhilePlayingAndRestoredAfter) {
  Start();
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing);
    FakeBlock block(512);
    vst3abi::ProcessContext& pc = block.transport;
    pc.state = PC::ProcessContext::kTempoValid | PC::ProcessContext::kProjectTimeMusicValid |
               PC::ProcessContext::kContTimeValid | PC::ProcessContext::kBarPositionValid |
               PC::ProcessContext::kTimeSigValid | PC::ProcessContext::kCycleValid |
               PC::ProcessContext::kCycleActive | PC::ProcessContext::kClockValid |
               (playing ? uint32_t{PC::ProcessContext::kPlaying} : 0u);
    pc.tempo = 120;
    pc.projectTimeSamples = 1000;
    pc.continousTimeSamples = 5000;
    pc.projectTimeMusic = 2;
    pc.barPositionMusic = 1;
    pc.cycleStartMusic = 0.5;
    pc.cycleEndMusic = 8;
    pc.timeSigNumerator = 3;
    pc.timeSigDenominator = 4;
    pc.samplesToNextClock = 17;
    FakeParameterChanges changes;
    changes.Add(kGainID, {{100, 0.5}, {300, 0.25}});
    block.data.inputParameterChanges = changes.get();
    log->Reset();
    ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);

    const std::vector<const Entry*> chunks = Chunks();
    ASSERT_EQ(chunks.size(), 3u);
    // The changes at 100 and 300 cut the 512 samples into chunks of 100, 200 and 212.
    const int64_t starts[] = {0, 100, 300};
    for (size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const framework::process::TransportInfo& t = chunks[k]->transport;
      // While playing, the third chunk expects project time 1300 and continuous time 5300.
      const int64_t shift = playing ? starts[k] : 0;
      EXPECT_EQ(t.IsPlaying, playing);
      EXPECT_TRUE(t.IsCycling);
      EXPECT_FALSE(t.IsRecording);
      EXPECT_EQ(t.ProjectTimeSamples, 1000 + shift);
      EXPECT_EQ(t.ContinuousTimeSamples, 5000 + shift);
      // Each chunk is shifted from the block's values, not from the chunk before.
      EXPECT_EQ(t.ProjectTimeMusic, 2 + static_cast<double>(shift) / 24000);
      // Bar position, cycle bounds, tempo, time signature and the distance to the next clock are
      // the same in all chunks. Project time, continuous time and musical time are what moves.
      EXPECT_EQ(t.BarPositionMusic, 1);
      EXPECT_EQ(t.CycleStartMusic, 0.5);
      EXPECT_EQ(t.CycleEndMusic, 8);
      EXPECT_EQ(t.Tempo, 120);
      EXPECT_EQ(t.TimeSigNumerator, 3);
      EXPECT_EQ(t.TimeSigDenominator, 4);
      EXPECT_EQ(t.SamplesToNextClock, 17);
      EXPECT_TRUE(t.HasTempo && t.HasMusicalTime && t.HasContinuousTime && t.HasBarPosition &&
                  t.HasCycle && t.HasTimeSignature);
    }
  }

  // Without a process context, and with flags that mark nothing valid, only the sample
  // position is taken.
  FakeBlock bare(64);
  bare.data.processContext = nullptr;
  FakeBlock flagless(64);
  flagless.transport.state = PC::ProcessContext::kPlaying;
  flagless.transport.projectTimeSamples = 77;
  // Tempo and musical time are filled in without their valid flags. Code that ignored the flags
  // would show 140 and 3 below instead of 0.
  flagless.transport.tempo = 140;
  flagless.transport.projectTimeMusic = 3;
  log->Reset();
  ASSERT_EQ(instance->Process(bare.data), vst3abi::kResultOk);
  ASSERT_EQ(instance->Process(flagless.data), vst3abi::kResultOk);
  ASSERT_EQ(Chunks().size(), 2u);
  const framework::process::TransportInfo& none = Chunks()[0]->transport;
  EXPECT_FALSE(none.IsPlaying);
  EXPECT_EQ(none.ProjectTimeSamples, 0);
  const framework::process::TransportInfo& t = Chunks()[1]->transport;
  EXPECT_TRUE(t.IsPlaying);
  EXPECT_EQ(t.ProjectTimeSamples, 77);
  EXPECT_EQ(t.Tempo, 0);
  EXPECT_EQ(t.ProjectTimeMusic, 0);
}

// Notes in offset order (the usual host order) reach the same chunks as unordered ones.
TEST_F(ProcessRoad, NotesInOffsetOrderReachTheirChunks) {
  Start();
  FakeBlock block(512);
  FakeEventList events;
  // The offsets sit on the edges of the chunks made by the cut at 256. 255 is the last sample of
  // the first chunk, 256 opens the second, 511 is the block's last sample, and 512 lies outside,
  // so its note is not delivered.
  events.events = {
      FakeEventList::NoteOn(0, 0, 60, 1.0f),   FakeEventList::NoteOn(255, 0, 61, 1.0f),
      FakeEventList::NoteOn(256, 0, 62, 1.0f), FakeEventList::NoteOn(256, 0, 63, 1.0f),
      FakeEventList::NoteOn(511, 0, 64, 1.0f), FakeEventList::NoteOn(512, 0, 65, 1.0f),
  };
  block.data.inputEvents = events.get();
  FakeParameterChanges changes;
  changes.Add(kGainID, {{256, 0.5}});
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);

  const std::vector<const Entry*> chunks = Chunks();
  ASSERT_EQ(chunks.size(), 2u);
  ASSERT_EQ(chunks[0]->eventCount, 2);
  EXPECT_EQ(chunks[0]->events[0].note, 60);
  EXPECT_EQ(chunks[0]->events[1].offset, 255);
  ASSERT_EQ(chunks[1]->eventCount, 3);
  // Offsets count from the chunk's start: 256 becomes 0 and 511 becomes 255. The two notes that
  // share offset 256 keep the order in which the host gave them.
  EXPECT_EQ(chunks[1]->events[0].offset, 0);
  EXPECT_EQ(chunks[1]->events[0].note, 62);
  EXPECT_EQ(chunks[1]->events[1].note, 63);
  EXPECT_EQ(chunks[1]->events[2].offset, 255);
}

TEST_F(ProcessRoad, NotesReachTheChunkTheyFallInWithOffsetsFromItsStart) {
  Start();
  FakeBlock block(512);
  FakeEventList events;
  // The host's list is out of order on purpose. 300 comes first but belongs to the second chunk,
  // and 600 and -1 lie outside the block and reach no chunk.
  events.events = {
      FakeEventList::NoteOn(300, 1, 60, 1.0f),  FakeEventList::NoteOff(10, 2, 61, 0.5f),
      FakeEventList::NoteOn(20, 3, 62, 0.0039f), FakeEventList::NoteOn(30, 0, 63, 0.25f),
      FakeEventList::NoteOn(600, 0, 64, 1.0f),  FakeEventList::NoteOn(-1, 0, 65, 1.0f),
  };
  events.events[3].type = 2;  // not a note: dropped
  vst3abi::Event unreadable = FakeEventList::NoteOn(40, 0, 66, 1.0f);
  events.events.push_back(unreadable);
  // The list holds six events before the push, so index 6 is the one just added.
  events.failAt = 6;  // the host cannot give this one: skipped
  block.data.inputEvents = events.get();
  FakeParameterChanges changes;
  changes.Add(kGainID, {{256, 0.5}});
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);

  const std::vector<const Entry*> chunks = Chunks();
  ASSERT_EQ(chunks.size(), 2u);
  // Queue order is by offset.
  ASSERT_EQ(chunks[0]->eventCount, 2);
  EXPECT_EQ(chunks[0]->events[0].offset, 10);
  EXPECT_EQ(chunks[0]->events[0].type, 0);  // NoteOff
  EXPECT_EQ(chunks[0]->events[0].channel, 2);
  EXPECT_EQ(chunks[0]->events[0].note, 61);
  // Velocity is scaled to 0..127 and rounded: 0.5 gives 63.5 and so 64, 0.0039 gives about 0.495
  // and so 0, and 1.0 gives 127.
  EXPECT_EQ(chunks[0]->events[0].velocity, 64);
  EXPECT_EQ(chunks[0]->events[1].offset, 20);
  EXPECT_EQ(chunks[0]->events[1].velocity, 0);
  ASSERT_EQ(chunks[1]->eventCount, 1);
  // 300 - 256, the distance from the start of the second chunk.
  EXPECT_EQ(chunks[1]->events[0].offset, 44);
  EXPECT_EQ(chunks[1]->events[0].type, 1);  // NoteOn
  EXPECT_EQ(chunks[1]->events[0].channel, 1);
  EXPECT_EQ(chunks[1]->events[0].note, 60);
  EXPECT_EQ(chunks[1]->events[0].velocity, 127);

  // A block without changes shows all its notes at once; the next block starts empty.
  FakeBlock whole(512);
  whole.data.inputEvents = events.get();
  FakeBlock empty(512);
  log->Reset();
  ASSERT_EQ(instance->Process(whole.data), vst3abi::kResultOk);
  ASSERT_EQ(instance->Process(empty.data), vst3abi::kResultOk);
  ASSERT_EQ(Chunks().size(), 2u);
  // The notes at 10, 20 and 300 now share one chunk, since no change cuts the block. The empty
  // block after it must see none of them, or notes would sound twice.
  EXPECT_EQ(Chunks()[0]->eventCount, 3);
  EXPECT_EQ(Chunks()[1]->eventCount, 0);
}

TEST_F(ProcessRoad, OutputNotesNeedAnEventOutputBus) {
  // The recording product has audio buses only, so queued notes stay with the module.
  log->notesOnCall = 0;
  // The script makes the processor queue one note, so an empty output list means the note was held
  // back and not that there was none to send.
  log->noteCount = 1;
  log->notes[0] = {10, 1, 0, 60, 100};
  Start();
  FakeBlock block(128);
  FakeEventList out;
  block.data.outputEvents = out.get();
  ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
  EXPECT_TRUE(out.added.empty());
}

// A bus is usable only if all its declared channels are there. One missing pointer or a wrong
// channel count makes the whole bus show 0 channels, so the processor never meets half a stereo
// pair.
TEST_F(ProcessRoad, BusesAreMappedWholeOrLeftOut) {
  Start();
  struct Case {
    const char* name;
    // Damages a finished block in one place. It is a plain function pointer, so the lambdas below
    // cannot capture anything and must work through their argument.
    void (*spoil)(FakeBlock&);
    int32_t inputs;  // channels the processor sees
  };
  const Case cases[] = {
      {"as declared", [](FakeBlock&) {}, 2},
      {"one channel for a stereo bus", [](FakeBlock& b) { b.in.buffers.numChannels = 1; }, 0},
      {"a NULL second channel", [](FakeBlock& b) { b.in.table[1] = nullptr; }, 0},
      {"a NULL channel table", [](FakeBlock& b) { b.in.buffers.channelBuffers32 = nullptr; }, 0},
      {"no input array", [](FakeBlock& b) { b.data.inputs = nullptr; }, 0},
      {"an input count of 0", [](FakeBlock& b) { b.data.numInputs = 0; }, 0},
      {"a negative input count", [](FakeBlock& b) { b.data.numInputs = -1; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBlock block(64, 2, 0.25f, -7.0f);
    c.spoil(block);
    log->Reset();
    ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
    ASSERT_EQ(Chunks().size(), 1u);
    const Entry& e = *Chunks()[0];
    EXPECT_EQ(e.inputChannels, c.inputs);
    // The flat channel list and the bus view must agree, so a bus that was left out is empty in
    // both.
    EXPECT_EQ(e.inputBus0Channels, c.inputs);
    EXPECT_EQ(e.outputChannels, 2);  // the output bus is mapped either way
    EXPECT_TRUE(e.busViewsMatch);
  }
}

// Without setup there is no sample rate and there are no mapped buses, yet the processor is still
// called, with the full count of 256.
TEST_F(ProcessRoad, BeforeSetupTheProcessorSeesNoChannels) {
  Start({.setUp = false});
  FakeBlock block(256, 2, 0, -7.0f);
  ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
  ASSERT_EQ(Chunks().size(), 1u);
  const Entry& e = *Chunks()[0];
  EXPECT_EQ(e.numSamples, 256);
  EXPECT_EQ(e.sampleRate, 0);
  EXPECT_EQ(e.inputChannels, 0);
  EXPECT_EQ(e.outputChannels, 0);
  EXPECT_FALSE(e.hasBuses);
  // Nothing showed the processor the host's outputs: they are silenced, not left as they were.
  for (const auto& ch : block.out.samples) {
    for (float v : ch) ASSERT_EQ(v, 0.0f);
  }
}

TEST_F(ProcessRoad, RefusedBlocksTouchNothing) {
  Start();
  // 64-bit samples: refused after the report, the buffers untouched.
  std::vector<double> in(64, 0.5), out(64, -7.0);
  double* inTable[2] = {in.data(), in.data()};
  // Both channel pointers lead to the same vector, so checking that one vector covers a write to
  // either channel.
  double* outTable[2] = {out.data(), out.data()};
  FakeBlock wide(64);
  wide.data.symbolicSampleSize = vst3abi::kSample64;
  wide.in.buffers.channelBuffers64 = inTable;
  wide.out.buffers.channelBuffers64 = outTable;
  EXPECT_EQ(instance->Process(wide.data), vst3abi::kResultFalse);
  EXPECT_EQ(Trace(), Lines{});
  // Trace leaves out the reports of the process call, so the raw entry count is needed to show
  // that the report is there and nothing else is.
  ASSERT_EQ(log->count, 1);
  EXPECT_EQ(log->entries[0].kind, EntryKind::ProcessReport);
  EXPECT_EQ(log->entries[0].A, 64);
  for (double s : out) ASSERT_EQ(s, -7.0);

  // No process data.
  EXPECT_EQ(instance->processor->lpVtbl->process(instance->processor.get(), nullptr),
            vst3abi::kResultFalse);
}

// Whatever the road does not hand the processor, it silences: the host would play its buffers'
// old contents otherwise. What the processor was shown stays as the processor wrote it (the
// recording processor writes input + 1).
TEST_F(ProcessRoad, OutputsTheProcessorWasNotShownAreSilenced) {
  Start();
  // The fill of -7 can never come from the road or the processor here, so any sample still holding
  // it was not written.
  FakeBus extra(2, 64, -7.0f);  // a second output bus the component does not have
  vst3abi::AudioBusBuffers outputs[2]{};
  struct Case {
    const char* name;
    void (*spoil)(FakeBlock&, RoadInstance&);
    bool processed;     // the processor was called
    float mapped;       // what the declared output bus holds afterwards
  };
  // The processor turns an input of 0.25 into 1.25. A 0 in the last column means that the road
  // silenced the bus instead, either because the processor was not called or because the bus could
  // not be mapped whole.
  const Case cases[] = {
      {"as declared", [](FakeBlock&, RoadInstance&) {}, true, 1.25f},
      {"processing off",
       [](FakeBlock&, RoadInstance& r) { ASSERT_EQ(r.SetProcessing(false), 0); }, false,
       0.0f},
      {"one channel for the stereo output bus",
       [](FakeBlock& b, RoadInstance&) { b.out.buffers.numChannels = 1; }, true, 0.0f},
      {"a NULL second output channel", [](FakeBlock& b, RoadInstance&) { b.out.table[1] = nullptr; },
       true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Switches processing back on after the case that turned it off.
    ASSERT_EQ(instance->SetProcessing(true), vst3abi::kResultOk);
    FakeBlock block(64, 2, 0.25f, -7.0f);
    // The extra bus is shared by the cases. Without the refill, zeros left by an earlier case
    // would pass for silence written in this one.
    for (auto& ch : extra.samples) std::fill(ch.begin(), ch.end(), -7.0f);
    outputs[0] = block.out.buffers;
    outputs[1] = extra.buffers;
    block.data.outputs = outputs;
    block.data.numOutputs = 2;
    c.spoil(block, *instance);
    // The array holds a copy of the bus structure, so a channel count changed by spoil has to be
    // copied in again to reach the module.
    outputs[0] = block.out.buffers;
    log->Reset();
    ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
    EXPECT_EQ(Chunks().size(), c.processed ? 1u : 0u);
    const int32_t declared = block.out.buffers.numChannels;
    for (int32_t j = 0; j < declared; ++j) {
      // The fake still owns samples for this channel, but the host's table no longer leads to
      // them, so no result can be expected there.
      if (block.out.table[static_cast<size_t>(j)] == nullptr) continue;
      for (float v : block.out.samples[static_cast<size_t>(j)]) ASSERT_EQ(v, c.mapped) << j;
    }
    if (declared == 1) {  // the channel the host left out of the bus is not the road's
      for (float v : block.out.samples[1]) ASSERT_EQ(v, -7.0f);
    }
    for (const auto& ch : extra.samples) {
      for (float v : ch) ASSERT_EQ(v, 0.0f);
    }
    for (float v : block.in.samples[0]) ASSERT_EQ(v, 0.25f);  // inputs are never written
  }
}

// A queue, point or event list that cannot be read is left out and the rest of the block goes on
// as usual.
TEST_F(ProcessRoad, UnreadableHostQueuesAreSkipped) {
  Start();
  FakeBlock block(512);
  FakeParameterChanges changes;
  changes.Add(kGainID, {{100, 0.5}});
  changes.Add(kPanID, {{200, 0.5}});                    // its queue is NULL
  changes.Add(kToneID, {{300, 0.5}, {400, 0.25}}).failAt = 0;  // its first point fails
  // Index 1 is the second queue added, Pan's, so no cut appears at 200.
  changes.nullAt = {1};
  block.data.inputParameterChanges = changes.get();
  FakeEventList events;
  events.events = {FakeEventList::NoteOn(5, 0, 60, 1)};
  vst3abi::IEventListVtbl noTable = FakeEventList::kVtbl;
  noTable.getEvent = nullptr;
  events.iface.lpVtbl = &noTable;
  block.data.inputEvents = events.get();
  ASSERT_EQ(instance->Process(block.data), vst3abi::kResultOk);
  // Tone's point at 300 cannot be read and makes no cut, but the one after it still counts. The
  // chunks are 0 to 100, 100 to 400 and 400 to 512, hence 100, 300 and 112 samples.
  EXPECT_EQ(Trace(), (Lines{"process 100", "param 0@100=0.5", "auto 0=0.5", "process 300",
                            "param 2@400=0.25", "auto 2=0.25", "process 112"}));
  EXPECT_EQ(Chunks()[0]->eventCount, 0);
}

TEST_F(ProcessRoad, AThrowingProcessorFailsItsBlockOnly) {
  // Set before Start like the rest of the script. The first process call then throws while a
  // change at 128 is still waiting, so the failure strikes in the middle of the road's work.
  log->throwOnCall = 0;
  Start();
  FakeBlock block(512);
  FakeParameterChanges changes;
  changes.Add(kGainID, {{128, 0.5}});
  block.data.inputParameterChanges = changes.get();
  block.transport.state = PC::ProcessContext::kPlaying;
  block.transport.projectTimeSamples = 1000;

  ::testing::internal::CaptureStderr();
  const int32_t failed = instance->Process(block.data);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed, vst3abi::kResultFalse);
  // rfind with position 0 tests for a prefix, so further text after the first line is allowed.
  EXPECT_EQ(err.rfind("harmel: panic in GoAudioProcess: " + std::string(testmodule::kThrowText) +
                          "\n",
                      0),
            0u)
      << err;

  // The next block is processed whole and correctly: its chunks, views and transport.
  log->throwOnCall = -1;
  log->Reset();
  // The same block is sent again. Leftovers of the failed one would show here as an extra change,
  // a shifted buffer pointer or a wrong time.
  EXPECT_EQ(instance->Process(block.data), vst3abi::kResultOk);
  EXPECT_EQ(Trace(), (Lines{"process 128", "param 0@128=0.5", "auto 0=0.5", "process 384"}));
  const std::vector<const Entry*> chunks = Chunks();
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0]->input[0], block.in.table[0]);
  EXPECT_EQ(chunks[0]->transport.ProjectTimeSamples, 1000);
  EXPECT_EQ(chunks[1]->input[0], block.in.table[0] + 128);
  EXPECT_EQ(chunks[1]->inputLength[0], 384);
  // 1000 + 128, counted from the block's own time and untouched by the failure before.
  EXPECT_EQ(chunks[1]->transport.ProjectTimeSamples, 1128);
}

// Steady state: no heap allocation inside the module per process call, with and without
// changes and notes.
TEST_F(ProcessRoad, ProcessCallsAllocateNothing) {
  Start();
  // A null counter means that the build cannot count, and then the test is skipped instead of
  // passing with nothing measured.
  if (log->allocations == nullptr) GTEST_SKIP() << "this build cannot count allocations";

  // The counter sees the module's allocations: a first block with more notes than the queues'
  // room grows them once, and the same block again allocates nothing.
  FakeBlock crowded(512);
  FakeEventList many;
  for (int32_t i = 0; i < 200; ++i) many.events.push_back(FakeEventList::NoteOn(i, 0, 60, 1));
  crowded.data.inputEvents = many.get();
  int64_t before = log->allocations->load();
  ASSERT_EQ(instance->Process(crowded.data), vst3abi::kResultOk);
  // Proves that the counter works. If it never moved, the zeros expected below would say nothing.
  EXPECT_GT(log->allocations->load() - before, 0);
  before = log->allocations->load();
  ASSERT_EQ(instance->Process(crowded.data), vst3abi::kResultOk);
  EXPECT_EQ(log->allocations->load() - before, 0);

  FakeBlock plain(512);
  FakeBlock oneChange(512);
  FakeParameterChanges one;
  one.Add(kGainID, {{200, 0.5}});
  oneChange.data.inputParameterChanges = one.get();
  FakeBlock dense(512);
  FakeParameterChanges every32;
  std::vector<FakePoint> gain, pan;
  // Gain changes at 0, 32 up to 480 and Pan at 16, 48 up to 496, so together there is a cut every
  // 16 samples.
  for (int32_t at = 0; at < 512; at += 32) {
    gain.push_back({at, at / 512.0});
    pan.push_back({at + 16, 1 - at / 512.0});
  }
  every32.Add(kGainID, gain);
  every32.Add(kPanID, pan);
  // 256 falls on a Gain point and 300 between two cuts, which adds one more. The block goes to
  // program 3 and then to 0, so each repeat makes two real switches and ends in program 0.
  every32.Add(kProgramID, {{256, 1.0}, {300, 0.0}});
  dense.data.inputParameterChanges = every32.get();
  FakeParameterChanges announcedTo;  // the two program switches of each block go out here
  dense.data.outputParameterChanges = announcedTo.get();
  FakeEventList notes;
  for (int32_t at = 0; at < 512; at += 40) notes.events.push_back(FakeEventList::NoteOn(at, 0, 60, 1));
  dense.data.inputEvents = notes.get();
  dense.transport.state = PC::ProcessContext::kPlaying | PC::ProcessContext::kTempoValid |
                          PC::ProcessContext::kProjectTimeMusicValid;
  dense.transport.tempo = 90;

  struct Kind {
    const char* name;
    FakeBlock* block;
  };
  for (const Kind& k : {Kind{"no changes", &plain}, Kind{"one change", &oneChange},
                        Kind{"a change every 32 samples, notes and programs", &dense}}) {
    SCOPED_TRACE(k.name);
    // Three warm-up blocks let the queues grow to the size this kind of block needs, so that
    // growth stays outside the count.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(instance->Process(k.block->data), vst3abi::kResultOk);
    log->Reset();  // the journal is full of warm-up entries
    before = log->allocations->load();
    int32_t results = 0;
    // The answers are combined with OR so that the counted loop holds nothing but process calls. A
    // single answer other than 0 stays visible in results.
    for (int i = 0; i < 50; ++i) results |= instance->Process(k.block->data);
    const int64_t after = log->allocations->load();
    EXPECT_EQ(results, 0);
    EXPECT_EQ(after - before, 0);
  }
  EXPECT_FALSE(announcedTo.queues.empty());

  // Controller picks carried out and announced, block after block: only the process calls are
  // counted (the controller's side is the UI thread's).
  FakeParameterChanges out;
  plain.data.outputParameterChanges = out.get();
  int64_t during = 0;
  // Starting at 1 makes the first pick differ from program 0, and i % 4 makes each later one
  // differ from the pick before. A repeated pick would not be carried out and would leave nothing
  // to measure.
  for (int i = 1; i <= 50; ++i) {  // the dense block left program 0
    // Emptied outside the counted span, so each block has to add its queues anew.
    out.queues.clear();
    ASSERT_EQ(instance->SetParamNormalized(kProgramID, (i % 4) / 3.0), vst3abi::kResultOk);
    log->Reset();
    before = log->allocations->load();
    ASSERT_EQ(instance->Process(plain.data), vst3abi::kResultOk);
    // Only the difference around Process is added up, which keeps the work done by
    // SetParamNormalized out of the total.
    during += log->allocations->load() - before;
    // Confirms that the pick really took effect in this block. Without it, a road that ignored
    // picks would also allocate nothing.
    ASSERT_EQ(Trace().front(), "program " + std::to_string(i % 4));
  }
  EXPECT_EQ(during, 0);
  EXPECT_FALSE(out.queues.empty());
}

}  // namespace
}  // namespace harmel::tests::host
