#pragma once
// Memory by pages, for the large tables built at load: asking the kernel for a block's pages in
// one request, and a block that lies in one huge page where the kernel gives one. A page fault
// per 4 KiB page, one by one, costs several times as much as either.

#include <cstddef>

namespace ostrel::fft::memory {

// Makes every page of [first, first + bytes) present and writable at once, contents unchanged.
// Only a hint: where the kernel does not know the request the pages come as they are written.
// [any thread]
void PrefaultPages(void* first, std::size_t bytes) noexcept;

// A zero block of bytes (at most 2 MiB) on a 2 MiB boundary, asked to be one huge page and
// present, never freed; null when the mapping fails. [main-thread & loading]
void* MapHugePageBlock(std::size_t bytes) noexcept;

}  // namespace ostrel::fft::memory
