/*
 * Drives componentImpl directly, with no host, and checks its return values and internal fields. A
 * RecordingProcessor sits behind most components: its hooks inject failures and its records show
 * what the component passed on. Several tests follow processCtx, the published process context: a
 * successful SetupProcessing swaps in a new one sized by the block, a failed one leaves the old in
 * place. They hold contexts through the shared pointer from CurrentOwner, so one can be compared
 * or watched across calls. The rest covers buses, speaker arrangements, parameter values, host
 * call reports and state calls with no processor.
 */
#include "harmel/pkg/plugin/component_impl.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include "harmel/pkg/plugin/binding_testing.hpp"
#include "harmel/pkg/vst3/error.hpp"

namespace harmel::plugin {
namespace {

using testing::RecordingProcessor;

vst3::ProcessSetup setup(int32_t maxSamples, double rate = 44100, int32_t sampleSize = 0) {
  vst3::ProcessSetup s;
  s.ProcessMode = 1;
  s.SymbolicSampleSize = sampleSize;
  s.MaxSamplesPerBlock = maxSamples;
  s.SampleRate = rate;
  return s;
}

// Construction alone already publishes a usable context with 8192 samples of work buffer, before
// the host has named a block size or rate. The rate is still zero, and Buses stays null until a
// setup call builds it.
TEST(ComponentImpl, FirstContext) {
  componentImpl c(std::make_shared<RecordingProcessor>());
  std::shared_ptr<framework::process::Context> ctx = c.processCtx.CurrentOwner();
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->WorkBuffer().size(), 8192u);
  EXPECT_EQ(ctx->ParameterChangeSlots(), 8192u);
  EXPECT_EQ(ctx->SampleRate, 0.0);
  EXPECT_FALSE(ctx->Buses);
  EXPECT_TRUE(ctx->Input.empty() && ctx->Output.empty());
  EXPECT_EQ(c.maxBlockSize.load(), 8192);
  EXPECT_EQ(c.sampleRateBits.load(), 0u);
  EXPECT_FALSE(c.processing.load());
  EXPECT_FALSE(c.busConfig);
}

TEST(ComponentImpl, SetupBuildsAFreshContextSizedByTheBlock) {
  struct Case {
    int32_t maxSamples;
    size_t buffer, slots;
  };
  // The rows share one component, so their order matters: 0 and -5 are not usable sizes and keep
  // the 100000 of the row before them. The slots follow the block size but stay between 128 and
  // 16384, so 64 gives 128, 512 gives 512 and 100000 gives 16384.
  const Case cases[] = {
      {64, 64, 128},      {512, 512, 512},     {100000, 100000, 16384},
      {0, 100000, 16384}, {-5, 100000, 16384},
  };
  componentImpl c(std::make_shared<RecordingProcessor>());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.maxSamples);
    // Holding an owner keeps the old context alive, so the new one cannot be allocated at the same
    // address and the inequality below proves a real replacement.
    std::shared_ptr<framework::process::Context> before = c.processCtx.CurrentOwner();
    const vst3::ProcessSetup s = setup(k.maxSamples);
    ASSERT_FALSE(c.SetupProcessing(&s));
    std::shared_ptr<framework::process::Context> ctx = c.processCtx.CurrentOwner();
    EXPECT_NE(ctx, before);
    EXPECT_EQ(ctx->WorkBuffer().size(), k.buffer);
    EXPECT_EQ(ctx->TempBuffer().size(), k.buffer);
    EXPECT_EQ(ctx->ParameterChangeSlots(), k.slots);
    // The rate is kept as the bit pattern of a double in an atomic integer, so it must be cast
    // back before comparing.
    EXPECT_EQ(std::bit_cast<double>(c.sampleRateBits.load()), 44100.0);
  }
  // A 0 block keeps the size it had: with a fresh component that is 8192.
  componentImpl fresh(std::make_shared<RecordingProcessor>());
  const vst3::ProcessSetup zero = setup(0);
  ASSERT_FALSE(fresh.SetupProcessing(&zero));
  EXPECT_EQ(fresh.processCtx.CurrentOwner()->WorkBuffer().size(), 8192u);
}

TEST(ComponentImpl, SetupMakesRoomForEveryBusAndChannel) {
  auto processor = std::make_shared<RecordingProcessor>();
  componentImpl c(processor);
  const vst3::ProcessSetup s = setup(256, 48000);
  ASSERT_FALSE(c.SetupProcessing(&s));
  ASSERT_TRUE(c.busConfig);  // taken from the processor, as initialize had not run
  std::shared_ptr<framework::process::Context> ctx = c.processCtx.CurrentOwner();
  ASSERT_TRUE(ctx->Buses);
  // The bus set points back at the context that holds it, so it has to be built anew with each
  // context; a pointer to the replaced one would fail here.
  EXPECT_EQ(ctx->Buses->Ctx, ctx.get());
  ASSERT_EQ(ctx->Buses->InputBuses.size(), 1u);
  ASSERT_EQ(ctx->Buses->OutputBuses.size(), 1u);
  EXPECT_EQ(ctx->Buses->InputBuses[0].BusInfo->Name, "Stereo In");
  EXPECT_EQ(ctx->Buses->OutputBuses[0].BusInfo->Name, "Stereo Out");
  // Setup lists the buses but binds no channels yet. It does reserve room for the two channels of
  // the stereo bus, so filling Input and Output up to that count later does not reallocate.
  EXPECT_TRUE(ctx->Buses->InputBuses[0].Channels.empty());
  EXPECT_GE(ctx->Input.capacity(), 2u);
  EXPECT_GE(ctx->Output.capacity(), 2u);
  EXPECT_FALSE(c.noteOutputBus);  // no event output bus
  EXPECT_EQ(processor->SampleRate(), 48000.0);
}

TEST(ComponentImpl, SetupFailures) {
  auto processor = std::make_shared<RecordingProcessor>();
  componentImpl c(processor);
  EXPECT_EQ(c.SetupProcessing(nullptr).Message(), "setup processing: nil process setup");

  std::shared_ptr<framework::process::Context> before = c.processCtx.CurrentOwner();
  const support::Error refused = support::New("rate refused");
  // The hook captures refused by reference, so the processor must not be initialized again once
  // this test's locals are gone.
  processor->OnInitialize([&](double, int32_t) { return refused; });
  const vst3::ProcessSetup s = setup(1024, 96000);
  support::Error err = c.SetupProcessing(&s);
  EXPECT_EQ(err.Message(), "setup processing: initialize processor: rate refused");
  // The message gains a prefix at two levels, yet the original error can still be found through
  // the wrapping.
  EXPECT_TRUE(support::Is(err, refused));
  // The rate and block size are stored; the context stays.
  EXPECT_EQ(std::bit_cast<double>(c.sampleRateBits.load()), 96000.0);
  // After the failure the two disagree on purpose: the stored limit is 1024 while the current
  // context still has its 8192 sample buffers.
  EXPECT_EQ(c.maxBlockSize.load(), 1024);
  EXPECT_EQ(c.processCtx.CurrentOwner(), before);
}

// Resident memory of this process in bytes.
int64_t residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f != nullptr) {
    // The second field of statm is the resident page count, scaled below by a page size of 4096
    // bytes. If the file cannot be opened or parsed the result is 0.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<int64_t>(resident) * 4096;
}

// The host's block size is outside input: the largest one it can send must neither fill the
// memory with zeros nor bring the host down. Either the buffers are had without touching their
// pages, or the call fails and the current context stays.
TEST(ComponentImpl, AnAbsurdBlockSizeTouchesNoMemory) {
  componentImpl c(std::make_shared<RecordingProcessor>());
  std::shared_ptr<framework::process::Context> before = c.processCtx.CurrentOwner();
  const int64_t resident = residentBytes();
  const vst3::ProcessSetup s = setup(INT32_MAX);
  const support::Error err = c.SetupProcessing(&s);
  // The limit is 256 MiB. Writing to all 2147483647 samples of even one buffer would take about 2
  // GiB at a single byte each, so a zero fill cannot pass unnoticed.
  EXPECT_LT(residentBytes() - resident, int64_t{256} << 20);
  if (err) {
    EXPECT_EQ(err.Message(), "setup processing: cannot allocate process buffers");
    EXPECT_EQ(c.processCtx.CurrentOwner(), before);
  } else {
    EXPECT_EQ(c.processCtx.CurrentOwner()->WorkBuffer().size(), size_t{INT32_MAX});
  }
}

TEST(ComponentImpl, DeactivationClearsTheContextsChangesAndEvents) {
  auto processor = std::make_shared<RecordingProcessor>();
  componentImpl c(processor);
  std::shared_ptr<framework::process::Context> ctx = c.processCtx.CurrentOwner();
  ctx->AddParameterChange({0, 0.5, 3});
  ctx->AddInputEvent(midi::NewNoteOn(0, 60, 100));
  ASSERT_FALSE(c.SetActive(true));
  // Activation must leave queued changes alone; clearing belongs to deactivation.
  EXPECT_TRUE(ctx->HasParameterChanges());
  ASSERT_FALSE(c.SetActive(false));
  EXPECT_FALSE(ctx->HasParameterChanges());
  EXPECT_TRUE(ctx->Events().InputQueue().IsEmpty());
  EXPECT_FALSE(c.active);

  // A failing processor still leaves the state recorded and the context cleared.
  processor->OnSetActive([](bool) { return support::New("no"); });
  ctx->AddParameterChange({0, 0.5, 3});
  // The component is already inactive here, yet the call still reaches the processor, returns its
  // error and clears the context.
  EXPECT_TRUE(c.SetActive(false));
  EXPECT_FALSE(ctx->HasParameterChanges());
}

TEST(ComponentImpl, BusesAndArrangements) {
  componentImpl c(std::make_shared<RecordingProcessor>());
  // Before initialize, queries ask the processor; activation needs the cached configuration.
  EXPECT_EQ(c.GetBusCount(0, 0), 1);
  // The bus exists, as the count above shows, but activation looks in the configuration that
  // Initialize caches, so it is not found yet.
  EXPECT_TRUE(support::Is(c.ActivateBus(0, 0, 0, false), framework::bus::ErrBusNotFound()));
  ASSERT_FALSE(c.Initialize(nullptr));
  EXPECT_FALSE(c.ActivateBus(0, 0, 0, false));
  EXPECT_TRUE(support::Is(c.ActivateBus(0, 0, 1, false), framework::bus::ErrBusNotFound()));
  EXPECT_EQ(c.GetBusCount(1, 0), 0);
  // Media type 2 is neither audio (0) nor event (1); an unknown type counts as having no buses
  // rather than failing.
  EXPECT_EQ(c.GetBusCount(2, 0), 0);

  support::Result<vst3::BusInfo> out = c.GetBusInfo(0, 1, 0);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->Name, "Stereo Out");
  EXPECT_EQ(out->ChannelCount, 2);
  EXPECT_EQ(out->Flags, 1u);  // default active, whatever its live state
  support::Result<vst3::BusInfo> in = c.GetBusInfo(0, 0, 0);
  ASSERT_TRUE(in.ok());
  // This is the input bus deactivated above, and its flag is still 1.
  EXPECT_EQ(in->Flags, 1u);
  // A missing bus gives a different error here than in ActivateBus and GetBusArrangement, which
  // answer ErrBusNotFound.
  EXPECT_TRUE(support::Is(c.GetBusInfo(0, 0, 1).error(), vst3::NewError(vst3::ErrNotImplemented)));

  // An arrangement is a mask with one bit per speaker: stereo is bits 0 and 1, mono is the single
  // bit 19.
  const uint64_t stereo = 0x3, mono = 0x80000;
  EXPECT_FALSE(c.SetBusArrangements({&stereo, 1}, {&stereo, 1}));
  EXPECT_TRUE(support::Is(c.SetBusArrangements({&mono, 1}, {&stereo, 1}),
                          vst3::NewError(vst3::ErrInvalidArgument)));
  // The number of arrangements must match the buses: none for the one input bus is refused, even
  // though the output fits. The refused calls leave the output at 0x3.
  EXPECT_TRUE(c.SetBusArrangements({}, {&stereo, 1}));
  EXPECT_EQ(*c.GetBusArrangement(1, 0), 0x3u);
  EXPECT_TRUE(support::Is(c.GetBusArrangement(1, 1).error(), framework::bus::ErrBusNotFound()));
}

TEST(ComponentImpl, ArrangementOfAChannelCount) {
  // The number of set bits equals the channel count, but the mask is not always the lowest bits: 4
  // channels give 0x33, not 0xF, and 8 give 0x63F, not 0xFF. For 9 and 32 it is the low bits, so 9
  // gives 0x1FF.
  const std::pair<int32_t, uint64_t> cases[] = {
      {1, 0x80000}, {2, 0x3},   {3, 0x7},   {4, 0x33},  {5, 0x37},
      {6, 0x3F},    {7, 0x637}, {8, 0x63F}, {9, 0x1FF}, {32, 0xFFFFFFFF},
  };
  for (auto [channels, want] : cases) EXPECT_EQ(arrangementForChannels(channels), want) << channels;
}

TEST(ComponentImpl, ReportsHostCallsToAnObservingProcessor) {
  auto processor = std::make_shared<RecordingProcessor>();
  componentImpl c(processor);
  ASSERT_FALSE(c.SetParamNormalized(0, 0.25));
  EXPECT_EQ(c.GetParamNormalized(0), 0.25);
  const vst3::ProcessSetup s = setup(512, 44100, 1);
  ASSERT_FALSE(c.SetupProcessing(&s));  // 64-bit is accepted here; process refuses it
  (void)c.GetBusInfo(0, 1, 0);

  auto get = processor->Reports(hostcall::ControllerGetParamNormalized);
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(get[0].Float, 0.25);  // the value read
  auto set = processor->Reports(hostcall::ControllerSetParamNormalized);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].Int[0], 0);
  EXPECT_EQ(set[0].Float, 0.25);
  auto up = processor->Reports(hostcall::AudioSetupProcessing);
  ASSERT_EQ(up.size(), 1u);
  // 512 is the block size; the two ones are the process mode set by the helper and the sample size
  // passed above.
  EXPECT_EQ(up[0].Int, (std::array<int64_t, 3>{512, 1, 1}));
  EXPECT_EQ(up[0].Float, 44100.0);
  auto bus = processor->Reports(hostcall::ComponentGetBusInfo);
  ASSERT_EQ(bus.size(), 1u);
  // The arguments are reported in call order: media type, direction, index.
  EXPECT_EQ(bus[0].Int, (std::array<int64_t, 3>{0, 1, 0}));
  // Without a set-up record nothing is reported.
  (void)c.SetupProcessing(nullptr);
  EXPECT_EQ(processor->Reports(hostcall::AudioSetupProcessing).size(), 1u);
}

TEST(ComponentImpl, ControllerValues) {
  auto processor = std::make_shared<RecordingProcessor>();
  componentImpl c(processor);
  ASSERT_FALSE(c.SetParamNormalized(1, 1.5));
  EXPECT_EQ(c.GetParamNormalized(1), 1.0);
  ASSERT_FALSE(c.SetParamNormalized(1, -0.0));
  // Negative zero compares equal to zero, so only the sign bit shows that it was normalized before
  // the store.
  EXPECT_FALSE(std::signbit(c.GetParamNormalized(1)));
  // A NaN is accepted without an error, but the value reads 0.0 afterwards and the processor is
  // not told. That is why three successful stores leave two entries in controllerChanges.
  ASSERT_FALSE(c.SetParamNormalized(1, std::nan("")));
  EXPECT_EQ(c.GetParamNormalized(1), 0.0);
  EXPECT_TRUE(support::Is(c.SetParamNormalized(9, 0.5), vst3::NewError(vst3::ErrInvalidArgument)));
  // Told after the store, with the clamped value; not for a NaN.
  ASSERT_EQ(processor->controllerChanges.size(), 2u);
  EXPECT_EQ(processor->controllerChanges[0], std::make_pair(uint32_t{1}, 1.0));
  EXPECT_EQ(processor->controllerChanges[1], std::make_pair(uint32_t{1}, 0.0));

  EXPECT_EQ(c.NormalizedParamToPlain(0, 0.5), 5.0);
  EXPECT_EQ(c.PlainParamToNormalized(0, 2.5), 0.25);
  // An unknown id has no range to convert with, so both conversions hand the value back unchanged,
  // even 2.5, which lies outside 0 to 1. Reading its value gives 0.0, while setting it is an
  // error.
  EXPECT_EQ(c.NormalizedParamToPlain(9, 0.5), 0.5);
  EXPECT_EQ(c.PlainParamToNormalized(9, 2.5), 2.5);
  EXPECT_EQ(c.GetParamNormalized(9), 0.0);
  EXPECT_TRUE(c.GetParameterInfo(2).error());
  EXPECT_TRUE(c.GetParameterInfo(-1).error());
}

TEST(ComponentImpl, StateNeedsAProcessorWithParameters) {
  // A component may be built without a processor; the state calls then return an error naming the
  // operation instead of using the null pointer.
  componentImpl none(nullptr);
  EXPECT_EQ(none.GetState().error().Message(), "get component state: component has no processor");
  const uint8_t b[1] = {0};
  EXPECT_EQ(none.SetState(b).Message(), "set component state: component has no processor");
}

}  // namespace
}  // namespace harmel::plugin
