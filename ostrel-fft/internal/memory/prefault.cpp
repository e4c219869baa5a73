/*
 * Widens a byte range to whole pages and asks the kernel to populate them.
 */
#include "ostrel-fft/internal/memory/prefault.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ostrel::fft::memory {

void PrefaultPages(void* first, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const auto page = static_cast<std::uintptr_t>(pageSize > 0 ? pageSize : 0);
  // The masks below work only for a power of two.
  if (bytes == 0 || page == 0 || (page & (page - 1)) != 0) return;
  const auto at = reinterpret_cast<std::uintptr_t>(first);
  // With 4096-byte pages, one byte at 4097 gives 4096 to 8192.
  const std::uintptr_t lo = at & ~(page - 1);
  const std::uintptr_t hi = (at + bytes + page - 1) & ~(page - 1);
  (void)::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
#else
  (void)first;
  (void)bytes;
#endif
}

}  // namespace ostrel::fft::memory
