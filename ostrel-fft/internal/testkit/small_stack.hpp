#pragma once
// A thread with a small stack, for showing a routine keeps its large arrays off the stack.

#include <cstddef>

namespace ostrel::fft::testkit {

// The stack RunOnSmallStack gives its thread.
inline constexpr std::size_t kSmallStackBytes = 256 * 1024;

// The most stack a routine under test may use on that thread: its frames and the thread's own
// start-up take about 10 KiB, and the smallest stage array worth keeping off the stack (1024
// double-precision values) is 16 KiB.
inline constexpr std::size_t kSmallStackUseLimit = 32 * 1024;

// Runs fn on a new thread whose stack is kSmallStackBytes (with an inaccessible page below it, so
// an overflow faults at once) and waits for it. Returns the most stack the thread used, in bytes,
// its own start-up and thread-local storage included: a routine whose arrays sit on the stack shows
// there even when they fit.
std::size_t RunOnSmallStack(void (*fn)());

}  // namespace ostrel::fft::testkit
