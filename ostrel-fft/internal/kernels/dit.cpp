#include "ostrel-fft/internal/kernels/dit.hpp"

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

#include "ostrel-fft/internal/kernels/dit_32_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix4_then2.hpp"
#include "ostrel-fft/internal/kernels/dit_64_radix2.hpp"
#include "ostrel-fft/internal/kernels/radix3.hpp"
#include "ostrel-fft/internal/math/permutations.hpp"

namespace ostrel::fft::kernels {

constinit std::span<const std::int64_t> bitrevSize16Radix2;
constinit std::span<const std::int64_t> bitrevSize64Radix4;

namespace {

// The tables' storage: zero until built, never freed, so a codelet running while the process
// exits still reads valid memory.
constinit std::array<std::int64_t, 16> size16Radix2{};
constinit std::array<std::int64_t, 64> size64Radix4{};
constinit std::array<std::int64_t, 32> size32Radix2{};
constinit std::array<std::int64_t, 32> size32Radix4Then2{};
constinit std::array<std::int64_t, 64> size64Radix2{};

// Copies a computed table into its storage and returns the view of exactly N entries (empty if
// the computation gave anything else, which the fixed sizes and codes never do).
template <std::size_t N>
std::span<const std::int64_t> keep(std::array<std::int64_t, N>& storage,
                                   const std::vector<std::int64_t>& table) noexcept {
  if (table.size() != N) return {};
  for (std::size_t i = 0; i < N; ++i) storage[i] = table[i];
  return storage;
}

}  // namespace

void initKernelVariables() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    bitrevSize16Radix2 = keep(size16Radix2, math::ComputeBitReversalIndices(16));
    bitrevSize64Radix4 = keep(size64Radix4, math::ComputeBitReversalIndicesRadix4(64));
    bitrev32Radix2 = keep(size32Radix2, math::ComputeBitReversalIndices(32));
    bitrev32Radix4Then2 = keep(size32Radix4Then2, math::ComputeBitReversalIndicesRadix4Then2(32));
    bitrev64Radix2 = keep(size64Radix2, math::ComputeBitReversalIndices(64));
    radix3CoefFwd64 = Complex64{0.0F, -0.8660254F};
    radix3CoefInv64 = Complex64{0.0F, 0.8660254F};
    radix3CoefFwd128 = Complex128{0.0, -0.8660254037844386};
    radix3CoefInv128 = Complex128{0.0, 0.8660254037844386};
  });
}

}  // namespace ostrel::fft::kernels
