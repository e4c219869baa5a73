#include "harmel/pkg/midi/event_queue.hpp"

#include <mutex>

namespace harmel::midi {

namespace {
constexpr size_t kInitialRoom = 128;
}

EventQueue::EventQueue() { events.reserve(kInitialRoom); }

void EventQueue::Add(const Event& e) {
  std::unique_lock lock(mu);
  size_t i = events.size();
  while (i > 0 && e.Offset < events[i - 1].Offset) --i;
  events.insert(events.begin() + static_cast<std::ptrdiff_t>(i), e);
  size_.store(events.size(), std::memory_order_release);
}

void EventQueue::AppendAllEvents(std::vector<Event>& dst) const {
  if (size_.load(std::memory_order_acquire) == 0) return;  // as Clear: nothing to read
  std::shared_lock lock(mu);
  dst.insert(dst.end(), events.begin(), events.end());
}

void EventQueue::Clear() noexcept {
  // Already empty: a clear under the lock would find the same, and an Add that still holds the
  // lock counts as coming after this clear.
  if (size_.load(std::memory_order_acquire) == 0) return;
  std::unique_lock lock(mu);
  events.clear();
  size_.store(0, std::memory_order_release);
}

void EventQueue::reserve(size_t count) {
  std::unique_lock lock(mu);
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
