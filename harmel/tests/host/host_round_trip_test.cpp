// The chorus through the real module, driven by a host that keeps its own copy of the parameter
// values and re-reads it only when told: every program switch must leave that copy equal to the
// module's values, and what the host does when it re-reads must change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "harmel/include/vst3/vst3.hpp"
#include "harmel/tests/host/counting_handler.hpp"
#include "harmel/tests/host/fake_process_data.hpp"
#include "harmel/tests/host/fake_stream.hpp"
#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/road_instance.hpp"

namespace harmel::tests::host {
namespace {

constexpr const char* kClassNames[] = {"Tarvin Chorus", "Tarvin Chorus (Orlen)",
                                       "Tarvin Chorus (Generic)"};
constexpr vst3abi::ParamID kMix = 3;
constexpr vst3abi::ParamID kProgram = 5;
constexpr size_t kParameters = 6;  // five controls, then Program
constexpr size_t kControls = 5;
constexpr int kPrograms = 9;
constexpr size_t kBankAt = 98 + 12;  // the bank's cells in the component state

using Queues = std::vector<std::pair<vst3abi::ParamID, std::vector<FakePoint>>>;
using Values = std::array<double, kParameters>;

double programValue(int program) { return program / 8.0; }

// The bank's rows in a component state, program-major.
std::vector<double> bankRows(const std::vector<uint8_t>& state) {
  std::vector<double> rows(kPrograms * kControls);
  if (state.size() < kBankAt + 8 * rows.size()) return {};
  for (size_t i = 0; i < rows.size(); ++i) {
    std::array<uint8_t, 8> raw{};
    std::memcpy(raw.data(), state.data() + kBankAt + 8 * i, 8);
    rows[i] = std::bit_cast<double>(raw);
  }
  return rows;
}

// A host that keeps its own copy of the six values and updates it only from what it does itself
// (its picks and automation), from performEdit, and from getParamNormalized when the module asks
// for restartComponent(kParamValuesChanged). It handles that request on its UI thread once the
// module's call has returned. It hands each block's output changes (the last point of each queue)
// to the controller's setParamNormalized only, at its next UI tick, never into its copy. A pick
// is setParamNormalized(Program, v) on the UI thread and the same value at offset 0 of the next
// block.
//
// The variant that sends back also puts every value it re-read that differs from its copy into
// the next block's input changes, at offset 0, as a host does that keeps its own controls in
// step with the processor, and mirrors its newest values of those to the controller at the
// tick after.
class ReReadingHost {
 public:
  ReReadingHost(RoadInstance& module, bool sendsBack) : module_(module), sendsBack_(sendsBack) {
    handler.onRestart = [this](int32_t flags) {
      if (flags & vst3abi::kParamValuesChanged) reReadAsked_ = true;
    };
    handler.onPerformEdit = [this](vst3abi::ParamID id, double v) {
      if (id < kParameters) copy[id] = v;
    };
    EXPECT_EQ(setHandler(handler.get()), vst3abi::kResultOk);
    for (vst3abi::ParamID id = 0; id < kParameters; ++id) {
      copy[id] = ui([&] { return module_.GetParamNormalized(id); });
    }
  }
  ~ReReadingHost() { setHandler(nullptr); }

  // [UI] The user picks a program in the host.
  void Pick(int program) {
    const double v = programValue(program);
    copy[kProgram] = v;
    next_.push_back({kProgram, {{0, v}}});
    set(kProgram, v);
  }

  // [audio] One block of 512 samples with the host's automation; what the host queued for it goes
  // first. Nothing may call the host from here.
  void Block(const Queues& automation = {}) {
    FakeParameterChanges in;
    // One queue per parameter, its points in offset order, as hosts send them.
    auto add = [&](vst3abi::ParamID id, const std::vector<FakePoint>& points) {
      for (FakeParamValueQueue& q : in.queues) {
        if (q.id != id) continue;
        q.points.insert(q.points.end(), points.begin(), points.end());
        std::stable_sort(q.points.begin(), q.points.end(),
                         [](const FakePoint& a, const FakePoint& b) { return a.offset < b.offset; });
        return;
      }
      in.Add(id, points);
    };
    for (const auto& [id, points] : next_) add(id, points);
    for (const auto& [id, points] : sentBack_) add(id, points);
    for (const auto& [id, points] : automation) {
      add(id, points);
      copy[id] = points.back().value;
    }
    next_.clear();
    // What a host mirrors is its newest value of the block: the queue's last point.
    mirrors_.clear();
    for (const auto& [id, points] : sentBack_) {
      for (const FakeParamValueQueue& q : in.queues) {
        if (q.id == id) mirrors_.push_back({id, {q.points.back()}});
      }
    }
    sentBack_.clear();
    auto& out = outputs_.emplace_back(std::make_unique<FakeParameterChanges>());
    FakeBlock block(512);
    block.data.inputParameterChanges = in.get();
    block.data.outputParameterChanges = out->get();
    const size_t before = handler.Calls().size();
    EXPECT_EQ(module_.Process(block.data), vst3abi::kResultOk);
    EXPECT_EQ(handler.Calls().size(), before) << "a call into the host from process";
  }

  // [UI] Hands the output changes of the blocks since the last tick to the controller, then
  // mirrors what it sent back.
  void Tick() {
    for (const auto& out : outputs_) {
      for (const FakeParamValueQueue& q : out->queues) {
        if (!q.points.empty()) set(q.id, q.points.back().value);
      }
    }
    outputs_.clear();
    for (const auto& [id, points] : mirrors_) set(id, points.back().value);
    mirrors_.clear();
  }

  void SetProcessing(bool on) { EXPECT_EQ(module_.SetProcessing(on), vst3abi::kResultOk); }

  // The restarts the module asked for, and whether it called anything else of the host's.
  int Restarts() {
    int n = 0;
    for (const std::string& call : handler.Calls()) n += call == "restart 4" ? 1 : 0;
    return n;
  }
  std::vector<std::string> OtherCalls() {
    std::vector<std::string> other;
    for (const std::string& call : handler.Calls()) {
      if (call != "restart 4") other.push_back(call);
    }
    return other;
  }

  CountingHandler handler;
  Values copy{};

 private:
  int32_t setHandler(vst3abi::IComponentHandler* h) {
    return module_.controller->lpVtbl->setComponentHandler(module_.controller.get(), h);
  }

  void set(vst3abi::ParamID id, double v) {
    EXPECT_EQ(ui([&] { return module_.SetParamNormalized(id, v); }), vst3abi::kResultOk);
  }

  // One call into the module on the UI thread, then what the module asked for meanwhile.
  template <class F>
  std::invoke_result_t<F&> ui(F&& call) {
    auto answer = call();
    if (reReadAsked_) reRead();
    return answer;
  }
  void reRead() {
    reReadAsked_ = false;
    for (vst3abi::ParamID id = 0; id < kParameters; ++id) {
      const double v = module_.GetParamNormalized(id);
      if (sendsBack_ && v != copy[id]) sentBack_.push_back({id, {{0, v}}});
      copy[id] = v;
    }
  }

  RoadInstance& module_;
  const bool sendsBack_;
  bool reReadAsked_ = false;
  Queues next_;      // the host's picks for the next block
  Queues sentBack_;  // values re-read, for the next block
  Queues mirrors_;   // values sent back, for the next tick
  std::vector<std::unique_ptr<FakeParameterChanges>> outputs_;  // not yet handed over
};

struct Step {
  enum Kind { kPick, kBlock, kTick, kOff, kOn } kind;
  int program = 0;  // kPick
  Queues automation{};  // kBlock
};
Step pick(int program) { return {Step::kPick, program}; }
Step block(Queues automation = {}) { return {Step::kBlock, 0, std::move(automation)}; }
constexpr Step kTick{Step::kTick};

struct Row {
  const char* name;
  std::vector<Step> steps;
  int restarts;   // restartComponent(kParamValuesChanged) calls the row causes
  int program;    // the program at the end
  std::vector<std::pair<vst3abi::ParamID, double>> hostSet;  // controls the host set last
};

// Each row ends with a UI tick, a block and a tick, so that what a host sends back has arrived.
// Then the host's copy must be the module's values; the values must be the program's but for what
// the host set; and leaving the program must store exactly those in its bank row, every other row
// keeping what the programs brought.
TEST(HostRoundTrip, AHostThatReReadsOnlyWhenToldSeesEverySwitch) {
  constexpr double kHostMix = 0.8125;  // exact in single precision, as the chorus keeps it
  const Row rows[] = {
      {"a host pick while processing", {pick(3), block(), kTick}, 1, 3, {}},
      {"Program automation in a block", {block({{kProgram, {{200, programValue(3)}}}}), kTick}, 1,
       3, {}},
      {"a controller pick with processing off",
       {{Step::kOff}, pick(4), {Step::kOn}, block(), kTick}, 1, 4, {}},
      {"a pick, then Mix automation before the UI hears of the switch",
       {pick(4), block(), block({{kMix, {{0, kHostMix}}}}), kTick}, 1, 4, {{kMix, kHostMix}}},
      {"a pick, then Mix automation after the restart",
       {pick(4), block(), kTick, block({{kMix, {{100, kHostMix}}}}), kTick}, 1, 4,
       {{kMix, kHostMix}}},
      {"two switches before the next UI call",
       {pick(3), block(), block({{kProgram, {{100, programValue(7)}}}}), kTick}, 1, 7, {}},
      {"a pick of the program already current", {pick(0), block(), kTick}, 0, 0, {}},
  };
  auto loaded = LoadModule(HARMEL_CHORUS_MODULE);
  ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
  for (const char* className : kClassNames) {
    for (bool sendsBack : {false, true}) {
      for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << className << (sendsBack ? ", sending back: " : ": ")
                                        << row.name);
        std::string error;
        std::unique_ptr<RoadInstance> module =
            RoadInstance::Create(**loaded, className, {}, &error);
        ASSERT_TRUE(module) << error;
        FakeStream fresh;
        ASSERT_EQ(module->component->lpVtbl->getState(module->component.get(), fresh.get()),
                  vst3abi::kResultOk);
        const std::vector<double> factory = bankRows(fresh.data);
        ASSERT_EQ(factory.size(), kPrograms * kControls);

        ReReadingHost host(*module, sendsBack);
        for (const Step& s : row.steps) {
          switch (s.kind) {
            case Step::kPick: host.Pick(s.program); break;
            case Step::kBlock: host.Block(s.automation); break;
            case Step::kTick: host.Tick(); break;
            case Step::kOff: host.SetProcessing(false); break;
            case Step::kOn: host.SetProcessing(true); break;
          }
        }
        host.Tick();
        host.Block();
        host.Tick();

        EXPECT_EQ(host.Restarts(), row.restarts);
        EXPECT_EQ(host.OtherCalls(), std::vector<std::string>{});  // no performEdit, above all
        // A value the host sends back reaches the chorus as any host value does, through its
        // single-precision rounding of incoming values; the host keeps the value it sent.
        const double near = sendsBack ? 1e-7 : 0;
        Values want{};
        for (size_t c = 0; c < kControls; ++c) want[c] = factory[row.program * kControls + c];
        for (const auto& [id, v] : row.hostSet) want[id] = v;
        want[kProgram] = programValue(row.program);
        for (vst3abi::ParamID id = 0; id < kParameters; ++id) {
          EXPECT_NEAR(module->GetParamNormalized(id), want[id], near) << "parameter " << id;
          EXPECT_NEAR(host.copy[id], want[id], near) << "the host's copy of parameter " << id;
        }

        const int next = (row.program + 1) % kPrograms;
        host.Block({{kProgram, {{0, programValue(next)}}}});
        FakeStream left;
        ASSERT_EQ(module->component->lpVtbl->getState(module->component.get(), left.get()),
                  vst3abi::kResultOk);
        const std::vector<double> bank = bankRows(left.data);
        ASSERT_EQ(bank.size(), factory.size());
        for (size_t i = 0; i < bank.size(); ++i) {
          const size_t p = i / kControls;
          const double expected =
              p == static_cast<size_t>(row.program) ? want[i % kControls] : factory[i];
          EXPECT_NEAR(bank[i], expected, near) << "program " << p << " control " << i % kControls;
        }
      }
    }
  }
}

}  // namespace
}  // namespace harmel::tests::host
