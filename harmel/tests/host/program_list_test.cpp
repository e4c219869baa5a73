// The factory programs of an instance of a built module: the IUnitInfo answers and the
// selection of programs through the Program parameter.

#include <gtest/gtest.h>

#include <cstring>

#include "harmel/tests/host/binding_instance.hpp"

namespace harmel::tests::host {
namespace {

using vst3abi::tresult;

// Each test runs on a new fixture and so on its own BindingInstance, which keeps a selection or a
// processing state set in one test from reaching the next. The tests call through the raw function
// tables, as a host does, and therefore pass the object itself as the first argument.
class ProgramList : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so u() is never dereferenced when the
  // instance has no IUnitInfo.
  void SetUp() override { ASSERT_TRUE(in.unit); }
  vst3abi::IUnitInfo* u() { return in.unit.get(); }
  // Normalized value of a program index. Three programs span two steps, so 0, 1 and 2 become 0.0,
  // 0.5 and 1.0; the divisor is a double so that index 1 does not truncate to 0.
  double programValue(int index) { return index / 2.0; }

  BindingInstance in;
};

TEST_F(ProgramList, TheRootUnitCarriesTheList) {
  EXPECT_EQ(u()->lpVtbl->getUnitCount(u()), 1);
  vst3abi::UnitInfo unit;
  // Filled with a nonzero pattern so that a field the call leaves unwritten cannot pass as the
  // expected 0.
  std::memset(&unit, 0xAA, sizeof unit);
  ASSERT_EQ(u()->lpVtbl->getUnitInfo(u(), 0, &unit), vst3abi::kResultOk);
  EXPECT_EQ(unit.id, 0);
  EXPECT_EQ(unit.parentUnitId, -1);
  EXPECT_EQ(Narrow(unit.name), binding::kProgramListName);
  EXPECT_EQ(unit.programListId, binding::kProgramListID);
  // Index 1 is one past the single unit.
  EXPECT_EQ(u()->lpVtbl->getUnitInfo(u(), 1, &unit), vst3abi::kInvalidArgument);
  EXPECT_EQ(u()->lpVtbl->getUnitInfo(u(), 0, nullptr), vst3abi::kInvalidArgument);

  EXPECT_EQ(u()->lpVtbl->getProgramListCount(u()), 1);
  vst3abi::ProgramListInfo list;
  std::memset(&list, 0xAA, sizeof list);
  ASSERT_EQ(u()->lpVtbl->getProgramListInfo(u(), 0, &list), vst3abi::kResultOk);
  EXPECT_EQ(list.id, binding::kProgramListID);
  EXPECT_EQ(Narrow(list.name), binding::kProgramListName);
  // The last element lies far behind the name's terminator, so it reads 0 only if the call
  // overwrote the 0xAA fill there too.
  EXPECT_EQ(list.name[127], 0);  // the rest of the structure is zeroed
  EXPECT_EQ(list.programCount, 3);
  EXPECT_EQ(u()->lpVtbl->getProgramListInfo(u(), 1, &list), vst3abi::kInvalidArgument);
  EXPECT_EQ(u()->lpVtbl->getProgramListInfo(u(), 0, nullptr), vst3abi::kInvalidArgument);
}

TEST_F(ProgramList, ProgramNames) {
  for (int32_t i = 0; i < 3; ++i) {
    char16_t name[128] = {};
    ASSERT_EQ(u()->lpVtbl->getProgramName(u(), binding::kProgramListID, i, name),
              vst3abi::kResultOk);
    EXPECT_EQ(Narrow(name), binding::kProgramNames[i]);
  }
  struct Case {
    int32_t list, index;
  };
  // One index past the end, one below zero, and a valid index in an unknown list. All three give
  // kResultFalse, unlike the null buffer below, which gives kInvalidArgument.
  for (Case c : {Case{binding::kProgramListID, 3}, Case{binding::kProgramListID, -1}, Case{0, 0}}) {
    char16_t name[128];
    // A marker that must survive, since a refused request may not touch the caller's buffer.
    name[0] = u'?';
    EXPECT_EQ(u()->lpVtbl->getProgramName(u(), c.list, c.index, name), vst3abi::kResultFalse);
    EXPECT_EQ(name[0], u'?');
  }
  EXPECT_EQ(u()->lpVtbl->getProgramName(u(), binding::kProgramListID, 0, nullptr),
            vst3abi::kInvalidArgument);
}

TEST_F(ProgramList, FixedAnswers) {
  char16_t s[128];
  vst3abi::UnitID unitId = 9;
  EXPECT_EQ(u()->lpVtbl->getProgramInfo(u(), binding::kProgramListID, 0, "name", s),
            vst3abi::kResultFalse);
  EXPECT_EQ(u()->lpVtbl->hasProgramPitchNames(u(), binding::kProgramListID, 0),
            vst3abi::kResultFalse);
  EXPECT_EQ(u()->lpVtbl->getProgramPitchName(u(), binding::kProgramListID, 0, 60, s),
            vst3abi::kResultFalse);
  EXPECT_EQ(u()->lpVtbl->getSelectedUnit(u()), 0);
  EXPECT_EQ(u()->lpVtbl->selectUnit(u(), 0), vst3abi::kResultOk);
  EXPECT_EQ(u()->lpVtbl->selectUnit(u(), 1), vst3abi::kInvalidArgument);
  EXPECT_EQ(u()->lpVtbl->getUnitByBus(u(), 0, 0, 0, 0, &unitId), vst3abi::kResultFalse);
  FakeStream data;
  EXPECT_EQ(u()->lpVtbl->setUnitProgramData(u(), binding::kProgramListID, 0, data.get()),
            vst3abi::kNotImplemented);
  // Counting and queries go to the component object.
  EXPECT_EQ(RefCount(u()), 5u);
  // The count is read before this query because a successful query adds a reference of its own.
  auto component = Query<vst3abi::IComponent>(u(), vst3abi::IComponent_iid);
  EXPECT_EQ(component.get(), in.component.get());
}

TEST_F(ProgramList, SelectingWhileProcessingIsOffAppliesAtOnce) {
  // The default program is shown without having been applied.
  EXPECT_EQ(in.Get(binding::kProgram), programValue(binding::kDefaultProgram));
  EXPECT_EQ(in.Plain(binding::kGain), 0.0);

  // Index 2 is normalized 1.0. With processing off, both the program and the gain it carries can
  // be read back as soon as Set returns.
  ASSERT_EQ(in.Set(binding::kProgram, programValue(2)), vst3abi::kResultOk);
  EXPECT_EQ(in.Get(binding::kProgram), 1.0);
  EXPECT_EQ(in.Plain(binding::kGain), binding::kProgramGains[2]);
  // While the product applied it, the parameter still showed the program it left.
  EXPECT_EQ(in.Plain(binding::kLeft), binding::kDefaultProgram);

  // The program already shown: nothing is applied.
  ASSERT_EQ(in.Set(binding::kGain, 0.0), vst3abi::kResultOk);
  // The gain was moved to 0 first, so applying program 2 a second time would show as its gain
  // coming back.
  ASSERT_EQ(in.Set(binding::kProgram, programValue(2)), vst3abi::kResultOk);
  EXPECT_EQ(in.Get(binding::kGain), 0.0);
}

TEST_F(ProgramList, SelectingWhileProcessingIsOnWaitsForTheAudioThread) {
  ASSERT_EQ(in.SetProcessing(true), vst3abi::kResultOk);
  // kResultOk only says that the selection was accepted. No process call follows in this test, so
  // the program, the gain and kLeft all keep their earlier values.
  ASSERT_EQ(in.Set(binding::kProgram, programValue(0)), vst3abi::kResultOk);
  EXPECT_EQ(in.Get(binding::kProgram), programValue(binding::kDefaultProgram));
  EXPECT_EQ(in.Plain(binding::kGain), 0.0);
  EXPECT_EQ(in.Plain(binding::kLeft), 0.0);

  // Off again: a controller selection applies at once and drops what was pending.
  ASSERT_EQ(in.SetProcessing(false), vst3abi::kResultOk);
  // Program 2 has to be entered straight from the default program; had the pending program 0 been
  // applied in between, kLeft would read 0.
  ASSERT_EQ(in.Set(binding::kProgram, programValue(2)), vst3abi::kResultOk);
  EXPECT_EQ(in.Plain(binding::kGain), binding::kProgramGains[2]);
  EXPECT_EQ(in.Plain(binding::kLeft), binding::kDefaultProgram);
}

}  // namespace
}  // namespace harmel::tests::host
