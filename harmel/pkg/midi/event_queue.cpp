/*
 * Keeps events sorted by offset as they arrive, so readers can copy them out in order without a
 * sort. A buffer pairs two such queues and forwards its calls to one or both; input and output
 * never mix.
 */
#include "harmel/pkg/midi/event_queue.hpp"

#include <algorithm>

namespace harmel::midi {

namespace {
constexpr size_t kInitialRoom = 128;
}

EventQueue::EventQueue() { events.reserve(kInitialRoom); }

void EventQueue::Add(const Event& e) {
  // The search runs from the back, so events arriving in order cost one comparison. The strict
  // comparison stops behind an equal offset: adding 5 to 3, 5, 9 steps i from 3 to 2 and inserts
  // between 5 and 9.
  size_t i = events.size();
  while (i > 0 && e.Offset < events[i - 1].Offset) --i;
  events.insert(events.begin() + static_cast<std::ptrdiff_t>(i), e);
}

void EventQueue::AppendAllEvents(std::vector<Event>& dst) const {
  dst.insert(dst.end(), events.begin(), events.end());
}

void EventQueue::Clear() noexcept {
  // Zeroed so the queue keeps no view of a processor's SysEx bytes.
  std::fill(events.begin(), events.end(), Event{});
  // Clearing the vector leaves its capacity, so refilling up to that size allocates nothing.
  events.clear();
}

void EventQueue::reserve(size_t count) {
  if (events.capacity() < count) events.reserve(count);
}

std::unique_ptr<EventQueue> NewEventQueue() { return std::make_unique<EventQueue>(); }

EventBuffer::EventBuffer() : inputQueue(NewEventQueue()), outputQueue(NewEventQueue()) {}

void EventBuffer::ClearAll() noexcept {
  inputQueue->Clear();
  outputQueue->Clear();
}

void EventBuffer::ClearInput() noexcept { inputQueue->Clear(); }

void EventBuffer::ClearOutput() noexcept { outputQueue->Clear(); }

void EventBuffer::AddInputEvent(const Event& e) { inputQueue->Add(e); }

void EventBuffer::AppendOutputEvents(std::vector<Event>& dst) const {
  outputQueue->AppendAllEvents(dst);
}

void EventBuffer::ReserveOutputEvents(size_t count) { outputQueue->reserve(count); }

std::unique_ptr<EventBuffer> NewEventBuffer() { return std::make_unique<EventBuffer>(); }

}  // namespace harmel::midi
