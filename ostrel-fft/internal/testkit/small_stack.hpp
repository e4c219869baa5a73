#pragma once
// A thread with a small stack, for showing a routine keeps its large arrays off the stack.

namespace ostrel::fft::testkit {

// Runs fn on a new thread whose stack is 256 KiB and waits for it.
void RunOnSmallStack(void (*fn)());

}  // namespace ostrel::fft::testkit
