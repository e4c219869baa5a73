/*
 * Populates pages through a single kernel request and cuts a 2 MiB block on a 2 MiB boundary out
 * of a larger anonymous mapping, ignoring the results of the hints.
 */
#include "ostrel-fft/internal/memory/pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ostrel::fft::memory {

void PrefaultPages(void* first, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const auto page = static_cast<std::uintptr_t>(pageSize > 0 ? pageSize : 0);
  if (bytes == 0 || page == 0 || (page & (page - 1)) != 0) return;
  const auto at = reinterpret_cast<std::uintptr_t>(first);
  // madvise needs a page-aligned start, so the range grows outwards: with 4096-byte pages, 100
  // bytes at 8190 become 4096 to 12288.
  const std::uintptr_t lo = at & ~(page - 1);
  const std::uintptr_t hi = (at + bytes + page - 1) & ~(page - 1);
  (void)::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
#else
  (void)first;
  (void)bytes;
#endif
}

void* MapHugePageBlock(std::size_t bytes) noexcept {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes == 0 || bytes > kHuge) return nullptr;
  // Twice the size, so a 2 MiB boundary lies inside with 2 MiB after it; the rest goes back.
  void* p = ::mmap(nullptr, 2 * kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  // A mapping at 5 MiB gives first = 6 MiB; 5 to 6 and 8 to 9 MiB are then unmapped.
  const std::uintptr_t first = (at + kHuge - 1) & ~(kHuge - 1);
  if (first > at) (void)::munmap(p, first - at);
  if (at + 2 * kHuge > first + kHuge) {
    (void)::munmap(reinterpret_cast<void*>(first + kHuge), at + kHuge - first);
  }
  void* block = reinterpret_cast<void*>(first);
#ifdef MADV_HUGEPAGE
  (void)::madvise(block, kHuge, MADV_HUGEPAGE);
#endif
  // Comes after the huge-page advice, because pages populated earlier could already be small ones.
  PrefaultPages(block, bytes);
  return block;
}

}  // namespace ostrel::fft::memory
