#include "ostrel-fft/internal/testkit/small_stack.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace ostrel::fft::testkit {

namespace {

constexpr unsigned char kPaint = 0xA5;
// Room above the routine's stack for what the thread keeps there (the sanitizers' thread-local
// storage takes most of a megabyte).
constexpr std::size_t kThreadReserve = 2 * 1024 * 1024;

struct Start {
  void (*fn)();
  std::uintptr_t entry = 0;  // the stack address where fn's frames begin
};

void runOn(void* stack, std::size_t bytes, Start* start) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstack(&attr, stack, bytes), 0);
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, &attr,
                [](void* p) -> void* {
                  auto* s = static_cast<Start*>(p);
                  s->entry = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
                  s->fn();
                  return nullptr;
                },
                start),
            0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace

std::size_t RunOnSmallStack(void (*fn)()) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = kSmallStackBytes + kThreadReserve;
  void* area =
      mmap(nullptr, page + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) {
    ADD_FAILURE() << "no memory for the small stack";
    return kSmallStackBytes;
  }
  auto* guard = static_cast<unsigned char*>(area);
  mprotect(guard, page, PROT_NONE);
  unsigned char* stack = guard + page;
  std::memset(stack, kPaint, bytes);
  Start start{fn};
  runOn(stack, bytes, &start);
  // The stack grows down: the lowest byte not still painted is the deepest the thread reached.
  std::size_t untouched = 0;
  while (untouched < bytes && stack[untouched] == kPaint) ++untouched;
  const auto deepest = reinterpret_cast<std::uintptr_t>(stack + untouched);
  munmap(area, page + bytes);
  if (start.entry == 0 || deepest > start.entry) return 0;
  const std::size_t used = start.entry - deepest;
  EXPECT_LE(used, kSmallStackBytes) << "the routine took more than the small stack";
  return used;
}

}  // namespace ostrel::fft::testkit
