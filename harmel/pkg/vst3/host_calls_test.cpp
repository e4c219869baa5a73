// The calls into the host's per-block objects: a missing object, table or slot is never called
// through, and values come back only when the host says it gave them.

#include "harmel/pkg/vst3/host_calls.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "harmel/tests/host/fake_process_data.hpp"

namespace harmel::vst3 {
namespace {

using tests::host::FakeEventList;
using tests::host::FakeParamValueQueue;
using tests::host::FakeParameterChanges;

// Runs each reading helper and addOutputChange against complete fakes, so that a neutral answer
// here would mean a call was lost.
TEST(HostCalls, ForwardToAWellFormedHost) {
  FakeParameterChanges changes;
  changes.Add(7, {{3, 0.25}, {9, 0.75}});
  EXPECT_EQ(getParameterChangeCount(changes.get()), 1);
  vst3abi::IParamValueQueue* q = getParameterData(changes.get(), 0);
  // The helper must hand back the host's own queue, not a copy.
  ASSERT_EQ(q, &changes.queues[0].iface);
  EXPECT_EQ(getParameterId(q), 7u);
  EXPECT_EQ(getPointCount(q), 2);
  // Neither point holds -1, so the checks below prove that both out-values were written.
  int32_t offset = -1;
  double value = -1;
  EXPECT_EQ(getPoint(q, 1, &offset, &value), vst3abi::kResultOk);
  EXPECT_EQ(offset, 9);
  EXPECT_EQ(value, 0.75);

  // Output changes: the host's queue of an ID is found or made, the point appended to it.
  FakeParameterChanges out;
  // The IDs come as 4, 2, 4: the first call makes queue 0, the second makes queue 1, and the third
  // finds queue 0 again. That leaves two queues, the first with two points.
  EXPECT_TRUE(addOutputChange(out.get(), 4, 0, 0.5));
  EXPECT_TRUE(addOutputChange(out.get(), 2, 10, 0.25));
  EXPECT_TRUE(addOutputChange(out.get(), 4, 20, 1.0));
  ASSERT_EQ(out.queues.size(), 2u);
  EXPECT_EQ(out.queues[0].id, 4u);
  ASSERT_EQ(out.queues[0].points.size(), 2u);
  EXPECT_EQ(out.queues[0].points[1].offset, 20);
  EXPECT_EQ(out.queues[0].points[1].value, 1.0);
  EXPECT_EQ(out.queues[1].points[0].value, 0.25);

  FakeEventList list;
  list.events.push_back(FakeEventList::NoteOn(5, 1, 60, 0.5f));
  EXPECT_EQ(getEventCount(list.get()), 1);
  vst3abi::Event e{};
  EXPECT_EQ(getEvent(list.get(), 0, &e), vst3abi::kResultOk);
  EXPECT_EQ(getEventType(e), vst3abi::kNoteOnEvent);
  EXPECT_EQ(getNoteOnEvent(e)->pitch, 60);
  // Only the address is compared, because e holds a note-on: the record must begin 24 bytes into
  // the event.
  EXPECT_EQ(reinterpret_cast<const char*>(getNoteOffEvent(e)) - reinterpret_cast<const char*>(&e),
            24);
}

TEST(HostCalls, AFailedPointLeavesTheValueAlone) {
  FakeParameterChanges changes;
  FakeParamValueQueue& q = changes.Add(1, {{3, 0.25}});
  // Makes the fake refuse the point at index 0. The offset is not checked afterwards, since
  // getPoint passes that pointer straight to the host and shields only the value with a local.
  q.failAt = 0;
  int32_t offset = 0;
  double value = 0.5;
  EXPECT_EQ(getPoint(&q.iface, 0, &offset, &value), vst3abi::kResultFalse);
  EXPECT_EQ(value, 0.5);
  // A NULL out-pointer is turned away before the host is asked.
  EXPECT_EQ(getPoint(&q.iface, 0, nullptr, &value), vst3abi::kResultFalse);
  EXPECT_EQ(getPoint(&q.iface, 0, &offset, nullptr), vst3abi::kResultFalse);
}

// Each slot missing in turn, the table missing and the object missing: the neutral answer and
// no call.
TEST(HostCalls, MissingObjectsTablesAndSlotsAnswerNeutrally) {
  FakeParameterChanges changes;
  changes.Add(7, {{3, 0.25}});
  FakeEventList list;
  list.events.push_back(FakeEventList::NoteOn(0, 0, 60, 1));

  enum Missing { kObject, kTable, kSlot };
  for (Missing missing : {kObject, kTable, kSlot}) {
    SCOPED_TRACE(missing);
    // The tables are copied for each pass, so clearing slots neither alters the fakes' shared
    // tables nor carries over to the next pass.
    vst3abi::IParameterChangesVtbl cvt = FakeParameterChanges::kVtbl;
    vst3abi::IParamValueQueueVtbl qvt = FakeParamValueQueue::kVtbl;
    vst3abi::IEventListVtbl evt = FakeEventList::kVtbl;
    if (missing == kSlot) {
      cvt.getParameterCount = nullptr;
      cvt.getParameterData = nullptr;
      qvt.getParameterId = nullptr;
      qvt.getPointCount = nullptr;
      qvt.getPoint = nullptr;
      evt.getEventCount = nullptr;
      evt.getEvent = nullptr;
      evt.addEvent = nullptr;
      cvt.addParameterData = nullptr;
    }
    // In the kObject pass the fakes keep complete tables; only the NULL pointers chosen below may
    // cause the neutral answers.
    changes.iface.lpVtbl = missing == kTable ? nullptr : &cvt;
    changes.queues[0].iface.lpVtbl = missing == kTable ? nullptr : &qvt;
    list.iface.lpVtbl = missing == kTable ? nullptr : &evt;
    vst3abi::IParameterChanges* c = missing == kObject ? nullptr : changes.get();
    vst3abi::IParamValueQueue* q = missing == kObject ? nullptr : &changes.queues[0].iface;
    vst3abi::IEventList* l = missing == kObject ? nullptr : list.get();

    EXPECT_EQ(getParameterChangeCount(c), 0);
    EXPECT_EQ(getParameterData(c, 0), nullptr);
    EXPECT_EQ(getParameterId(q), 0u);
    EXPECT_EQ(getPointCount(q), 0);
    int32_t offset = 0;
    // The queue's point holds 0.25, so a value of 0.5 afterwards shows that nothing was read from
    // it.
    double value = 0.5;
    EXPECT_EQ(getPoint(q, 0, &offset, &value), vst3abi::kResultFalse);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(getEventCount(l), 0);
    vst3abi::Event e{};
    EXPECT_EQ(getEvent(l, 0, &e), vst3abi::kResultFalse);
    addOutputNote(l, 0, 0, 60, 100, true);
    // addOutputNote returns nothing, so the fake's empty list is the evidence that no event was
    // sent.
    EXPECT_TRUE(list.added.empty());
    // ID 9 has no queue in changes; a call that got through would make one and raise the count
    // checked next.
    EXPECT_FALSE(addOutputChange(c, 9, 0, 0.5));
    EXPECT_EQ(changes.queues.size(), 1u);
  }
  // A queue without addPoint, or no queue at all from the host: nothing is called through.
  FakeParameterChanges out;
  // Here addParameterData works and finds the queue of ID 9, so addOutputChange gets as far as the
  // queue's own table before it gives up.
  vst3abi::IParamValueQueueVtbl noPoint = FakeParamValueQueue::kVtbl;
  noPoint.addPoint = nullptr;
  FakeParamValueQueue& q = out.Add(9, {});
  q.points.reserve(4);  // room the well-formed addPoint would use
  q.iface.lpVtbl = &noPoint;
  EXPECT_FALSE(addOutputChange(out.get(), 9, 0, 0.5));
  EXPECT_TRUE(q.points.empty());
  vst3abi::IParameterChangesVtbl noQueue = FakeParameterChanges::kVtbl;
  // A lambda without captures converts to the plain function pointer the slot needs.
  noQueue.addParameterData = [](vst3abi::IParameterChanges*, const vst3abi::ParamID*,
                                int32_t*) -> vst3abi::IParamValueQueue* { return nullptr; };
  out.iface.lpVtbl = &noQueue;
  EXPECT_FALSE(addOutputChange(out.get(), 3, 0, 0.5));
  // Still just the queue added for ID 9: the refused call for ID 3 made none.
  EXPECT_EQ(out.queues.size(), 1u);
  // A queue the host keeps full refuses the point, and the caller hears of it.
  FakeParameterChanges full;
  FakeParamValueQueue& fullQueue = full.Add(5, {});
  // Drops spare room so that the fake's complete addPoint has nowhere to put the point. The false
  // then comes from the host's answer, not from a missing slot.
  fullQueue.points.shrink_to_fit();
  EXPECT_FALSE(addOutputChange(full.get(), 5, 0, 0.5));
  EXPECT_EQ(getChannelBuffers32(nullptr), nullptr);
}

TEST(HostCalls, OutputNotesCarryThePublishedLayout) {
  FakeEventList list;
  // Offset 266 does not fit in one byte (it would become 10), so a narrowed field would show.
  // Velocity 127 is the top of the scale and gives exactly 1.0.
  addOutputNote(list.get(), 266, 2, 64, 127, false);
  addOutputNote(list.get(), 3, 15, 127, 64, true);
  ASSERT_EQ(list.added.size(), 2u);

  const vst3abi::Event& off = list.added[0];
  EXPECT_EQ(off.busIndex, 0);
  EXPECT_EQ(off.sampleOffset, 266);
  // addOutputNote does not set the position, flags or tuning itself; they are zero because it
  // clears the whole event first.
  EXPECT_EQ(off.ppqPosition, 0);
  EXPECT_EQ(off.flags, 0);
  EXPECT_EQ(off.type, vst3abi::kNoteOffEvent);
  EXPECT_EQ(off.noteOff.channel, 2);
  EXPECT_EQ(off.noteOff.pitch, 64);
  EXPECT_EQ(off.noteOff.velocity, 1.0f);
  EXPECT_EQ(off.noteOff.noteId, -1);
  EXPECT_EQ(off.noteOff.tuning, 0);

  const vst3abi::Event& on = list.added[1];
  EXPECT_EQ(on.type, vst3abi::kNoteOnEvent);
  EXPECT_EQ(on.sampleOffset, 3);
  EXPECT_EQ(on.noteOn.channel, 15);
  EXPECT_EQ(on.noteOn.pitch, 127);
  // The same float division as in addOutputNote, about 0.504, so exact comparison holds.
  EXPECT_EQ(on.noteOn.velocity, 64.0f / 127.0f);
  EXPECT_EQ(on.noteOn.tuning, 0);
  EXPECT_EQ(on.noteOn.length, 0);
  EXPECT_EQ(on.noteOn.noteId, -1);
  // Bytes past the note-on record are zero.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&on);
  // The record starts at byte 24. Whatever the event holds past its end is cleared only by the
  // memset in addOutputNote, so this fails if that is narrowed to single fields.
  for (size_t i = 24 + sizeof(vst3abi::NoteOnEvent); i < sizeof on; ++i) EXPECT_EQ(bytes[i], 0);
}

}  // namespace
}  // namespace harmel::vst3
