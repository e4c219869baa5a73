#pragma once
// Complex arrays whose first element lies on a 64-byte boundary, inside a zero-filled byte
// buffer that owns them. The view stays valid as long as the buffer lives (moving the owner
// keeps it valid).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::memory {

inline constexpr std::size_t AlignmentBytes = 64;

template <class C>
struct AlignedArray {
  std::span<C> View;
  std::vector<std::byte> Buffer;
};

// The first address at or after p that is a multiple of align (a power of two).
std::byte* AlignPtr(std::byte* p, std::size_t align);

// n elements, zero, on a 64-byte boundary in a buffer of n*8 + 63 bytes (n*16 + 63 for double
// precision). n <= 0, a size whose byte count does not fit, or a buffer that cannot be allocated
// gives an empty view and no buffer.
AlignedArray<fftypes::Complex64> AllocAlignedComplex64(std::int64_t n);
AlignedArray<fftypes::Complex128> AllocAlignedComplex128(std::int64_t n);

}  // namespace ostrel::fft::memory
