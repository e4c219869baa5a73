/*
 * Turns events into readable text and reads their shared data bytes according to the event type.
 * Data1 and Data2 mean different things for different types, so the accessors and the text form
 * both switch on Type before using them. The functions keep no state; ShiftOffset is the one that
 * changes an existing event.
 */
#include "harmel/pkg/midi/event.hpp"

#include "support/format.hpp"

namespace harmel::midi {

std::string String(EventType t) {
  switch (t) {
    case EventType::NoteOff: return "NoteOff";
    case EventType::NoteOn: return "NoteOn";
    case EventType::PolyPressure: return "PolyPressure";
    case EventType::ControlChange: return "ControlChange";
    case EventType::ProgramChange: return "ProgramChange";
    case EventType::ChannelPressure: return "ChannelPressure";
    case EventType::PitchBend: return "PitchBend";
    case EventType::SysEx: return "SysEx";
    case EventType::Clock: return "Clock";
    case EventType::Start: return "Start";
    case EventType::Stop: return "Stop";
    case EventType::Continue: return "Continue";
    case EventType::Reset: return "Reset";
    case EventType::ActiveSensing: return "ActiveSensing";
  }
  // Reached by values outside the enumerators, which a cast from a raw byte can produce: 200 gives
  // "EventType(200)".
  return support::Sprintf("EventType(%d)", static_cast<int>(t));
}

uint8_t Event::Note() const noexcept {
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
    case EventType::PolyPressure: return Data1;
    default: return 0;
  }
}

// Poly pressure is left out on purpose of the switch: its Data2 is a key pressure, so the answer
// is 0 although the byte may be set.
uint8_t Event::Velocity() const noexcept {
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn: return Data2;
    default: return 0;
  }
}

void Event::ShiftOffset(int64_t delta) noexcept {
  // Unsigned arithmetic: an overflow wraps instead of being undefined.
  Offset = static_cast<int32_t>(static_cast<uint32_t>(Offset) + static_cast<uint32_t>(delta));
}

std::string Event::String() const {
  // The qualifier is needed: inside the member function, plain String would find Event::String and
  // not the free function. The cases below end in a comma and a space so that the offset can
  // follow directly.
  std::string s = midi::String(Type);
  s += '{';
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
      s += support::Sprintf("ch:%d, note:%d, vel:%d, ", Channel, Data1, Data2);
      break;
    case EventType::PolyPressure:
      s += support::Sprintf("ch:%d, note:%d, pressure:%d, ", Channel, Data1, Data2);
      break;
    case EventType::ControlChange:
      s += support::Sprintf("ch:%d, ctrl:%d, val:%d, ", Channel, Data1, Data2);
      break;
    case EventType::ProgramChange:
      s += support::Sprintf("ch:%d, prog:%d, ", Channel, Data1);
      break;
    case EventType::ChannelPressure:
      s += support::Sprintf("ch:%d, pressure:%d, ", Channel, Data1);
      break;
    case EventType::PitchBend:
      s += support::Sprintf("ch:%d, val:%d, ", Channel, Bend);
      break;
    case EventType::SysEx:
      s += support::Sprintf("bytes:%d, ", SysEx.size());
      break;
    // Types without data to show, and unknown values, print the offset alone, as in
    // "Start{offset:7}".
    default:
      break;
  }
  s += support::Sprintf("offset:%d}", Offset);
  return s;
}

Event NewNoteOn(uint8_t channel, uint8_t note, uint8_t velocity) noexcept {
  Event e;
  e.Type = EventType::NoteOn;
  e.Channel = channel;
  e.Data1 = note;
  e.Data2 = velocity;
  return e;
}

}  // namespace harmel::midi
