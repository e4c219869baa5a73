#pragma once
// Host-side queues of one process call: parameter changes and note events.

#include <cstddef>

#include "harmel/include/vst3/funknown.hpp"

namespace harmel::vst3abi {

inline constexpr TUID IParamValueQueue_iid = HARMEL_VST3_TUID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr TUID IParameterChanges_iid = HARMEL_VST3_TUID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr TUID IEventList_iid = HARMEL_VST3_TUID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

// The changes of one parameter within a block, ordered by sample offset.
struct IParamValueQueue;
struct IParamValueQueueVtbl {
  // FUnknown. [audio-thread]
  tresult (*queryInterface)(IParamValueQueue* self, const TUID iid, void** obj);
  // FUnknown. [audio-thread]
  uint32_t (*addRef)(IParamValueQueue* self);
  // FUnknown. [audio-thread]
  uint32_t (*release)(IParamValueQueue* self);
  // The parameter this queue changes. [audio-thread & processing]
  ParamID (*getParameterId)(IParamValueQueue* self);
  // Number of points. [audio-thread & processing]
  int32_t (*getPointCount)(IParamValueQueue* self);
  // Point index: its sample offset and normalized value. [audio-thread & processing]
  tresult (*getPoint)(IParamValueQueue* self, int32_t index, int32_t* sampleOffset, ParamValue* value);
  // Appends a point (output queues); *index gets its position. [audio-thread & processing]
  tresult (*addPoint)(IParamValueQueue* self, int32_t sampleOffset, ParamValue value, int32_t* index);
};
struct IParamValueQueue {
  const IParamValueQueueVtbl* lpVtbl;
};
static_assert(sizeof(IParamValueQueueVtbl) == 7 * sizeof(void*));

// All parameter queues of one block.
struct IParameterChanges;
struct IParameterChangesVtbl {
  // FUnknown. [audio-thread]
  tresult (*queryInterface)(IParameterChanges* self, const TUID iid, void** obj);
  // FUnknown. [audio-thread]
  uint32_t (*addRef)(IParameterChanges* self);
  // FUnknown. [audio-thread]
  uint32_t (*release)(IParameterChanges* self);
  // Number of parameters that change in this block. [audio-thread & processing]
  int32_t (*getParameterCount)(IParameterChanges* self);
  // The queue at index, or NULL. [audio-thread & processing]
  IParamValueQueue* (*getParameterData)(IParameterChanges* self, int32_t index);
  // The queue for *id, made when missing (output changes); *index gets its position. [audio-thread & processing]
  IParamValueQueue* (*addParameterData)(IParameterChanges* self, const ParamID* id, int32_t* index);
};
struct IParameterChanges {
  const IParameterChangesVtbl* lpVtbl;
};
static_assert(sizeof(IParameterChangesVtbl) == 6 * sizeof(void*));

// Event types.
inline constexpr uint16_t kNoteOnEvent = 0;
inline constexpr uint16_t kNoteOffEvent = 1;

struct NoteOnEvent {
  int16_t channel;
  int16_t pitch;     // MIDI note number
  float tuning;      // cents
  float velocity;    // 0 .. 1
  int32_t length;    // samples, 0 when unknown
  int32_t noteId;    // -1 when none
};
static_assert(offsetof(NoteOnEvent, channel) == 0);
static_assert(offsetof(NoteOnEvent, pitch) == 2);
static_assert(offsetof(NoteOnEvent, tuning) == 4);
static_assert(offsetof(NoteOnEvent, velocity) == 8);
static_assert(offsetof(NoteOnEvent, length) == 12);
static_assert(offsetof(NoteOnEvent, noteId) == 16);
static_assert(sizeof(NoteOnEvent) == 20);

struct NoteOffEvent {
  int16_t channel;
  int16_t pitch;
  float velocity;
  int32_t noteId;
  float tuning;
};
static_assert(offsetof(NoteOffEvent, channel) == 0);
static_assert(offsetof(NoteOffEvent, pitch) == 2);
static_assert(offsetof(NoteOffEvent, velocity) == 4);
static_assert(offsetof(NoteOffEvent, noteId) == 8);
static_assert(offsetof(NoteOffEvent, tuning) == 12);
static_assert(sizeof(NoteOffEvent) == 16);

struct Event {
  int32_t busIndex;
  int32_t sampleOffset;  // from the start of the block
  double ppqPosition;
  uint16_t flags;
  uint16_t type;         // kNoteOnEvent, kNoteOffEvent, ...
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    uint64_t reserved[3];  // room and alignment of the event kinds this module does not read
  };
};
static_assert(offsetof(Event, busIndex) == 0);
static_assert(offsetof(Event, sampleOffset) == 4);
static_assert(offsetof(Event, ppqPosition) == 8);
static_assert(offsetof(Event, flags) == 16);
static_assert(offsetof(Event, type) == 18);
static_assert(offsetof(Event, noteOn) == 24);
static_assert(offsetof(Event, noteOff) == 24);
static_assert(sizeof(Event) == 48);

// The note events of one block.
struct IEventList;
struct IEventListVtbl {
  // FUnknown. [audio-thread]
  tresult (*queryInterface)(IEventList* self, const TUID iid, void** obj);
  // FUnknown. [audio-thread]
  uint32_t (*addRef)(IEventList* self);
  // FUnknown. [audio-thread]
  uint32_t (*release)(IEventList* self);
  // Number of events. [audio-thread & processing]
  int32_t (*getEventCount)(IEventList* self);
  // Copies event index into *e. [audio-thread & processing]
  tresult (*getEvent)(IEventList* self, int32_t index, Event* e);
  // Appends a copy of *e (output lists). [audio-thread & processing]
  tresult (*addEvent)(IEventList* self, Event* e);
};
struct IEventList {
  const IEventListVtbl* lpVtbl;
};
static_assert(sizeof(IEventListVtbl) == 6 * sizeof(void*));

}  // namespace harmel::vst3abi
