// The chorus product through the real module, driven as a host drives it: its three classes,
// parameters, programs, component state and the audio they make.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "harmel/include/vst3/vst3.hpp"
#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/tests/host/counting_handler.hpp"
#include "harmel/tests/host/fake_process_data.hpp"
#include "harmel/tests/host/fake_stream.hpp"
#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/host_ref.hpp"

namespace harmel::tests::host {
namespace {

using vst3abi::kResultFalse;
using vst3abi::kResultOk;

struct ChorusClass {
  const char* id;
  const char* name;
  const char* hostID;  // the class identifier as hosts print it and store it in projects
};

// The identifiers saved projects refer to: they must never change.
constexpr ChorusClass kClasses[] = {
    {"org.zuvarin.tarvinchorus", "Tarvin Chorus", "4A67DC68F94F4CA0BD7D846A0D3924E8"},
    {"org.zuvarin.tarvinchorus-orlen", "Tarvin Chorus (Orlen)", "2D975814CE374BE7BCF18412C2F727A4"},
    {"org.zuvarin.tarvinchorus-generic", "Tarvin Chorus (Generic)",
     "7A4C98CB2BE14FF2A95E556426D7E929"},
};

constexpr const char* kProgramNames[] = {"Default",      "Soft Flange", "Hard Flange",
                                         "WishyWoshy",   "Full Chorus", "2,5 Promille",
                                         "Thick",        "Leave me alone", "Extreme"};
// Speed Hz, Stages, Depth %, Mix %, Drift %.
constexpr double kPrograms[9][5] = {
    {0.2, 4, 5, 50, 8},      {0.02, 2, 2, 50, 0.2},  {0.04, 4, 4, 50, 0.4},
    {0.62, 4, 4.5, 50, 19.8}, {1.3, 6, 9.5, 77, 16.8}, {2.5, 1, 25, 25, 25},
    {2.5, 1, 25, 25, 25},    {0.33, 8, 57, 15, 25},  {0.33, 8, 100, 72.7, 33.6},
};

constexpr vst3abi::ParamID kSpeed = 0;
constexpr vst3abi::ParamID kStages = 1;
constexpr vst3abi::ParamID kDepth = 2;
constexpr vst3abi::ParamID kMix = 3;
constexpr vst3abi::ParamID kDrift = 4;
constexpr vst3abi::ParamID kProgram = 5;
constexpr size_t kStateSize = 470;  // 98 bytes of stream around the 372-byte chunk
constexpr size_t kChunkAt = 98;

std::string narrow(const char16_t* s) {
  std::string out;
  for (size_t i = 0; i < 128 && s[i] != 0; ++i) out.push_back(static_cast<char>(s[i]));
  return out;
}

std::string hex(const uint8_t* b) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out.push_back(digits[b[i] >> 4]);
    out.push_back(digits[b[i] & 15]);
  }
  return out;
}

template <class T>
T readLE(const std::vector<uint8_t>& b, size_t at) {
  std::array<uint8_t, sizeof(T)> raw{};
  std::memcpy(raw.data(), b.data() + at, sizeof(T));
  return std::bit_cast<T>(raw);
}

template <class T>
void writeLE(std::vector<uint8_t>& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof(T));
}

Ref<vst3abi::IPluginFactory> chorusFactory() {
  auto loaded = LoadModule(HARMEL_CHORUS_MODULE);
  EXPECT_TRUE(loaded.ok()) << loaded.error().Message();
  if (!loaded.ok()) return {};
  return Ref<vst3abi::IPluginFactory>((*loaded)->GetPluginFactory());
}

template <class T, class P>
Ref<T> query(P* p, const vst3abi::TUID iid) {
  void* obj = nullptr;
  if (p->lpVtbl->queryInterface(p, iid, &obj) != kResultOk) return {};
  return Ref<T>(static_cast<T*>(obj));
}

// One instance of a chorus class, its lifecycle step by step.
class Chorus {
 public:
  explicit Chorus(int classIndex = 0) {
    factory_ = chorusFactory();
    if (!factory_) return;
    vst3abi::PClassInfo info{};
    if (factory_->lpVtbl->getClassInfo(factory_.get(), classIndex, &info) != kResultOk) return;
    void* obj = nullptr;
    if (factory_->lpVtbl->createInstance(factory_.get(), reinterpret_cast<const char*>(info.cid),
                                         reinterpret_cast<const char*>(vst3abi::IComponent_iid),
                                         &obj) != kResultOk) {
      return;
    }
    component = Ref<vst3abi::IComponent>(static_cast<vst3abi::IComponent*>(obj));
    processor = query<vst3abi::IAudioProcessor>(component.get(), vst3abi::IAudioProcessor_iid);
    controller = query<vst3abi::IEditController>(component.get(), vst3abi::IEditController_iid);
    unit = query<vst3abi::IUnitInfo>(component.get(), vst3abi::IUnitInfo_iid);
    initialized_ = component->lpVtbl->initialize(component.get(), nullptr) == kResultOk;
  }
  ~Chorus() {
    Stop();
    if (component) component->lpVtbl->terminate(component.get());
  }
  bool ok() const { return component && processor && controller && unit && initialized_; }

  vst3abi::tresult Setup(double rate = 48000, int32_t block = 512) {
    vst3abi::ProcessSetup ps{vst3abi::kRealtime, vst3abi::kSample32, block, rate};
    return processor->lpVtbl->setupProcessing(processor.get(), &ps);
  }
  // Set-up, activation and processing on.
  bool Start(double rate = 48000) {
    running_ = Setup(rate) == kResultOk &&
               component->lpVtbl->setActive(component.get(), 1) == kResultOk &&
               processor->lpVtbl->setProcessing(processor.get(), 1) == kResultOk;
    return running_;
  }
  void Stop() {
    if (!running_) return;
    processor->lpVtbl->setProcessing(processor.get(), 0);
    component->lpVtbl->setActive(component.get(), 0);
    running_ = false;
  }

  double Get(vst3abi::ParamID id) { return controller->lpVtbl->getParamNormalized(controller.get(), id); }
  vst3abi::tresult Set(vst3abi::ParamID id, double v) {
    return controller->lpVtbl->setParamNormalized(controller.get(), id, v);
  }
  double Normalized(vst3abi::ParamID id, double plain) {
    return controller->lpVtbl->plainParamToNormalized(controller.get(), id, plain);
  }
  std::string Text(vst3abi::ParamID id, double normalized) {
    vst3abi::String128 s{};
    EXPECT_EQ(controller->lpVtbl->getParamStringByValue(controller.get(), id, normalized, s), kResultOk);
    return narrow(s);
  }

  std::vector<uint8_t> State() {
    FakeStream s;
    EXPECT_EQ(component->lpVtbl->getState(component.get(), s.get()), kResultOk);
    return s.data;
  }
  vst3abi::tresult Restore(std::vector<uint8_t> bytes) {
    FakeStream s(std::move(bytes));
    return component->lpVtbl->setState(component.get(), s.get());
  }

  // Processes blocks of 512 frames of a deterministic signal starting at frame `from`; `changes`
  // goes with the first block. Answers every output sample, left then right per block.
  std::vector<float> Run(int blocks, int from = 0, FakeParameterChanges* changes = nullptr) {
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
      FakeBlock block(512);
      for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < 512; ++i) {
          const double t = from + b * 512 + i;
          block.in.samples[ch][i] = static_cast<float>(0.6 * std::sin(t * (0.011 + 0.002 * ch)));
        }
      }
      if (b == 0 && changes != nullptr) block.data.inputParameterChanges = changes->get();
      EXPECT_EQ(processor->lpVtbl->process(processor.get(), &block.data), kResultOk);
      for (const auto& ch : block.out.samples) out.insert(out.end(), ch.begin(), ch.end());
    }
    return out;
  }

  // One block of 512 silent frames with the host's changes in and the output changes out
  // (either may be null).
  vst3abi::tresult Block(FakeParameterChanges* in, FakeParameterChanges* out) {
    FakeBlock block(512);
    if (in != nullptr) block.data.inputParameterChanges = in->get();
    if (out != nullptr) block.data.outputParameterChanges = out->get();
    return processor->lpVtbl->process(processor.get(), &block.data);
  }
  vst3abi::tresult SetHandler(vst3abi::IComponentHandler* handler) {
    return controller->lpVtbl->setComponentHandler(controller.get(), handler);
  }

  Ref<vst3abi::IComponent> component;
  Ref<vst3abi::IAudioProcessor> processor;
  Ref<vst3abi::IEditController> controller;
  Ref<vst3abi::IUnitInfo> unit;

 private:
  Ref<vst3abi::IPluginFactory> factory_;
  bool initialized_ = false;
  bool running_ = false;
};

// One point of the module's output changes.
struct OutPoint {
  vst3abi::ParamID id;
  int32_t offset;
  double value;
  bool operator==(const OutPoint&) const = default;
};
void PrintTo(const OutPoint& p, std::ostream* os) {
  *os << p.id << "@" << p.offset << "=" << p.value;
}

// The points the module added, by offset and then ID; each queue must hold its points in
// offset order, as hosts read them.
std::vector<OutPoint> announced(const FakeParameterChanges& out) {
  std::vector<OutPoint> points;
  for (const FakeParamValueQueue& q : out.queues) {
    EXPECT_TRUE(std::is_sorted(q.points.begin(), q.points.end(),
                               [](const FakePoint& a, const FakePoint& b) {
                                 return a.offset < b.offset;
                               }))
        << "queue of " << q.id;
    for (const FakePoint& p : q.points) points.push_back({q.id, p.offset, p.value});
  }
  std::sort(points.begin(), points.end(), [](const OutPoint& a, const OutPoint& b) {
    return std::tie(a.offset, a.id) < std::tie(b.offset, b.id);
  });
  return points;
}

bool bitEqual(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(ChorusProduct, FactoryOffersTheThreeClasses) {
  Ref<vst3abi::IPluginFactory> factory = chorusFactory();
  ASSERT_TRUE(factory);
  vst3abi::PFactoryInfo finfo{};
  ASSERT_EQ(factory->lpVtbl->getFactoryInfo(factory.get(), &finfo), kResultOk);
  EXPECT_EQ(ArrayText(finfo.vendor), "Zuvarin Project");
  EXPECT_EQ(ArrayText(finfo.url), "https://zuvarin.org");
  EXPECT_EQ(ArrayText(finfo.email), "");

  ASSERT_EQ(factory->lpVtbl->countClasses(factory.get()), 3);
  for (int i = 0; i < 3; ++i) {
    vst3abi::PClassInfo info{};
    ASSERT_EQ(factory->lpVtbl->getClassInfo(factory.get(), i, &info), kResultOk);
    EXPECT_EQ(ArrayText(info.name), kClasses[i].name);
    EXPECT_EQ(ArrayText(info.category), "Audio Module Class");
    EXPECT_EQ(info.cardinality, vst3abi::PClassInfo::kManyInstances);
    EXPECT_EQ(hex(info.cid), kClasses[i].hostID) << kClasses[i].name;
    framework::plugin::Info fromID;
    fromID.ID = kClasses[i].id;
    EXPECT_EQ(std::memcmp(info.cid, fromID.UID().data(), 16), 0) << kClasses[i].id;
  }
}

TEST(ChorusProduct, EveryClassDeclaresTheSixParameters) {
  struct Want {
    const char* title;
    const char* units;
    int32_t steps;
    double defaultValue;
    int32_t flags;
    const char* defaultText;
    const char* topText;
  };
  const Want want[] = {
      {"Speed", "Hz", 0, 0.5752620569926973, vst3abi::ParameterInfo::kCanAutomate, "0.20", "10.00"},
      {"Stages", "x", 0, 3.0 / 7, vst3abi::ParameterInfo::kCanAutomate, "4.00", "8.00"},
      {"Depth", "%", 0, 4.0 / 99, vst3abi::ParameterInfo::kCanAutomate, "5.00", "100.00"},
      {"Mix", "%", 0, 0.5, vst3abi::ParameterInfo::kCanAutomate, "50.00", "100.00"},
      {"Drift", "%", 0, 0.08, vst3abi::ParameterInfo::kCanAutomate, "8.00", "100.00"},
      {"Program", "", 8, 0,
       vst3abi::ParameterInfo::kCanAutomate | vst3abi::ParameterInfo::kIsList |
           vst3abi::ParameterInfo::kIsProgramChange,
       "Default", "Extreme"},
  };
  for (int c = 0; c < 3; ++c) {
    Chorus chorus(c);
    ASSERT_TRUE(chorus.ok()) << kClasses[c].name;
    vst3abi::IEditController* ec = chorus.controller.get();
    ASSERT_EQ(ec->lpVtbl->getParameterCount(ec), 6);
    for (int32_t i = 0; i < 6; ++i) {
      vst3abi::ParameterInfo info{};
      ASSERT_EQ(ec->lpVtbl->getParameterInfo(ec, i, &info), kResultOk);
      const Want& w = want[i];
      EXPECT_EQ(info.id, static_cast<vst3abi::ParamID>(i));
      EXPECT_EQ(narrow(info.title), w.title);
      EXPECT_EQ(narrow(info.shortTitle), w.title);
      EXPECT_EQ(narrow(info.units), w.units) << w.title;
      EXPECT_EQ(info.stepCount, w.steps) << w.title;
      EXPECT_NEAR(info.defaultNormalizedValue, w.defaultValue, 1e-15) << w.title;
      EXPECT_EQ(info.unitId, 0);
      EXPECT_EQ(info.flags, w.flags) << w.title;
      EXPECT_EQ(chorus.Get(info.id), info.defaultNormalizedValue) << w.title;
      EXPECT_EQ(chorus.Text(info.id, info.defaultNormalizedValue), w.defaultText);
      EXPECT_EQ(chorus.Text(info.id, 1), w.topText);
    }
    EXPECT_EQ(chorus.Text(0, 0), "0.00");  // Speed's minimum is 0.001 Hz
  }
}

TEST(ChorusProduct, ProgramListNamesTheNinePrograms) {
  Chorus chorus(1);
  ASSERT_TRUE(chorus.ok());
  vst3abi::IUnitInfo* u = chorus.unit.get();
  ASSERT_EQ(u->lpVtbl->getProgramListCount(u), 1);
  vst3abi::ProgramListInfo list{};
  ASSERT_EQ(u->lpVtbl->getProgramListInfo(u, 0, &list), kResultOk);
  EXPECT_EQ(list.id, 0);
  EXPECT_EQ(narrow(list.name), "Tarvin Chorus");
  ASSERT_EQ(list.programCount, 9);
  for (int32_t i = 0; i < 9; ++i) {
    vst3abi::String128 name{};
    ASSERT_EQ(u->lpVtbl->getProgramName(u, 0, i, name), kResultOk);
    EXPECT_EQ(narrow(name), kProgramNames[i]);
  }
}

TEST(ChorusProduct, SelectingProgramsLoadsAndKeepsTheirRows) {
  Chorus chorus;
  ASSERT_TRUE(chorus.ok());
  auto expectProgram = [&](int p, const char* when) {
    for (vst3abi::ParamID id = 0; id < 5; ++id) {
      EXPECT_EQ(chorus.Get(id), chorus.Normalized(id, kPrograms[p][id]))
          << kProgramNames[p] << " control " << id << " " << when;
    }
  };
  // Processing off: the selection is carried out at once.
  ASSERT_EQ(chorus.Set(kProgram, 4.0 / 8), kResultOk);
  expectProgram(4, "selected by the controller");
  ASSERT_EQ(chorus.Set(kMix, 0.1), kResultOk);  // an edit that program 4's row keeps

  // Processing on: the audio thread carries it out at its next block.
  ASSERT_TRUE(chorus.Start());
  ASSERT_EQ(chorus.Set(kProgram, 1.0), kResultOk);
  chorus.Run(1);
  expectProgram(8, "after the next block");

  // A host program change inside a block.
  FakeParameterChanges changes;
  changes.Add(kProgram, {{200, 4.0 / 8}});
  chorus.Run(1, 0, &changes);
  EXPECT_EQ(chorus.Get(kProgram), 0.5);
  EXPECT_NEAR(chorus.Get(kMix), 0.1, 1e-7);  // re-quantized through single precision
}

// A host that syncs its controller late: the controller is told of program 3 while processing,
// then the host's next block brings its own newer values. Those stay; nothing of the late pick
// comes back later, and the host hears only of what program 1 rewrote behind its back: in the
// block's output changes and by one request to read every value again.
TEST(ChorusProduct, TheHostsNewerProgramWinsOverAnEarlierControllerPick) {
  constexpr double kHostSpeed = 0.083413;
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(kClasses[c].name);
    CountingHandler handler;
    Chorus chorus(c);
    ASSERT_TRUE(chorus.ok());
    ASSERT_EQ(chorus.SetHandler(handler.get()), kResultOk);
    ASSERT_TRUE(chorus.Start());

    ASSERT_EQ(chorus.Set(kProgram, 3.0 / 8), kResultOk);
    FakeParameterChanges newer, out2, out3;
    newer.Add(kProgram, {{0, 1.0 / 8}});
    newer.Add(kSpeed, {{0, kHostSpeed}});
    ASSERT_EQ(chorus.Block(&newer, &out2), kResultOk);
    ASSERT_EQ(chorus.Block(nullptr, &out3), kResultOk);

    EXPECT_EQ(chorus.Get(kProgram), 1.0 / 8);
    EXPECT_NEAR(chorus.Get(kSpeed), kHostSpeed, 1e-6);  // through single precision
    for (vst3abi::ParamID id : {kStages, kDepth, kMix, kDrift}) {
      EXPECT_EQ(chorus.Get(id), chorus.Normalized(id, kPrograms[1][id])) << id;
    }
    // Mix is 50 % in programs 0 and 1; Speed is the host's own.
    std::vector<OutPoint> want;
    for (vst3abi::ParamID id : {kStages, kDepth, kDrift}) {
      want.push_back({id, 0, chorus.Normalized(id, kPrograms[1][id])});
    }
    EXPECT_EQ(announced(out2), want);
    EXPECT_EQ(announced(out3), std::vector<OutPoint>{});
    EXPECT_EQ(handler.Calls(), std::vector<std::string>{"restart 4"});
    chorus.Stop();
    ASSERT_EQ(chorus.SetHandler(nullptr), kResultOk);
  }
}

// Every switch on the audio thread puts the controls it rewrote into that block's output
// changes, at the offset where it took effect. Each case starts from the program the one before
// left.
TEST(ChorusProduct, ProgramSwitchesOnTheAudioThreadAreAnnounced) {
  Chorus chorus;
  ASSERT_TRUE(chorus.ok() && chorus.Start());
  const std::vector<vst3abi::ParamID> all = {kSpeed, kStages, kDepth, kMix, kDrift};
  struct Switch {
    int program;
    int32_t offset;                        // where the output shows it
    std::vector<vst3abi::ParamID> changed;  // the controls reported
  };
  struct Case {
    const char* name;
    int controllerPick;  // a program the controller picked before the block, or -1
    std::vector<std::pair<vst3abi::ParamID, std::vector<FakePoint>>> queues;
    std::vector<Switch> switches;
    bool programReported;  // the new Program value goes out too (a pick carried out)
  };
  const Case cases[] = {
      {"automation inside the block (Stages and Mix stay)", -1, {{kProgram, {{200, 3.0 / 8}}}},
       {{3, 200, {kSpeed, kDepth, kDrift}}}, false},
      {"automation past the block's end shows at its last sample", -1,
       {{kProgram, {{700, 4.0 / 8}}}}, {{4, 511, all}}, false},
      {"the host's own Mix at the program's offset wins", -1,
       {{kProgram, {{100, 1.0}}}, {kMix, {{100, 0.3}}}},
       {{8, 100, {kSpeed, kStages, kDepth, kDrift}}}, false},
      {"two programs in one block", -1, {{kProgram, {{64, 2.0 / 8}, {300, 5.0 / 8}}}},
       {{2, 64, all}, {5, 300, all}}, false},
      {"the program already shown", -1, {{kProgram, {{50, 5.0 / 8}}}}, {}, false},
      {"a controller pick carried out", 1, {}, {{1, 0, all}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.controllerPick >= 0) {
      ASSERT_EQ(chorus.Set(kProgram, c.controllerPick / 8.0), kResultOk);
    }
    FakeParameterChanges in, out;
    for (const auto& [id, points] : c.queues) in.Add(id, points);
    ASSERT_EQ(chorus.Block(&in, &out), kResultOk);
    std::vector<OutPoint> want;
    for (const Switch& sw : c.switches) {
      for (vst3abi::ParamID id : sw.changed) {
        want.push_back({id, sw.offset, chorus.Normalized(id, kPrograms[sw.program][id])});
      }
      if (c.programReported) want.push_back({kProgram, sw.offset, sw.program / 8.0});
    }
    EXPECT_EQ(announced(out), want);
  }
}

// The host's round trip: block k, block k+1, then the host forwards the last point of each
// output queue of both blocks to the controller (in block order) and makes the controller calls
// of the row, then block k+2. Echoes and late mirrors change nothing: every row ends with the
// host's newest values, and after one more switch every bank row holds only what the programs
// brought or the host set.
TEST(ChorusProduct, EchoesAndLateMirrorsChangeNothing) {
  using Queues = std::vector<std::pair<vst3abi::ParamID, std::vector<FakePoint>>>;
  using Values = std::vector<std::pair<vst3abi::ParamID, double>>;
  struct Row {
    const char* name;
    int pick;              // a controller pick before block k, or -1
    Queues blockK, blockK1;
    bool stopFirst;        // processing switched off before the host forwards anything
    Values later;          // the row's own controller calls after the forwarded ones
    int program;           // the program at the end
    Values hostSet;        // controls the host set, at the end; the rest are the program's
  };
  const Row rows[] = {
      {"a pick carried out, then overtaken by automation", 3, {}, {{kProgram, {{0, 1.0 / 8}}}},
       false, {}, 1, {}},
      {"automation overtaken by a control change", -1, {{kProgram, {{0, 4.0 / 8}}}},
       {{kSpeed, {{0, 0.2}}}}, false, {}, 4, {{kSpeed, 0.2}}},
      {"a late mirror of the host's own older Program value", -1, {{kProgram, {{0, 2.0 / 8}}}},
       {{kProgram, {{0, 5.0 / 8}}}}, false, {{kProgram, 2.0 / 8}, {kProgram, 5.0 / 8}}, 5, {}},
      {"a late mirror of the host's own older control value", -1,
       {{kDepth, {{0, 0.3}, {100, 0.35}}}}, {{kDepth, {{0, 0.6}}}}, false, {{kDepth, 0.35}}, 0,
       {{kDepth, 0.6}}},
      {"the echo arrives after processing is switched off", 6, {}, {{kProgram, {{0, 1.0 / 8}}}},
       true, {}, 1, {}},
      {"a genuine controller pick still applies", -1, {{kProgram, {{0, 2.0 / 8}}}}, {}, false,
       {{kProgram, 7.0 / 8}}, 7, {}},
      {"a genuine control edit still applies", -1, {{kProgram, {{0, 2.0 / 8}}}}, {}, false,
       {{kMix, 0.9}}, 2, {{kMix, 0.9}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Chorus chorus;
    ASSERT_TRUE(chorus.ok() && chorus.Start());
    if (row.pick >= 0) {
      ASSERT_EQ(chorus.Set(kProgram, row.pick / 8.0), kResultOk);
    }
    FakeParameterChanges inK, inK1, outK, outK1, outK2;
    for (const auto& [id, points] : row.blockK) inK.Add(id, points);
    for (const auto& [id, points] : row.blockK1) inK1.Add(id, points);
    ASSERT_EQ(chorus.Block(&inK, &outK), kResultOk);
    ASSERT_EQ(chorus.Block(&inK1, &outK1), kResultOk);
    if (row.stopFirst) chorus.Stop();
    for (const FakeParameterChanges* out : {&outK, &outK1}) {
      for (const FakeParamValueQueue& q : out->queues) {
        if (!q.points.empty()) {
          ASSERT_EQ(chorus.Set(q.id, q.points.back().value), kResultOk);
        }
      }
    }
    for (const auto& [id, v] : row.later) ASSERT_EQ(chorus.Set(id, v), kResultOk);
    if (!row.stopFirst) {
      ASSERT_EQ(chorus.Block(nullptr, &outK2), kResultOk);
    }

    // The host's newest values.
    std::vector<double> want(5);
    for (vst3abi::ParamID id = 0; id < 5; ++id) {
      want[id] = chorus.Normalized(id, kPrograms[row.program][id]);
    }
    for (const auto& [id, v] : row.hostSet) want[id] = v;
    EXPECT_EQ(chorus.Get(kProgram), row.program / 8.0);
    for (vst3abi::ParamID id = 0; id < 5; ++id) {
      EXPECT_NEAR(chorus.Get(id), want[id], 1e-7) << "control " << id;  // single precision
    }

    // Leaving the program stores its row; every other row is the program's own.
    const int next = (row.program + 1) % 9;
    if (row.stopFirst) {
      ASSERT_EQ(chorus.Set(kProgram, next / 8.0), kResultOk);
    } else {
      FakeParameterChanges leave;
      leave.Add(kProgram, {{0, next / 8.0}});
      ASSERT_EQ(chorus.Block(&leave, nullptr), kResultOk);
    }
    const std::vector<uint8_t> s = chorus.State();
    ASSERT_EQ(s.size(), kStateSize);
    for (int p = 0; p < 9; ++p) {
      for (vst3abi::ParamID c = 0; c < 5; ++c) {
        const double stored = readLE<double>(s, kChunkAt + 12 + 8 * (5 * p + c));
        const double expected = p == row.program ? want[c] : chorus.Normalized(c, kPrograms[p][c]);
        EXPECT_NEAR(stored, expected, 1e-7) << kProgramNames[p] << " control " << c;
      }
    }
  }
}

// Every switch on the audio thread is told by exactly one restartComponent, from the next
// main-thread call, never from the audio thread: whether the block's output changes took the
// announcement, or the host has no such list, refuses the queue or the point.
TEST(ChorusProduct, EverySwitchOnTheAudioThreadIsToldOnce) {
  vst3abi::IParameterChangesVtbl noQueue = FakeParameterChanges::kVtbl;
  noQueue.addParameterData = [](vst3abi::IParameterChanges*, const vst3abi::ParamID*,
                                int32_t*) -> vst3abi::IParamValueQueue* { return nullptr; };
  enum Host { kTakesAll, kNoList, kRefusesQueues, kFullQueues };
  for (Host host : {kTakesAll, kNoList, kRefusesQueues, kFullQueues}) {
    for (bool byAutomation : {false, true}) {
      SCOPED_TRACE(testing::Message() << "host " << host
                                      << (byAutomation ? " automation" : " pick"));
      CountingHandler handler;
      Chorus chorus;
      ASSERT_TRUE(chorus.ok());
      ASSERT_EQ(chorus.SetHandler(handler.get()), kResultOk);
      ASSERT_TRUE(chorus.Start());
      FakeParameterChanges in, out;
      if (host == kRefusesQueues) out.iface.lpVtbl = &noQueue;
      if (host == kFullQueues) {
        for (vst3abi::ParamID id = 0; id < 6; ++id) out.Add(id, {});  // no room for a point
      }
      if (byAutomation) {
        in.Add(kProgram, {{10, 4.0 / 8}});
      } else {
        ASSERT_EQ(chorus.Set(kProgram, 4.0 / 8), kResultOk);
      }
      ASSERT_EQ(chorus.Block(&in, host == kNoList ? nullptr : &out), kResultOk);
      EXPECT_EQ(announced(out).empty(), host != kTakesAll);
      EXPECT_EQ(handler.Calls(), std::vector<std::string>{});  // not from the audio thread
      EXPECT_EQ(chorus.Get(kProgram), 0.5);
      EXPECT_EQ(handler.Calls(), std::vector<std::string>{"restart 4"});
      (void)chorus.Get(kSpeed);
      ASSERT_EQ(chorus.Block(nullptr, nullptr), kResultOk);  // nothing switched
      (void)chorus.Get(kSpeed);
      EXPECT_EQ(handler.Calls(), std::vector<std::string>{"restart 4"});
      EXPECT_EQ(handler.refs, 1);
      chorus.Stop();
      ASSERT_EQ(chorus.SetHandler(nullptr), kResultOk);
    }
  }
}

// With processing off a controller pick is carried out at once; the host is then asked to read
// every value again, and reads the new program's.
TEST(ChorusProduct, AControllerPickWithProcessingOffAsksTheHostToReadTheValuesAgain) {
  CountingHandler handler;
  Chorus chorus;
  ASSERT_TRUE(chorus.ok());
  ASSERT_EQ(chorus.SetHandler(handler.get()), kResultOk);
  std::vector<double> reread;
  handler.onRestart = [&](int32_t) {
    for (vst3abi::ParamID id = 0; id < 6; ++id) reread.push_back(chorus.Get(id));
  };

  ASSERT_EQ(chorus.Set(kProgram, 4.0 / 8), kResultOk);
  EXPECT_EQ(handler.Calls(), std::vector<std::string>{"restart 4"});
  std::vector<double> want;
  for (vst3abi::ParamID id = 0; id < 5; ++id) want.push_back(chorus.Normalized(id, kPrograms[4][id]));
  want.push_back(0.5);
  EXPECT_EQ(reread, want);
  EXPECT_EQ(handler.refs, 1);  // the module's own reference; the restart's was given back

  // The program already shown, and a refused value: nothing to tell.
  ASSERT_EQ(chorus.Set(kProgram, 4.0 / 8), kResultOk);
  EXPECT_EQ(chorus.Set(kProgram, std::nan("")), kResultFalse);
  // While processing the pick goes into the next block's output changes, and the next call
  // after the block asks again.
  ASSERT_TRUE(chorus.Start());
  ASSERT_EQ(chorus.Set(kProgram, 6.0 / 8), kResultOk);
  EXPECT_EQ(handler.Calls(), std::vector<std::string>{"restart 4"});
  FakeParameterChanges out;
  ASSERT_EQ(chorus.Block(nullptr, &out), kResultOk);
  EXPECT_FALSE(announced(out).empty());
  reread.clear();
  EXPECT_EQ(chorus.Get(kProgram), 6.0 / 8);
  EXPECT_EQ(handler.Calls(), (std::vector<std::string>{"restart 4", "restart 4"}));
  EXPECT_EQ(reread.size(), 6u);
  chorus.Stop();
  ASSERT_EQ(chorus.SetHandler(nullptr), kResultOk);
}

TEST(ChorusProduct, StateHasTheChunkLayout) {
  Chorus chorus;
  ASSERT_TRUE(chorus.ok());
  ASSERT_EQ(chorus.Set(kDepth, 0.25), kResultOk);
  const std::vector<uint8_t> s = chorus.State();
  ASSERT_EQ(s.size(), kStateSize);
  EXPECT_EQ(std::memcmp(s.data(), "HARMEL", 6), 0);
  EXPECT_EQ(readLE<uint32_t>(s, 6), 2u);
  EXPECT_EQ(readLE<int32_t>(s, 10), 6);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(readLE<uint32_t>(s, 14 + 12 * i), i);
    EXPECT_EQ(readLE<double>(s, 18 + 12 * i), chorus.Get(i)) << i;
  }
  EXPECT_EQ(readLE<uint32_t>(s, 86), 1u);
  EXPECT_EQ(readLE<uint64_t>(s, 90), 372u);
  EXPECT_EQ(std::memcmp(s.data() + kChunkAt, "TC01", 4), 0);
  EXPECT_EQ(std::memcmp(s.data() + kChunkAt + 8, "PB01", 4), 0);
  for (int p = 0; p < 9; ++p) {
    for (vst3abi::ParamID c = 0; c < 5; ++c) {
      EXPECT_EQ(readLE<double>(s, kChunkAt + 12 + 8 * (5 * p + c)), chorus.Normalized(c, kPrograms[p][c]))
          << kProgramNames[p] << " control " << c;
    }
  }
}

// A project reload: a fresh instance takes the saved state, and from the next set-up on both
// instances sound the same bit for bit, automation and program changes included.
TEST(ChorusProduct, RestoredInstanceSoundsLikeTheOriginal) {
  for (int c = 0; c < 3; ++c) {
    Chorus original(c);
    ASSERT_TRUE(original.ok() && original.Start());
    original.Run(4);
    ASSERT_EQ(original.Set(kProgram, 7.0 / 8), kResultOk);
    original.Run(1);
    ASSERT_EQ(original.Set(kDepth, 0.3), kResultOk);
    original.Run(2);
    const std::vector<uint8_t> saved = original.State();
    ASSERT_EQ(saved.size(), kStateSize);
    original.Stop();
    ASSERT_TRUE(original.Start());  // the host sets it up again

    Chorus restored(c);
    ASSERT_TRUE(restored.ok());
    ASSERT_EQ(restored.Restore(saved), kResultOk);
    EXPECT_EQ(restored.State(), saved);
    ASSERT_TRUE(restored.Start());

    for (int round = 0; round < 2; ++round) {
      FakeParameterChanges a, b;
      for (FakeParameterChanges* ch : {&a, &b}) {
        ch->Add(kMix, {{100, 0.8}, {300, 0.2}});
        ch->Add(kProgram, {{400, round == 0 ? 2.0 / 8 : 7.0 / 8}});
      }
      EXPECT_TRUE(bitEqual(original.Run(3, 1536 * round, &a), restored.Run(3, 1536 * round, &b)))
          << kClasses[c].name << " round " << round;
    }
    EXPECT_EQ(restored.State(), original.State());
  }
}

TEST(ChorusProduct, BadChunksAreRefusedWithNothingChanged) {
  Chorus source;
  ASSERT_TRUE(source.ok());
  ASSERT_EQ(source.Set(kProgram, 3.0 / 8), kResultOk);
  const std::vector<uint8_t> good = source.State();
  ASSERT_EQ(good.size(), kStateSize);

  // The chunk cut or padded with zeros to length, its length field to match.
  auto withChunkLength = [&](size_t length) {
    std::vector<uint8_t> b = good;
    b.resize(kChunkAt + length, 0);
    writeLE<uint64_t>(b, 90, length);
    return b;
  };
  std::vector<uint8_t> signature = good;
  signature[kChunkAt + 3] = '2';
  std::vector<uint8_t> bankSignature = good;
  bankSignature[kChunkAt + 8] = 'X';
  std::vector<uint8_t> above = good;
  writeLE<double>(above, kChunkAt + 12 + 8 * 17, 1.5);
  std::vector<uint8_t> notANumber = good;
  writeLE<double>(notANumber, kChunkAt + 12, std::nan(""));
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"chunk signature", signature},
      {"bank signature", bankSignature},
      {"value above 1", above},
      {"NaN value", notANumber},
      {"chunk inside its header", withChunkLength(5)},
      {"bank one byte short", withChunkLength(371)},
      {"bank one byte long", withChunkLength(373)},
      {"stream shorter than its chunk", {good.begin(), good.end() - 10}},
  };
  for (const auto& c : cases) {
    Chorus target;
    ASSERT_TRUE(target.ok());
    ASSERT_EQ(target.Set(kMix, 0.9), kResultOk);
    const std::vector<uint8_t> before = target.State();
    EXPECT_EQ(target.Restore(c.bytes), kResultFalse) << c.name;
    EXPECT_EQ(target.State(), before) << c.name;
  }
}

TEST(ChorusProduct, RefusedSampleRatesLeaveTheInstanceWorking) {
  Chorus chorus;
  ASSERT_TRUE(chorus.ok());
  for (double rate : {0.0, -44100.0, 1e9, std::nan("")}) {
    EXPECT_EQ(chorus.Setup(rate), kResultFalse) << rate;
  }
  ASSERT_TRUE(chorus.Start(44100));
  const std::vector<float> out = chorus.Run(2);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](float v) { return v != 0; }));
}

// Program changes carried out on the audio thread while the UI thread saves the state: every
// state is whole, and the host hears of the switches only on the UI thread, even when the audio
// thread queries interfaces. Run it under
// ThreadSanitizer too.
TEST(ChorusProduct, ProgramChangesOnTheAudioThreadRaceWithStateSaves) {
  CountingHandler handler;
  Chorus chorus;
  ASSERT_TRUE(chorus.ok());
  const std::thread::id ui = std::this_thread::get_id();
  std::atomic<int> offThread{0};
  handler.onRestart = [&](int32_t) { offThread += std::this_thread::get_id() != ui ? 1 : 0; };
  ASSERT_EQ(chorus.SetHandler(handler.get()), kResultOk);
  ASSERT_TRUE(chorus.Start());
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    for (int i = 0; !stop.load(); ++i) {
      FakeParameterChanges changes;
      changes.Add(kProgram, {{64, (i % 9) / 8.0}});
      changes.Add(kMix, {{128, (i % 10) / 10.0}});
      chorus.Run(1, 0, &changes);
      // Interface queries may come on any thread; one that owes a restart must not send it.
      EXPECT_TRUE(query<vst3abi::IUnitInfo>(chorus.component.get(), vst3abi::IUnitInfo_iid));
      (void)query<vst3abi::IMidiMapping>(chorus.component.get(), vst3abi::IMidiMapping_iid);
      ++blocks;
    }
  });
  int bad = 0;
  for (int i = 0; i < 300 || blocks.load() < 20; ++i) {
    const std::vector<uint8_t> s = chorus.State();
    if (s.size() != kStateSize || std::memcmp(s.data() + kChunkAt + 8, "PB01", 4) != 0) ++bad;
  }
  stop = true;
  audio.join();
  EXPECT_EQ(bad, 0);
  (void)chorus.Get(kSpeed);  // tells what the last blocks left
  EXPECT_FALSE(handler.Calls().empty());
  EXPECT_EQ(offThread, 0);
  chorus.Stop();
  ASSERT_EQ(chorus.SetHandler(nullptr), kResultOk);
}

TEST(ChorusProduct, GenericEditionHasNoEditor) {
  Chorus chorus(2);
  ASSERT_TRUE(chorus.ok());
  EXPECT_EQ(chorus.controller->lpVtbl->createView(chorus.controller.get(), vst3abi::kEditor), nullptr);
}

}  // namespace
}  // namespace harmel::tests::host
