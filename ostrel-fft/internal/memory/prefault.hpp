#pragma once
// Asking the kernel for the pages of a block of memory in one request, before it is written.

#include <cstddef>

namespace ostrel::fft::memory {

// Makes every page of [first, first + bytes) present and writable at once, contents unchanged:
// a page fault per page, one by one, costs several times as much for tables of many pages. Only
// a hint: where the kernel does not know the request the pages come as they are written.
// [load thread, or any thread building a table]
void PrefaultPages(void* first, std::size_t bytes) noexcept;

}  // namespace ostrel::fft::memory
