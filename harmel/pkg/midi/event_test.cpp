/*
 * Checks the text form of events, the type-dependent accessors and offset arithmetic, then the
 * ordering and clearing of the queues. Events are built through a small helper and queue contents
 * are read back by appending them to a vector, so the queue tests rest on AppendAllEvents as well
 * as on the call they target.
 */
#include "harmel/pkg/midi/event.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harmel/pkg/midi/event_queue.hpp"

namespace harmel::midi {
namespace {

Event Make(EventType type, uint8_t ch, uint8_t d1, uint8_t d2, int32_t offset) {
  Event e;
  e.Type = type;
  e.Channel = ch;
  e.Data1 = d1;
  e.Data2 = d2;
  e.Offset = offset;
  return e;
}

// The names stand in the numeric order of the enumerators, since the loop index is cast to the
// type. A new or renumbered enumerator needs the table and the loop bound changed too.
TEST(EventTypeTest, NamesAndUnknownValues) {
  const char* names[] = {"NoteOff",       "NoteOn",          "PolyPressure", "ControlChange",
                         "ProgramChange", "ChannelPressure", "PitchBend",    "SysEx",
                         "Clock",         "Start",           "Stop",         "Continue",
                         "Reset",         "ActiveSensing"};
  for (int v = 0; v < 14; ++v) EXPECT_EQ(String(static_cast<EventType>(v)), names[v]) << v;
  // 14 is the first value after ActiveSensing, so it checks the edge of the named range; 200 lies
  // well beyond it.
  EXPECT_EQ(String(static_cast<EventType>(14)), "EventType(14)");
  EXPECT_EQ(String(static_cast<EventType>(200)), "EventType(200)");
}

TEST(EventTest, StringByType) {
  // The event holds only a view of these bytes, so the array must outlive the copies of sx in the
  // table.
  static const uint8_t sysex[] = {0xF0, 0x7E, 0x01, 0xF7};
  Event bend = Make(EventType::PitchBend, 1, 0, 0, 0);
  bend.Bend = -8192;
  Event sx = Make(EventType::SysEx, 0, 0, 0, 3);
  sx.SysEx = sysex;
  // Several rows fill fields that the type does not use, such as the 55 in the program change and
  // the nines in Start. The expected text leaves them out, which shows that the type decides what
  // is printed.
  struct Case {
    Event e;
    const char* want;
  } cases[] = {
      {NewNoteOn(0, 60, 100), "NoteOn{ch:0, note:60, vel:100, offset:0}"},
      {Make(EventType::NoteOn, 0, 60, 100, 12), "NoteOn{ch:0, note:60, vel:100, offset:12}"},
      {Make(EventType::NoteOff, 15, 127, 0, -4), "NoteOff{ch:15, note:127, vel:0, offset:-4}"},
      {Make(EventType::PolyPressure, 2, 64, 33, 1),
       "PolyPressure{ch:2, note:64, pressure:33, offset:1}"},
      {Make(EventType::ControlChange, 3, 7, 99, 2),
       "ControlChange{ch:3, ctrl:7, val:99, offset:2}"},
      {Make(EventType::ProgramChange, 4, 12, 55, 0), "ProgramChange{ch:4, prog:12, offset:0}"},
      {Make(EventType::ChannelPressure, 5, 80, 55, 0),
       "ChannelPressure{ch:5, pressure:80, offset:0}"},
      {bend, "PitchBend{ch:1, val:-8192, offset:0}"},
      {sx, "SysEx{bytes:4, offset:3}"},
      {Make(EventType::Start, 9, 9, 9, 7), "Start{offset:7}"},
      {Make(EventType::ActiveSensing, 0, 0, 0, 0), "ActiveSensing{offset:0}"},
      {Make(static_cast<EventType>(200), 1, 2, 3, 4), "EventType(200){offset:4}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.e.String(), c.want);
}

TEST(EventTest, NoteAndVelocityOnlyWhereTheTypeHasThem) {
  struct Case {
    EventType type;
    uint8_t note, velocity;
  } cases[] = {
      {EventType::NoteOff, 60, 100},      {EventType::NoteOn, 60, 100},
      {EventType::PolyPressure, 60, 0},   {EventType::ControlChange, 0, 0},
      {EventType::ChannelPressure, 0, 0}, {EventType::PitchBend, 0, 0},
  };
  for (const auto& c : cases) {
    // Both data bytes are non-zero for all rows, so an expected 0 can come only from the type
    // check and not from an unset field.
    Event e = Make(c.type, 0, 60, 100, 0);
    EXPECT_EQ(e.Note(), c.note) << String(c.type);
    EXPECT_EQ(e.Velocity(), c.velocity) << String(c.type);
  }
}

// Shifts build on each other: 300 - 256 = 44, then 44 + 10 = 54. The last step crosses the upper
// limit and must land on the lowest 32-bit value.
TEST(EventTest, ShiftOffsetIsSignedAndWraps) {
  Event e = Make(EventType::NoteOn, 0, 60, 1, 300);
  e.ShiftOffset(-256);
  EXPECT_EQ(e.Offset, 44);
  e.ShiftOffset(10);
  EXPECT_EQ(e.Offset, 54);
  e.Offset = INT32_MAX;
  e.ShiftOffset(1);
  EXPECT_EQ(e.Offset, INT32_MIN);
}

// Starts from an empty vector, so the result is exactly what the queue holds, in queue order.
std::vector<Event> Contents(const EventQueue& q) {
  std::vector<Event> out;
  q.AppendAllEvents(out);
  return out;
}

// Data1 carries the order of arrival, which tells the two events at offset 5 apart. The third
// event moves in front of both, the fourth stays at the end, and the fifth goes to the front with
// its negative offset, giving 5, 3, 1, 2, 4.
TEST(EventQueueTest, OrderedInsertKeepsArrivalOrderForEqualOffsets) {
  EventQueue q;
  q.Add(Make(EventType::NoteOn, 0, 1, 1, 5));   // first at 5
  q.Add(Make(EventType::NoteOn, 0, 2, 1, 5));   // second at 5
  q.Add(Make(EventType::NoteOn, 0, 3, 1, 3));
  q.Add(Make(EventType::NoteOn, 0, 4, 1, 9));
  q.Add(Make(EventType::NoteOn, 0, 5, 1, -1));
  std::vector<Event> got = Contents(q);
  // A fatal check, because the loop below indexes the fixed arrays by the size of got.
  ASSERT_EQ(got.size(), 5u);
  int32_t offsets[] = {-1, 3, 5, 5, 9};
  uint8_t notes[] = {5, 3, 1, 2, 4};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Offset, offsets[i]) << i;
    EXPECT_EQ(got[i].Data1, notes[i]) << i;
  }
}

// The event already in dst has offset 99 and the queued one 0, yet the old one stays first:
// appending does not merge by offset.
TEST(EventQueueTest, AppendKeepsWhatDstHeldAndClearEmpties) {
  EventQueue q;
  q.Add(Make(EventType::NoteOn, 0, 1, 1, 0));
  std::vector<Event> dst = {Make(EventType::Stop, 0, 0, 0, 99)};
  q.AppendAllEvents(dst);
  ASSERT_EQ(dst.size(), 2u);
  EXPECT_EQ(dst[0].Type, EventType::Stop);
  EXPECT_EQ(dst[1].Type, EventType::NoteOn);
  q.Clear();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(Contents(q).empty());
}

// One event in either queue, with different notes, shows which queue a call reached. Clearing the
// input must leave the output event in place, and both queues are filled again before ClearAll so
// that it has something to remove in each.
TEST(EventBufferTest, QueuesAreSeparateAndClearedIndependently) {
  auto buf = NewEventBuffer();
  buf->AddInputEvent(Make(EventType::NoteOn, 0, 1, 1, 0));
  buf->OutputQueue().Add(Make(EventType::NoteOff, 0, 2, 0, 0));
  std::vector<Event> out;
  buf->AppendOutputEvents(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Data1, 2);
  EXPECT_EQ(buf->InputQueue().Size(), 1u);

  buf->ClearInput();
  EXPECT_TRUE(buf->InputQueue().IsEmpty());
  EXPECT_EQ(buf->OutputQueue().Size(), 1u);
  buf->ClearOutput();
  EXPECT_TRUE(buf->OutputQueue().IsEmpty());

  buf->AddInputEvent(Make(EventType::NoteOn, 0, 1, 1, 0));
  buf->OutputQueue().Add(Make(EventType::NoteOn, 0, 1, 1, 0));
  buf->ClearAll();
  EXPECT_TRUE(buf->InputQueue().IsEmpty());
  EXPECT_TRUE(buf->OutputQueue().IsEmpty());
}

// The queue starts with room for 128 events, so asking for 64 changes nothing, while 512 can force
// a reallocation. The three events must survive both calls in order.
TEST(EventBufferTest, ReserveKeepsStoredEvents) {
  EventBuffer buf;
  for (int i = 0; i < 3; ++i) buf.OutputQueue().Add(Make(EventType::NoteOn, 0, uint8_t(i), 1, i));
  buf.ReserveOutputEvents(64);
  buf.ReserveOutputEvents(512);
  std::vector<Event> out;
  buf.AppendOutputEvents(out);
  ASSERT_EQ(out.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i].Data1, i);
}

}  // namespace
}  // namespace harmel::midi
