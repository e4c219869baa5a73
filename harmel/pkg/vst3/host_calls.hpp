#pragma once
// Calls into the host's objects: references of any of them, and the per-block ones the process
// road reads (parameter-change queues, event lists and bus buffers).
//
// A host hands these to process() and may hand over a NULL object, a NULL function table or a
// table with a missing slot. Each helper checks the object, its table and the slot before it
// calls, and otherwise answers a neutral value (0, NULL or 1 for "not read"), so the process road
// can trust what it gets. All of them are real-time: no allocation, no lock. addRef and release
// are [any-thread]; the per-block calls are [audio-thread & processing].
//
// Below both the binding and the host-facing objects, which use them alike.

#include <cstdint>
#include <cstring>

#include "harmel/include/vst3/component.hpp"
#include "harmel/include/vst3/events.hpp"

namespace harmel::vst3 {

// FUnknown.addRef / release; nothing when the object, its table or the slot is missing.
template <class T>
inline void addRef(T* object) noexcept {
  if (object != nullptr && object->lpVtbl != nullptr && object->lpVtbl->addRef != nullptr) {
    object->lpVtbl->addRef(object);
  }
}
template <class T>
inline void release(T* object) noexcept {
  if (object != nullptr && object->lpVtbl != nullptr && object->lpVtbl->release != nullptr) {
    object->lpVtbl->release(object);
  }
}

// The host's getParameterCount; 0 when the object, its table or the slot is missing.
inline int32_t getParameterChangeCount(vst3abi::IParameterChanges* changes) noexcept {
  if (changes == nullptr || changes->lpVtbl == nullptr ||
      changes->lpVtbl->getParameterCount == nullptr) {
    return 0;
  }
  return changes->lpVtbl->getParameterCount(changes);
}

// The host's getParameterData(index); NULL when the object, its table or the slot is missing.
inline vst3abi::IParamValueQueue* getParameterData(vst3abi::IParameterChanges* changes,
                                                   int32_t index) noexcept {
  if (changes == nullptr || changes->lpVtbl == nullptr ||
      changes->lpVtbl->getParameterData == nullptr) {
    return nullptr;
  }
  return changes->lpVtbl->getParameterData(changes, index);
}

// The queue's getParameterId; 0 when the queue, its table or the slot is missing.
inline vst3abi::ParamID getParameterId(vst3abi::IParamValueQueue* queue) noexcept {
  if (queue == nullptr || queue->lpVtbl == nullptr || queue->lpVtbl->getParameterId == nullptr) {
    return 0;
  }
  return queue->lpVtbl->getParameterId(queue);
}

// The queue's getPointCount; 0 when the queue, its table or the slot is missing.
inline int32_t getPointCount(vst3abi::IParamValueQueue* queue) noexcept {
  if (queue == nullptr || queue->lpVtbl == nullptr || queue->lpVtbl->getPointCount == nullptr) {
    return 0;
  }
  return queue->lpVtbl->getPointCount(queue);
}

// The queue's getPoint(index). 1 when the queue, an out-pointer, its table or the slot is
// missing. The value reaches *value only when the host answers 0, so a failed read leaves the
// caller's value as it was.
inline vst3abi::tresult getPoint(vst3abi::IParamValueQueue* queue, int32_t index,
                                 int32_t* offset, double* value) noexcept {
  if (queue == nullptr || offset == nullptr || value == nullptr || queue->lpVtbl == nullptr ||
      queue->lpVtbl->getPoint == nullptr) {
    return vst3abi::kResultFalse;
  }
  double local = 0;
  const vst3abi::tresult r = queue->lpVtbl->getPoint(queue, index, offset, &local);
  if (r == vst3abi::kResultOk) *value = local;
  return r;
}

// Adds one point to the host's output changes: the queue of id (the host's addParameterData
// finds or makes it), then its addPoint(offset, value). True when the host took the point; false
// when the object, a table or a slot is missing, the host gives no queue or refuses the point,
// so the caller can tell the host another way. The host owns the queues' room, so the module
// allocates nothing here.
[[nodiscard]] inline bool addOutputChange(vst3abi::IParameterChanges* changes, vst3abi::ParamID id,
                                          int32_t offset, double value) noexcept {
  if (changes == nullptr || changes->lpVtbl == nullptr ||
      changes->lpVtbl->addParameterData == nullptr) {
    return false;
  }
  int32_t queueIndex = 0;
  vst3abi::IParamValueQueue* queue = changes->lpVtbl->addParameterData(changes, &id, &queueIndex);
  if (queue == nullptr || queue->lpVtbl == nullptr || queue->lpVtbl->addPoint == nullptr) {
    return false;
  }
  int32_t pointIndex = 0;
  return queue->lpVtbl->addPoint(queue, offset, value, &pointIndex) == vst3abi::kResultOk;
}

// The list's getEventCount; 0 when the list, its table or the slot is missing.
inline int32_t getEventCount(vst3abi::IEventList* list) noexcept {
  if (list == nullptr || list->lpVtbl == nullptr || list->lpVtbl->getEventCount == nullptr) {
    return 0;
  }
  return list->lpVtbl->getEventCount(list);
}

// The list's getEvent(index, e); 1 when the list, e, its table or the slot is missing.
inline vst3abi::tresult getEvent(vst3abi::IEventList* list, int32_t index,
                                 vst3abi::Event* e) noexcept {
  if (list == nullptr || e == nullptr || list->lpVtbl == nullptr ||
      list->lpVtbl->getEvent == nullptr) {
    return vst3abi::kResultFalse;
  }
  return list->lpVtbl->getEvent(list, index, e);
}

inline uint16_t getEventType(const vst3abi::Event& e) noexcept { return e.type; }
inline const vst3abi::NoteOnEvent* getNoteOnEvent(const vst3abi::Event& e) noexcept {
  return &e.noteOn;
}
inline const vst3abi::NoteOffEvent* getNoteOffEvent(const vst3abi::Event& e) noexcept {
  return &e.noteOff;
}

// The bus's 32-bit channel table (may be NULL); NULL for a NULL bus.
inline float** getChannelBuffers32(const vst3abi::AudioBusBuffers* bus) noexcept {
  return bus == nullptr ? nullptr : bus->channelBuffers32;
}

// Adds one note event to the host's output list: bus 0, no musical position, no flags, no
// tuning, note id -1, velocity as a fraction of 127. Nothing happens when the list, its table or
// the addEvent slot is missing; the host's answer is not used.
inline void addOutputNote(vst3abi::IEventList* list, int32_t sampleOffset, uint8_t channel,
                          uint8_t pitch, uint8_t velocity, bool noteOn) noexcept {
  if (list == nullptr || list->lpVtbl == nullptr || list->lpVtbl->addEvent == nullptr) return;
  vst3abi::Event e;
  std::memset(&e, 0, sizeof e);
  e.busIndex = 0;
  e.sampleOffset = sampleOffset;
  const float v = static_cast<float>(velocity) / 127.0f;
  if (noteOn) {
    e.type = vst3abi::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = v;
    e.noteOn.length = 0;
    e.noteOn.noteId = -1;
  } else {
    e.type = vst3abi::kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = v;
    e.noteOff.noteId = -1;
  }
  (void)list->lpVtbl->addEvent(list, &e);
}

}  // namespace harmel::vst3
