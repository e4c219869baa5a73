#pragma once
// Ordered event queues and the input/output pair a process context carries.

#include <atomic>
#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "harmel/pkg/midi/event.hpp"

namespace harmel::midi {

// Events in ascending Offset, equal offsets in order of arrival. Guarded by its own read-write
// lock so one thread may read while another appends. The room is kept across Clear, so a queue
// allocates only when a block brings more events than it ever held.
//
// The number of events is also kept in an atomic word, written under the write lock: Size needs
// no lock, and Clear of a queue that is already empty (the usual case, once per processing
// chunk) returns without taking the lock.
class EventQueue {
 public:
  // An empty queue with room for 128 events.
  EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // [audio-thread] Inserts after every stored event with the same or a smaller offset.
  void Add(const Event& e);
  // [any thread] Appends all events in queue order to dst.
  void AppendAllEvents(std::vector<Event>& dst) const;
  // [audio-thread] Removes all events; the room stays.
  void Clear() noexcept;
  // [any thread] Number of stored events.
  size_t Size() const noexcept { return size_.load(std::memory_order_acquire); }
  bool IsEmpty() const noexcept { return Size() == 0; }

 private:
  friend class EventBuffer;
  // Grows the room to at least count, keeping the events.
  void reserve(size_t count);

  std::vector<Event> events;
  std::atomic<size_t> size_{0};  // events.size(), stored under the write lock
  mutable std::shared_mutex mu;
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
  // [main-thread, at set-up] Room for at least count output events.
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
