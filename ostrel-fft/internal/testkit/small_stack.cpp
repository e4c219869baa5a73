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

void runOn(void* stack, std::size_t bytes, void (*fn)()) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstack(&attr, stack, bytes), 0);
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, &attr,
                [](void* f) -> void* {
                  reinterpret_cast<void (*)()>(f)();
                  return nullptr;
                },
                reinterpret_cast<void*>(fn)),
            0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace

std::size_t RunOnSmallStack(void (*fn)()) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* area = mmap(nullptr, page + kSmallStackBytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) {
    ADD_FAILURE() << "no memory for the small stack";
    return kSmallStackBytes;
  }
  auto* guard = static_cast<unsigned char*>(area);
  mprotect(guard, page, PROT_NONE);
  unsigned char* stack = guard + page;
  std::memset(stack, kPaint, kSmallStackBytes);
  runOn(stack, kSmallStackBytes, fn);
  // The stack grows down: the lowest byte not still painted is the deepest the thread reached.
  std::size_t untouched = 0;
  while (untouched < kSmallStackBytes && stack[untouched] == kPaint) ++untouched;
  munmap(area, page + kSmallStackBytes);
  return kSmallStackBytes - untouched;
}

}  // namespace ostrel::fft::testkit
