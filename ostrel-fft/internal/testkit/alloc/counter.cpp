#include "ostrel-fft/internal/testkit/alloc/counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// Per thread: failing, allocations left before they fail, and how many were refused.
thread_local bool failing = false;
thread_local long succeedLeft = 0;
thread_local long refused = 0;

void* countedAlloc(std::size_t n) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (failing) {
    if (succeedLeft == 0) {
      ++refused;
      return nullptr;
    }
    --succeedLeft;
  }
  return std::malloc(n ? n : 1);
}

void* countedAllocOrThrow(std::size_t n) {
  if (void* p = countedAlloc(n)) return p;
  throw std::bad_alloc();
}
}  // namespace

namespace ostrel::fft::testkit {

void StartCountingAllocations() {
  allocations = 0;
  counting = true;
}

long StopCountingAllocations() {
  counting = false;
  return allocations.load();
}

ScopedFailingAllocations::ScopedFailingAllocations(long succeeding) {
  succeedLeft = succeeding;
  refused = 0;
  failing = true;
}

ScopedFailingAllocations::~ScopedFailingAllocations() { failing = false; }

long ScopedFailingAllocations::Refused() const { return refused; }

}  // namespace ostrel::fft::testkit

// Every form the library may use (std::stable_sort takes its buffer with the nothrow form), so no
// block is allocated by one allocator and freed by another.
void* operator new(std::size_t n) { return countedAllocOrThrow(n); }
void* operator new[](std::size_t n) { return countedAllocOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
