#include "ostrel-fft/internal/memory/aligned.hpp"

#include <limits>
#include <new>

namespace ostrel::fft::memory {

namespace {

template <class C>
AlignedArray<C> allocAligned(std::int64_t n) {
  if (n <= 0) {
    return {};
  }
  const auto count = static_cast<std::uint64_t>(n);
  // n*size + 63 must not wrap: a wrapped size would hand out a view larger than its buffer.
  constexpr std::uint64_t kLimit = std::numeric_limits<std::size_t>::max();
  if (count > (kLimit - (AlignmentBytes - 1)) / sizeof(C)) {
    return {};
  }
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(C) + (AlignmentBytes - 1);
  AlignedArray<C> out;
  if (bytes > out.Buffer.max_size()) {
    return {};
  }
  // Out of memory is refused like a size that does not fit: empty, not an exception.
  try {
    out.Buffer.resize(bytes);
  } catch (const std::bad_alloc&) {
    return {};
  }
  auto* first = reinterpret_cast<C*>(AlignPtr(out.Buffer.data(), AlignmentBytes));
  out.View = std::span<C>(first, static_cast<std::size_t>(count));
  return out;
}

}  // namespace

std::byte* AlignPtr(std::byte* p, std::size_t align) {
  const auto addr = reinterpret_cast<std::uintptr_t>(p);
  const auto aligned = (addr + (align - 1)) & ~static_cast<std::uintptr_t>(align - 1);
  return p + (aligned - addr);
}

AlignedArray<fftypes::Complex64> AllocAlignedComplex64(std::int64_t n) {
  return allocAligned<fftypes::Complex64>(n);
}

AlignedArray<fftypes::Complex128> AllocAlignedComplex128(std::int64_t n) {
  return allocAligned<fftypes::Complex128>(n);
}

}  // namespace ostrel::fft::memory
