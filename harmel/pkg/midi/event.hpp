#pragma once
// MIDI events as processors see them: small, trivially copyable records.

#include <cstdint>
#include <span>
#include <string>

namespace harmel::midi {

enum class EventType : uint8_t {
  NoteOff = 0,
  NoteOn = 1,
  PolyPressure = 2,
  ControlChange = 3,
  ProgramChange = 4,
  ChannelPressure = 5,
  PitchBend = 6,
  SysEx = 7,
  Clock = 8,
  Start = 9,
  Stop = 10,
  Continue = 11,
  Reset = 12,
  ActiveSensing = 13,
};

// The type's name, e.g. "NoteOn"; "EventType(%d)" for a value without one.
std::string String(EventType t);

struct Event {
  // SysEx payload. The event does not own it: whoever queues a SysEx event keeps the bytes
  // alive for as long as the event is in use, so events never allocate.
  std::span<const uint8_t> SysEx;
  int32_t Offset = 0;  // sample offset within the block or chunk
  int16_t Bend = 0;    // pitch bend, signed
  EventType Type = EventType::NoteOff;
  uint8_t Channel = 0;
  uint8_t Data1 = 0;  // note, controller or program number; the pressure for channel pressure
  uint8_t Data2 = 0;  // velocity, key pressure or controller value

  // Data1 for note off, note on and poly pressure, else 0.
  uint8_t Note() const noexcept;
  // Data2 for note off and note on, else 0.
  uint8_t Velocity() const noexcept;
  // Moves Offset by delta samples (wrapping as a 32-bit value would).
  void ShiftOffset(int64_t delta) noexcept;
  // E.g. "NoteOn{ch:0, note:60, vel:100, offset:12}".
  std::string String() const;
};

// A note-on event with all other fields 0.
Event NewNoteOn(uint8_t channel, uint8_t note, uint8_t velocity) noexcept;

}  // namespace harmel::midi
