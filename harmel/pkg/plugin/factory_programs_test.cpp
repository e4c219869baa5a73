#include "harmel/pkg/plugin/factory_programs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/plugin/binding_testing.hpp"
#include "harmel/pkg/vst3/error.hpp"
#include "harmel/tests/host/fake_process_data.hpp"

namespace harmel::plugin {
namespace {

using framework::process::ParameterChange;
using testing::ProgramProcessor;

constexpr uint32_t kProgramID = 5;

// A provider whose list a test edits before it is read.
class ListProvider : public FactoryProgramProvider {
 public:
  ListProvider() {
    list.Name = "Programs";
    list.ParameterID = kProgramID;
    list.Names = {"A", "B", "C"};
  }
  void ApplyFactoryProgram(int32_t) override {}
  FactoryProgramList FactoryPrograms() override { return list; }
  FactoryProgramList list;
};

TEST(FactoryPrograms, RefusedLists) {
  struct Case {
    const char* what;
    void (*edit)(FactoryProgramList&);
    const char* message;
  };
  const Case cases[] = {
      {"negative id", [](FactoryProgramList& l) { l.ID = -1; },
       "invalid factory program list: invalid argument"},
      {"empty name", [](FactoryProgramList& l) { l.Name.clear(); },
       "invalid factory program list: invalid argument"},
      {"no programs", [](FactoryProgramList& l) { l.Names.clear(); },
       "invalid factory program list: invalid argument"},
      {"default = count", [](FactoryProgramList& l) { l.DefaultIndex = 3; },
       "invalid factory program list: invalid argument"},
      {"negative default", [](FactoryProgramList& l) { l.DefaultIndex = -1; },
       "invalid factory program list: invalid argument"},
      {"empty second name", [](FactoryProgramList& l) { l.Names[1].clear(); },
       "empty name for factory program 1: invalid argument"},
      {"id taken", [](FactoryProgramList& l) { l.ParameterID = 0; },
       "register factory program parameter: parameter ID already registered: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto registry = framework::param::NewRegistry();
    ASSERT_FALSE(registry->Add(framework::param::New(0, "Taken").Build()));
    ListProvider provider;
    c.edit(provider.list);
    auto programs = newFactoryPrograms(provider, registry);
    ASSERT_FALSE(programs.ok());
    EXPECT_EQ(programs.error().Message(), c.message);
    EXPECT_TRUE(support::Is(programs.error(), vst3::NewError(vst3::ErrInvalidArgument)) ||
                std::string(c.what) == "id taken");
    EXPECT_EQ(registry->Count(), 1);  // nothing added
  }
  ListProvider provider;
  EXPECT_FALSE(newFactoryPrograms(provider, nullptr).ok());
}

TEST(FactoryPrograms, TheProgramParameter) {
  auto registry = framework::param::NewRegistry();
  ListProvider provider;
  provider.list.DefaultIndex = 2;
  auto programs = newFactoryPrograms(provider, registry);
  ASSERT_TRUE(programs.ok()) << programs.error().Message();
  framework::param::Parameter* p = registry->Get(kProgramID);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, (*programs)->parameter.get());
  EXPECT_EQ(p->Name, "Program");
  EXPECT_EQ(p->StepCount, 2);
  EXPECT_EQ(p->Flags & (framework::param::IsList | framework::param::IsProgramChange),
            framework::param::IsList | framework::param::IsProgramChange);
  EXPECT_EQ(p->GetPlain(), 2);
  EXPECT_EQ(p->DefaultValue, 1.0);
  EXPECT_EQ(p->FormatValue(0.5), "B");
  // The list keeps its own copy of the names.
  provider.list.Names[0] = "changed";
  EXPECT_EQ((*programs)->list.Names[0], "A");
}

TEST(FactoryPrograms, IndexOfANormalizedValue) {
  auto processor = std::make_shared<ProgramProcessor>();
  testing::Registered r(processor);
  const factoryPrograms& programs = *r.impl->programs;
  EXPECT_EQ(programs.index(0.5), 4);
  EXPECT_EQ(programs.index(0.94), 8);
  EXPECT_EQ(programs.index(0.0), 0);
  EXPECT_EQ(programs.index(1.5), 8);
  EXPECT_EQ(programs.index(-1.0), 0);
  EXPECT_EQ(programs.index(std::nan("")), std::nullopt);
  EXPECT_EQ(programs.index(std::numeric_limits<double>::infinity()), std::nullopt);
}

class Selection : public ::testing::Test {
 protected:
  double norm(int index) const { return index / 8.0; }
  int shown() const { return static_cast<int>(programs().parameter->GetPlain()); }
  factoryPrograms& programs() const { return *r.impl->programs; }

  std::shared_ptr<ProgramProcessor> processor = std::make_shared<ProgramProcessor>();
  testing::Registered r{processor};
};

TEST_F(Selection, WhileProcessingIsOffAppliesAtOnceBeforeTheParameterMoves) {
  ASSERT_FALSE(programs().selectFromController(norm(3)));
  ASSERT_EQ(processor->applied.size(), 1u);
  EXPECT_EQ(processor->applied[0], std::make_pair(3, 0));  // applied while 0 was still shown
  EXPECT_EQ(shown(), 3);
  // The program already shown: nothing.
  ASSERT_FALSE(programs().selectFromController(norm(3)));
  EXPECT_EQ(processor->applied.size(), 1u);
  // NaN: refused, nothing changes.
  EXPECT_TRUE(support::Is(programs().selectFromController(std::nan("")),
                          vst3::NewError(vst3::ErrInvalidArgument)));
  EXPECT_EQ(shown(), 3);
}

TEST_F(Selection, WhileProcessingIsOnTheLastSelectionWaitsForTheNextBlock) {
  ASSERT_FALSE(r.impl->SetProcessing(true));
  EXPECT_EQ(programs().selection.load(), kSelectionProcessing);
  ASSERT_FALSE(programs().selectFromController(norm(2)));
  ASSERT_FALSE(programs().selectFromController(norm(6)));
  EXPECT_TRUE(processor->applied.empty());
  EXPECT_EQ(programs().selection.load(), kSelectionProcessing | 7);

  EXPECT_TRUE(programs().applyPending({}, nullptr));  // switched, though nothing took the news
  ASSERT_EQ(processor->applied.size(), 1u);
  EXPECT_EQ(processor->applied[0].first, 6);
  EXPECT_EQ(shown(), 6);
  EXPECT_EQ(programs().selection.load(), kSelectionProcessing);
  EXPECT_FALSE(programs().applyPending({}, nullptr));  // nothing pending any more
  EXPECT_EQ(processor->applied.size(), 1u);

  // A pick of the program already shown is carried out as nothing.
  ASSERT_FALSE(programs().selectFromController(norm(6)));
  EXPECT_FALSE(programs().applyPending({}, nullptr));
  EXPECT_EQ(programs().selection.load(), kSelectionProcessing);
  EXPECT_EQ(processor->applied.size(), 1u);
}

TEST_F(Selection, PendingAgainstTheBlocksProgramChanges) {
  const std::vector<ParameterChange> other = {{0, 0.5, 0}};
  const std::vector<ParameterChange> unreadable = {{kProgramID, std::nan(""), 10}};
  const std::vector<ParameterChange> same = {{kProgramID, 0.3, 0}, {kProgramID, norm(4), 64}};
  const std::vector<ParameterChange> different = {{kProgramID, norm(1), 32}};
  ASSERT_FALSE(r.impl->SetProcessing(true));

  // Any Program value of the block is newer than the pending selection: the pending one is
  // dropped, whether the host names that program or another (the road applies the host's).
  for (const std::vector<ParameterChange>* block : {&same, &different}) {
    ASSERT_FALSE(programs().selectFromController(norm(4)));
    EXPECT_FALSE(programs().applyPending(*block, nullptr));
    EXPECT_TRUE(processor->applied.empty());
    EXPECT_EQ(programs().selection.load(), kSelectionProcessing);
  }

  // Changes of other parameters and Program values that give no index do not count: the
  // pending selection is carried out.
  const std::pair<const std::vector<ParameterChange>*, int> carriedOut[] = {{&other, 5},
                                                                           {&unreadable, 7}};
  for (const auto& [block, program] : carriedOut) {
    ASSERT_FALSE(programs().selectFromController(norm(program)));
    EXPECT_TRUE(programs().applyPending(*block, nullptr));
    ASSERT_FALSE(processor->applied.empty());
    EXPECT_EQ(processor->applied.back().first, program);
    EXPECT_EQ(programs().selection.load(), kSelectionProcessing);
  }
  EXPECT_EQ(processor->applied.size(), 2u);
}

TEST_F(Selection, ProcessingSwitchesAndStateLoadsKeepTheirBits) {
  ASSERT_FALSE(r.impl->SetProcessing(true));
  ASSERT_FALSE(programs().selectFromController(norm(2)));
  ASSERT_FALSE(r.impl->SetProcessing(false));
  EXPECT_EQ(programs().selection.load(), 3u);  // still pending, processing bit gone
  EXPECT_FALSE(r.impl->processing.load());
  ASSERT_FALSE(r.impl->SetProcessing(true));
  EXPECT_EQ(programs().selection.load(), kSelectionProcessing | 3);

  // A refused SetProcessing changes neither the road nor the word.
  processor->setProcessingResults.push_back(support::New("no"));
  EXPECT_TRUE(r.impl->SetProcessing(false));
  EXPECT_TRUE(r.impl->processing.load());
  EXPECT_EQ(programs().selection.load(), kSelectionProcessing | 3);

  // A successful state load drops the pending pick and keeps the processing bit; a failed one
  // keeps both.
  support::Result<std::vector<uint8_t>> state = r.impl->GetState();
  ASSERT_TRUE(state.ok());
  EXPECT_TRUE(r.impl->SetState(std::span<const uint8_t>(state->data(), 5)));
  EXPECT_EQ(programs().selection.load(), kSelectionProcessing | 3);
  ASSERT_FALSE(r.impl->SetState(*state));
  EXPECT_EQ(programs().selection.load(), kSelectionProcessing);

  // A controller selection while processing is off drops an index left pending.
  ASSERT_FALSE(programs().selectFromController(norm(7)));
  ASSERT_FALSE(r.impl->SetProcessing(false));
  ASSERT_FALSE(programs().selectFromController(norm(1)));
  EXPECT_EQ(programs().selection.load(), 0u);
  ASSERT_EQ(processor->applied.size(), 1u);
  EXPECT_EQ(processor->applied[0].first, 1);
}

// Runs during once, inside the next program switch, as another thread would meanwhile.
class InterleavingProcessor : public ProgramProcessor {
 public:
  void ApplyFactoryProgram(int32_t index) override {
    ProgramProcessor::ApplyFactoryProgram(index);
    if (std::function<void()> f = std::exchange(during, nullptr)) f();
  }
  std::function<void()> during;
};

// setProcessing(true) and the first block (on the audio thread) while a controller pick made
// with processing off is still being carried out: the block leaves the programs alone, and its
// Program value is carried out by the next block. Two switches at once would write the bank row
// of the program being left twice, half each.
TEST(ProgramSwitches, AFirstBlockDuringAControllerPickLeavesTheProgramsToTheNextBlock) {
  auto processor = std::make_shared<InterleavingProcessor>();
  testing::Registered r{processor};
  const vst3::ProcessSetup setup{0, 0, 512, 48000};
  ASSERT_TRUE(r.impl->SetupProcessing(&setup).ok());
  tests::host::FakeBlock first(512);
  tests::host::FakeParameterChanges host;
  host.Add(kProgramID, {{0, 2.0 / 8}});
  first.data.inputParameterChanges = host.get();
  processor->during = [&] {
    EXPECT_FALSE(r.impl->SetProcessing(true));
    EXPECT_FALSE(r.impl->Process(&first.data));
  };
  ASSERT_FALSE(r.impl->SetParamNormalized(kProgramID, 3.0 / 8));
  using Applied = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(processor->applied, (Applied{{3, 0}}));
  EXPECT_EQ(r.impl->programs->selection.load(), kSelectionProcessing | 3);

  tests::host::FakeBlock next(512);
  ASSERT_FALSE(r.impl->Process(&next.data));
  EXPECT_EQ(processor->applied, (Applied{{3, 0}, {2, 3}}));
  EXPECT_EQ(r.impl->programs->parameter->GetPlain(), 2);
}

}  // namespace
}  // namespace harmel::plugin
