#include "harmel-plugins/plugins/modulation/tarvin-chorus/vst3/realtime/allocation_probe.hpp"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TC_PROBE_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TC_PROBE_HOOKS 1
#endif
#endif

#ifdef TC_PROBE_HOOKS
// The sanitizer runtimes' allocation hooks and statistics (g++ ships the runtime without this
// header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace tarvinchorus::testing {

namespace {

// The watched thread's pthread_self(), or 0. Compared on every allocation: no thread-local
// storage, which may itself allocate on first use.
constinit std::atomic<unsigned long> watched{0};
constinit std::atomic<int64_t> allocations{0};
constinit std::atomic<int64_t> frees{0};

bool onWatchedThread() noexcept {
  const unsigned long w = watched.load(std::memory_order_relaxed);
  return w != 0 && w == static_cast<unsigned long>(pthread_self());
}

void noteAllocation() noexcept {
  if (onWatchedThread()) allocations.fetch_add(1, std::memory_order_relaxed);
}

void noteFree(const volatile void* p) noexcept {
  if (p != nullptr && onWatchedThread()) frees.fetch_add(1, std::memory_order_relaxed);
}

#ifdef TC_PROBE_HOOKS
void mallocHook(const volatile void*, size_t) { noteAllocation(); }
void freeHook(const volatile void* p) { noteFree(p); }
__attribute__((constructor)) void installHooks() {
  __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
}
#endif

}  // namespace

void WatchThisThread() noexcept {
  allocations.store(0);
  frees.store(0);
  watched.store(static_cast<unsigned long>(pthread_self()));
}

AllocationCounts StopWatching() noexcept {
  watched.store(0);
  return {allocations.load(), frees.load()};
}

int64_t LiveHeapBytes() noexcept {
#ifdef TC_PROBE_HOOKS
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  // Every arena: the bytes in use plus the blocks mapped on their own.
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace tarvinchorus::testing

#ifndef TC_PROBE_HOOKS
// glibc's own allocator under its internal names. The replacements are exported from the test
// program (the build hides symbols by default), so the C++ runtime's operator new reaches them.
#define TC_PROBE_EXPORT __attribute__((visibility("default")))
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

using tarvinchorus::testing::noteAllocation;
using tarvinchorus::testing::noteFree;

TC_PROBE_EXPORT void* malloc(size_t n) noexcept {
  noteAllocation();
  return __libc_malloc(n);
}
TC_PROBE_EXPORT void free(void* p) noexcept {
  noteFree(p);
  __libc_free(p);
}
TC_PROBE_EXPORT void* calloc(size_t count, size_t size) noexcept {
  noteAllocation();
  return __libc_calloc(count, size);
}
TC_PROBE_EXPORT void* realloc(void* p, size_t n) noexcept {
  noteAllocation();
  noteFree(p);
  return __libc_realloc(p, n);
}
TC_PROBE_EXPORT void* memalign(size_t alignment, size_t n) noexcept {
  noteAllocation();
  return __libc_memalign(alignment, n);
}
TC_PROBE_EXPORT void* aligned_alloc(size_t alignment, size_t n) noexcept { return memalign(alignment, n); }
TC_PROBE_EXPORT int posix_memalign(void** out, size_t alignment, size_t n) noexcept {
  void* p = memalign(alignment, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}  // extern "C"
#endif
