#pragma once
// Counts the heap allocations and frees made on one watched thread of this process, so a test
// can show that a thread (the one playing the host's audio thread) neither allocates nor frees.
//
// Every way into the heap is seen: operator new and delete and the C allocator alike. In plain
// builds the C allocator's entry points are replaced (operator new reaches them too); under the
// address and thread sanitizers, whose allocator replaces them already, its hooks count instead.

#include <cstdint>

namespace tarvinchorus::testing {

struct AllocationCounts {
  int64_t allocations = 0;
  int64_t frees = 0;
};

// Counts from now on what the calling thread allocates and frees, from zero; one thread at a
// time is watched.
void WatchThisThread() noexcept;
// Stops counting and answers what was counted since WatchThisThread.
AllocationCounts StopWatching() noexcept;

// The bytes the process's live heap allocations hold now, all threads together (the C
// allocator's own count; under a sanitizer, its allocator's).
int64_t LiveHeapBytes() noexcept;

}  // namespace tarvinchorus::testing
