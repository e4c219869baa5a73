#pragma once
// What a host hands to process(), faked for tests and benchmarks: parameter-change queues,
// event lists, audio buffers and the ProcessData that carries them.
//
// Each fake starts with its interface, so its address is the interface pointer the module sees.
// The tables are real tables of our own; a test that wants a broken host swaps a fake's lpVtbl
// for a table with missing slots. Reading allocates nothing; addEvent and addPoint append within
// room reserved up front, and addParameterData makes a queue's room the first time it sees an ID
// (the host's side of the process call, never counted as the module's).

#include <cstdint>
#include <cstring>
#include <vector>

#include "harmel/include/vst3/component.hpp"
#include "harmel/include/vst3/events.hpp"

namespace harmel::tests::host {

struct FakePoint {
  int32_t offset;
  double value;
};

// The points of one parameter.
struct FakeParamValueQueue {
  vst3abi::IParamValueQueue iface;
  vst3abi::ParamID id = 0;
  std::vector<FakePoint> points;
  int32_t failAt = -1;  // getPoint of this index answers 1

  FakeParamValueQueue(vst3abi::ParamID id, std::vector<FakePoint> points)
      : iface{&kVtbl}, id(id), points(std::move(points)) {}

  static FakeParamValueQueue* self(vst3abi::IParamValueQueue* q) {
    return reinterpret_cast<FakeParamValueQueue*>(q);
  }
  static vst3abi::tresult queryInterface(vst3abi::IParamValueQueue*, const vst3abi::TUID,
                                         void**) {
    return vst3abi::kNoInterface;
  }
  static uint32_t addRef(vst3abi::IParamValueQueue*) { return 1; }
  static uint32_t release(vst3abi::IParamValueQueue*) { return 1; }
  static vst3abi::ParamID getParameterId(vst3abi::IParamValueQueue* q) { return self(q)->id; }
  static int32_t getPointCount(vst3abi::IParamValueQueue* q) {
    return static_cast<int32_t>(self(q)->points.size());
  }
  static vst3abi::tresult getPoint(vst3abi::IParamValueQueue* q, int32_t index, int32_t* offset,
                                   double* value) {
    FakeParamValueQueue* f = self(q);
    if (index < 0 || index >= getPointCount(q) || index == f->failAt) return vst3abi::kResultFalse;
    *offset = f->points[static_cast<size_t>(index)].offset;
    *value = f->points[static_cast<size_t>(index)].value;
    return vst3abi::kResultOk;
  }
  // Appends within the room reserved up front (an output queue has kOutputRoom); a full
  // queue refuses, as a host's fixed-size queue would.
  static vst3abi::tresult addPoint(vst3abi::IParamValueQueue* q, int32_t offset, double value,
                                   int32_t* index) {
    FakeParamValueQueue* f = self(q);
    if (f->points.size() >= f->points.capacity()) return vst3abi::kResultFalse;
    f->points.push_back({offset, value});
    if (index != nullptr) *index = static_cast<int32_t>(f->points.size() - 1);
    return vst3abi::kResultOk;
  }
  static constexpr vst3abi::IParamValueQueueVtbl kVtbl = {
      queryInterface, addRef, release, getParameterId, getPointCount, getPoint, addPoint};
};

// All queues of one block. The queues must not move while the host object is in use: build the
// list first, then hand out iface. As output changes, addParameterData finds the queue of an ID
// or adds one; the room for kOutputRoom queues of kOutputRoom points each is reserved up front,
// so queues handed to the module never move.
struct FakeParameterChanges {
  static constexpr size_t kOutputRoom = 64;

  vst3abi::IParameterChanges iface;
  std::vector<FakeParamValueQueue> queues;
  std::vector<int32_t> nullAt;  // getParameterData answers NULL for these indices

  FakeParameterChanges() : iface{&kVtbl} { queues.reserve(kOutputRoom); }
  FakeParameterChanges(const FakeParameterChanges&) = delete;
  FakeParameterChanges& operator=(const FakeParameterChanges&) = delete;

  FakeParamValueQueue& Add(vst3abi::ParamID id, std::vector<FakePoint> points) {
    return queues.emplace_back(id, std::move(points));
  }
  vst3abi::IParameterChanges* get() { return &iface; }

  static FakeParameterChanges* self(vst3abi::IParameterChanges* c) {
    return reinterpret_cast<FakeParameterChanges*>(c);
  }
  static vst3abi::tresult queryInterface(vst3abi::IParameterChanges*, const vst3abi::TUID,
                                         void**) {
    return vst3abi::kNoInterface;
  }
  static uint32_t addRef(vst3abi::IParameterChanges*) { return 1; }
  static uint32_t release(vst3abi::IParameterChanges*) { return 1; }
  static int32_t getParameterCount(vst3abi::IParameterChanges* c) {
    return static_cast<int32_t>(self(c)->queues.size());
  }
  static vst3abi::IParamValueQueue* getParameterData(vst3abi::IParameterChanges* c,
                                                     int32_t index) {
    FakeParameterChanges* f = self(c);
    if (index < 0 || index >= getParameterCount(c)) return nullptr;
    for (int32_t n : f->nullAt) {
      if (n == index) return nullptr;
    }
    return &f->queues[static_cast<size_t>(index)].iface;
  }
  static vst3abi::IParamValueQueue* addParameterData(vst3abi::IParameterChanges* c,
                                                     const vst3abi::ParamID* id, int32_t* index) {
    FakeParameterChanges* f = self(c);
    if (id == nullptr) return nullptr;
    size_t i = 0;
    while (i < f->queues.size() && f->queues[i].id != *id) ++i;
    if (i == f->queues.size()) {
      if (i >= f->queues.capacity()) return nullptr;
      f->queues.emplace_back(*id, std::vector<FakePoint>{}).points.reserve(kOutputRoom);
    }
    if (index != nullptr) *index = static_cast<int32_t>(i);
    return &f->queues[i].iface;
  }
  static constexpr vst3abi::IParameterChangesVtbl kVtbl = {
      queryInterface, addRef, release, getParameterCount, getParameterData, addParameterData};
};

// An event list: events to read, and the events added to it.
struct FakeEventList {
  vst3abi::IEventList iface;
  std::vector<vst3abi::Event> events;
  std::vector<vst3abi::Event> added;
  int32_t failAt = -1;  // getEvent of this index answers 1

  FakeEventList() : iface{&kVtbl} { added.reserve(1024); }
  FakeEventList(const FakeEventList&) = delete;
  FakeEventList& operator=(const FakeEventList&) = delete;

  vst3abi::IEventList* get() { return &iface; }

  static vst3abi::Event NoteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity) {
    vst3abi::Event e;
    std::memset(&e, 0, sizeof e);
    e.sampleOffset = offset;
    e.type = vst3abi::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = -1;
    return e;
  }
  static vst3abi::Event NoteOff(int32_t offset, int16_t channel, int16_t pitch, float velocity) {
    vst3abi::Event e;
    std::memset(&e, 0, sizeof e);
    e.sampleOffset = offset;
    e.type = vst3abi::kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    return e;
  }

  static FakeEventList* self(vst3abi::IEventList* l) { return reinterpret_cast<FakeEventList*>(l); }
  static vst3abi::tresult queryInterface(vst3abi::IEventList*, const vst3abi::TUID, void**) {
    return vst3abi::kNoInterface;
  }
  static uint32_t addRef(vst3abi::IEventList*) { return 1; }
  static uint32_t release(vst3abi::IEventList*) { return 1; }
  static int32_t getEventCount(vst3abi::IEventList* l) {
    return static_cast<int32_t>(self(l)->events.size());
  }
  static vst3abi::tresult getEvent(vst3abi::IEventList* l, int32_t index, vst3abi::Event* e) {
    FakeEventList* f = self(l);
    if (index < 0 || index >= getEventCount(l) || index == f->failAt) return vst3abi::kResultFalse;
    *e = f->events[static_cast<size_t>(index)];
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult addEvent(vst3abi::IEventList* l, vst3abi::Event* e) {
    self(l)->added.push_back(*e);
    return vst3abi::kResultOk;
  }
  static constexpr vst3abi::IEventListVtbl kVtbl = {queryInterface, addRef,   release,
                                                    getEventCount,  getEvent, addEvent};
};

// The channels of one host bus: sample storage, the pointer table and the AudioBusBuffers.
struct FakeBus {
  std::vector<std::vector<float>> samples;
  std::vector<float*> table;
  vst3abi::AudioBusBuffers buffers{};

  FakeBus(int32_t channels, int32_t length, float fill = 0) {
    samples.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length), fill));
    for (auto& ch : samples) table.push_back(ch.data());
    buffers.numChannels = channels;
    buffers.channelBuffers32 = table.data();
  }
  FakeBus(const FakeBus&) = delete;
  FakeBus& operator=(const FakeBus&) = delete;
};

// A ProcessData of 32-bit samples over one input and one output bus of `channels` channels.
struct FakeBlock {
  FakeBus in;
  FakeBus out;
  vst3abi::ProcessContext transport{};
  vst3abi::ProcessData data{};

  FakeBlock(int32_t samples, int32_t channels = 2, float inFill = 0, float outFill = 0)
      : in(channels, samples, inFill), out(channels, samples, outFill) {
    data.processMode = vst3abi::kRealtime;
    data.symbolicSampleSize = vst3abi::kSample32;
    data.numSamples = samples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in.buffers;
    data.outputs = &out.buffers;
    data.processContext = &transport;
  }
  FakeBlock(const FakeBlock&) = delete;
  FakeBlock& operator=(const FakeBlock&) = delete;
};

}  // namespace harmel::tests::host
