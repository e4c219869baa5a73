// Lookup runs on the transform path: this file counts every allocation of the executable and
// requires none while Lookup runs.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ostrel-fft/internal/registry/registry.hpp"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* countedAlloc(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every form the library may use (std::stable_sort takes its buffer with the nothrow form), so
// no block is allocated by one allocator and freed by another.
void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace ostrel::fft::registry {
namespace {

TEST(Registry, LookupAllocatesNothing) {
  CodeletRegistry<fftypes::Complex64> r;
  r.Create();
  for (int i = 0; i < 12; ++i) {
    CodeletEntry<fftypes::Complex64> e;
    e.Size = 4 << (i % 4);
    e.SIMDLevel = static_cast<fftypes::SIMDLevel>(i % 6);
    e.Priority = i;
    e.Signature = "a signature longer than any short-string buffer " + std::to_string(i);
    r.Register(e);
  }
  const cpu::Features f = cpu::DetectFeatures();
  long found = 0;
  allocations = 0;
  counting = true;
  for (int i = 0; i < 1000; ++i) {
    found += r.Lookup(4 << (i % 5), f) != nullptr;
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace ostrel::fft::registry
