#include "ostrel-fft/internal/kernels/dit.hpp"

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

#include "ostrel-fft/internal/kernels/dit_128_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix4_then2.hpp"
#include "ostrel-fft/internal/kernels/dit_384_decomp_128x3_amd64_asm.hpp"
#include "ostrel-fft/internal/kernels/dit_64_radix2.hpp"
#include "ostrel-fft/internal/kernels/radix3.hpp"
#include "ostrel-fft/internal/kernels/radix8_simd.hpp"
#include "ostrel-fft/internal/math/permutations.hpp"

namespace ostrel::fft::kernels {

constinit std::span<const std::int64_t> bitrevSize16Radix2;
constinit std::span<const std::int64_t> bitrevSize64Radix4;
constinit std::span<const std::int64_t> bitrevSize256Radix2;
constinit std::span<const std::int64_t> bitrevSize256Radix4;
constinit std::span<const std::int64_t> bitrevSize512Radix2;
constinit std::span<const std::int64_t> bitrevSize512Radix8;
constinit std::span<const std::int64_t> bitrevSize512Radix4Then2;
constinit std::span<const std::int64_t> bitrevSize1024Radix4;
constinit std::span<const std::int64_t> bitrevSize2048Radix4Then2;
constinit std::span<const std::int64_t> bitrevSize4096Radix4;
constinit std::span<const std::int64_t> bitrevSize8192Radix4Then2;
constinit std::span<const std::int64_t> bitrevSize16384Radix4;
constinit std::span<const std::int64_t> bitrevSize32768Radix4Then2;
constinit std::span<const std::int64_t> bitrevSize65536Radix4;

namespace {

// The tables' storage: zero until built (so it takes no room in the module image), never freed, so
// a codelet running while the process exits still reads valid memory.
template <std::size_t N>
using Table = std::array<std::int64_t, N>;
constinit Table<16> size16Radix2{};
constinit Table<64> size64Radix4{};
constinit Table<256> size256Radix2{};
constinit Table<256> size256Radix4{};
constinit Table<512> size512Radix2{};
constinit Table<512> size512Radix8{};
constinit Table<512> size512Radix4Then2{};
constinit Table<1024> size1024Radix4{};
constinit Table<2048> size2048Radix4Then2{};
constinit Table<4096> size4096Radix4{};
constinit Table<8192> size8192Radix4Then2{};
constinit Table<16384> size16384Radix4{};
constinit Table<32768> size32768Radix4Then2{};
constinit Table<65536> size65536Radix4{};
constinit Table<128> size128Radix2{};
constinit Table<32> size32Radix2{};
constinit Table<32> size32Radix4Then2{};
constinit Table<64> size64Radix2{};

// True when table holds every index 0 .. n-1 exactly once and nothing else.
bool isPermutation(const std::vector<std::int64_t>& table, std::size_t n) {
  if (table.size() != n) return false;
  std::vector<bool> seen(n, false);
  for (const std::int64_t v : table) {
    if (v < 0 || static_cast<std::size_t>(v) >= n || seen[static_cast<std::size_t>(v)]) {
      return false;
    }
    seen[static_cast<std::size_t>(v)] = true;
  }
  return true;
}

// Copies a computed table into its storage and returns the view of exactly N entries; empty if the
// computation gave anything but a permutation of N entries, which the fixed sizes and codes never
// do.
template <std::size_t N>
std::span<const std::int64_t> keep(Table<N>& storage, const std::vector<std::int64_t>& table) {
  if (!isPermutation(table, N)) return {};
  for (std::size_t i = 0; i < N; ++i) storage[i] = table[i];
  return storage;
}

// The AVX-512 radix-2 wrappers keep their tables as vectors; they refuse while one is empty.
void keepVector(std::vector<std::int64_t>& storage, std::vector<std::int64_t> table,
                std::size_t n) {
  if (isPermutation(table, n)) storage = std::move(table);
}

}  // namespace

void initKernelVariables() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace math;
    bitrevSize16Radix2 = keep(size16Radix2, ComputeBitReversalIndices(16));
    bitrevSize64Radix4 = keep(size64Radix4, ComputeBitReversalIndicesRadix4(64));
    bitrevSize256Radix2 = keep(size256Radix2, ComputeBitReversalIndices(256));
    bitrevSize256Radix4 = keep(size256Radix4, ComputeBitReversalIndicesRadix4(256));
    bitrevSize512Radix2 = keep(size512Radix2, ComputeBitReversalIndices(512));
    bitrevSize512Radix8 = keep(size512Radix8, ComputeBitReversalIndicesRadix8(512));
    bitrevSize512Radix4Then2 = keep(size512Radix4Then2, ComputeBitReversalIndicesRadix4Then2(512));
    bitrevSize1024Radix4 = keep(size1024Radix4, ComputeBitReversalIndicesRadix4(1024));
    bitrevSize2048Radix4Then2 =
        keep(size2048Radix4Then2, ComputeBitReversalIndicesRadix4Then2(2048));
    bitrevSize4096Radix4 = keep(size4096Radix4, ComputeBitReversalIndicesRadix4(4096));
    bitrevSize8192Radix4Then2 =
        keep(size8192Radix4Then2, ComputeBitReversalIndicesRadix4Then2(8192));
    bitrevSize16384Radix4 = keep(size16384Radix4, ComputeBitReversalIndicesRadix4(16384));
    bitrevSize32768Radix4Then2 =
        keep(size32768Radix4Then2, ComputeBitReversalIndicesRadix4Then2(32768));
    bitrevSize65536Radix4 = keep(size65536Radix4, ComputeBitReversalIndicesRadix4(65536));
    bitrev128Radix2 = keep(size128Radix2, ComputeBitReversalIndices(128));
    bitrev32Radix2 = keep(size32Radix2, ComputeBitReversalIndices(32));
    bitrev32Radix4Then2 = keep(size32Radix4Then2, ComputeBitReversalIndicesRadix4Then2(32));
    initDIT384Sub128Twiddles();
    bitrev64Radix2 = keep(size64Radix2, ComputeBitReversalIndices(64));
    keepVector(bitrevSize1024Radix2, ComputeBitReversalIndices(1024), 1024);
    keepVector(bitrevSize4096Radix2, ComputeBitReversalIndices(4096), 4096);
    keepVector(bitrevSize8192Radix2, ComputeBitReversalIndices(8192), 8192);
    keepVector(bitrevSize16384Radix2, ComputeBitReversalIndices(16384), 16384);
    radix3CoefFwd64 = Complex64{0.0F, -0.8660254F};
    radix3CoefInv64 = Complex64{0.0F, 0.8660254F};
    radix3CoefFwd128 = Complex128{0.0, -0.8660254037844386};
    radix3CoefInv128 = Complex128{0.0, 0.8660254037844386};
  });
}

}  // namespace ostrel::fft::kernels
