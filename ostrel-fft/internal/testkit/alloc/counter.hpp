#pragma once
// Counts every allocation of the executable through the global operator new, on every thread,
// between Start and Stop, and can make them fail. Linking this package replaces the global
// operator new and delete.

namespace ostrel::fft::testkit {

// Sets the count to zero and starts counting.
void StartCountingAllocations();

// Stops counting and returns how many allocations were made since the last Start.
long StopCountingAllocations();

// While set, every allocation fails (the throwing forms of operator new throw std::bad_alloc).
// Keep the span short: the test framework allocates too.
void SetAllocationsFail(bool fail);

}  // namespace ostrel::fft::testkit
