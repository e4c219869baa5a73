// Counts every operator new of the recording module, so a test can show that a process call
// allocates nothing.
//
// The count has to be taken inside the module: the module carries its own copy of the C++
// runtime and binds its operator new locally, so a replacement in the test executable never sees
// the module's allocations. Under the sanitizers the module uses the shared runtime, whose
// allocator the sanitizer replaces; no counting there.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HARMEL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HARMEL_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef HARMEL_COUNT_ALLOCATIONS
#define HARMEL_COUNT_ALLOCATIONS 1
#endif

namespace harmel::tests::host::testmodule {

#if HARMEL_COUNT_ALLOCATIONS

namespace {
constinit std::atomic<int64_t> allocations{0};

void* countedNew(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

const std::atomic<int64_t>* ModuleAllocations() noexcept { return &allocations; }

}  // namespace harmel::tests::host::testmodule

void* operator new(std::size_t n) { return harmel::tests::host::testmodule::countedNew(n); }
void* operator new[](std::size_t n) { return harmel::tests::host::testmodule::countedNew(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#else

const std::atomic<int64_t>* ModuleAllocations() noexcept { return nullptr; }

}  // namespace harmel::tests::host::testmodule

#endif
