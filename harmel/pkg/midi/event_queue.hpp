#pragma once
// Ordered event queues and the input/output pair a process context carries.

#include <cstddef>
#include <memory>
#include <vector>

#include "harmel/pkg/midi/event.hpp"

namespace harmel::midi {

// Events in ascending Offset, equal offsets in order of arrival. The room is kept across Clear,
// so a queue allocates only when a block brings more events than it ever held.
//
// A queue belongs to the process context that holds it, and a context is used by one process
// call at a time: the queue takes no lock. Other threads touch it only while no block is
// processed (set-up, before the context is published; deactivation, with processing off).
class EventQueue {
 public:
  // An empty queue with room for 128 events.
  EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // [audio-thread] Inserts after every stored event with the same or a smaller offset.
  void Add(const Event& e);
  // [audio-thread] Appends all events in queue order to dst.
  void AppendAllEvents(std::vector<Event>& dst) const;
  // [audio-thread] Removes all events, zeroing them; the room stays.
  void Clear() noexcept;
  // [audio-thread] Number of stored events.
  size_t Size() const noexcept { return events.size(); }
  bool IsEmpty() const noexcept { return events.empty(); }

 private:
  friend class EventBuffer;
  // Grows the room to at least count, keeping the events.
  void reserve(size_t count);

  std::vector<Event> events;
};

std::unique_ptr<EventQueue> NewEventQueue();

// The input and output queues of one process context.
class EventBuffer {
 public:
  EventBuffer();

  void ClearAll() noexcept;     // the input queue, then the output queue
  void ClearInput() noexcept;
  void ClearOutput() noexcept;
  void AddInputEvent(const Event& e);
  void AppendOutputEvents(std::vector<Event>& dst) const;
  // [main-thread, at set-up, before the context is published] Room for at least count output
  // events.
  void ReserveOutputEvents(size_t count);

  // The queues themselves: processors read their input and queue their output here.
  EventQueue& InputQueue() noexcept { return *inputQueue; }
  EventQueue& OutputQueue() noexcept { return *outputQueue; }
  const EventQueue& InputQueue() const noexcept { return *inputQueue; }
  const EventQueue& OutputQueue() const noexcept { return *outputQueue; }

 private:
  std::unique_ptr<EventQueue> inputQueue;
  std::unique_ptr<EventQueue> outputQueue;
};

std::unique_ptr<EventBuffer> NewEventBuffer();

}  // namespace harmel::midi
