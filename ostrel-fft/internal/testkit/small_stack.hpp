#pragma once
// A thread with a small stack, for showing a routine keeps its large arrays off the stack.

#include <cstddef>

namespace ostrel::fft::testkit {

// The stack RunOnSmallStack gives the routine, below what the thread itself keeps at the top of
// its stack (its thread-local storage, which sanitizers make large).
inline constexpr std::size_t kSmallStackBytes = 256 * 1024;

// The most stack a routine under test may use on that thread: its frames take about 10 KiB, and
// the smallest stage array worth keeping off the stack (1024 double-precision values) is 16 KiB.
inline constexpr std::size_t kSmallStackUseLimit = 32 * 1024;

// Runs fn on a new thread with a small stack (an inaccessible page below it, so an overflow faults
// at once) and waits for it. Returns the most stack fn used, in bytes: a routine whose arrays sit
// on the stack shows there even when they fit.
std::size_t RunOnSmallStack(void (*fn)());

}  // namespace ostrel::fft::testkit
