#pragma once
// Counts every allocation of the executable through the global operator new, on every thread,
// between Start and Stop, and can make the calling thread's allocations fail. Linking this package
// replaces the global operator new and delete.

namespace ostrel::fft::testkit {

// Sets the count to zero and starts counting.
void StartCountingAllocations();

// Stops counting and returns how many allocations were made since the last Start.
long StopCountingAllocations();

// While one lives, the calling thread's allocations through operator new fail (the throwing forms
// throw std::bad_alloc, the nothrow forms return null) once `succeeding` of them have been made.
class ScopedFailingAllocations {
 public:
  explicit ScopedFailingAllocations(long succeeding = 0);
  ~ScopedFailingAllocations();
  ScopedFailingAllocations(const ScopedFailingAllocations&) = delete;
  ScopedFailingAllocations& operator=(const ScopedFailingAllocations&) = delete;
  // Allocations refused so far.
  long Refused() const;
};

}  // namespace ostrel::fft::testkit
