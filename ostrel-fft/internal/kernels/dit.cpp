#include "ostrel-fft/internal/kernels/dit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "ostrel-fft/internal/kernels/dit_128_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix4_then2.hpp"
#include "ostrel-fft/internal/kernels/dit_384_decomp_128x3_amd64_asm.hpp"
#include "ostrel-fft/internal/kernels/dit_64_radix2.hpp"
#include "ostrel-fft/internal/kernels/radix3.hpp"
#include "ostrel-fft/internal/kernels/radix8_simd.hpp"
#include "ostrel-fft/internal/math/permutations.hpp"
#include "ostrel-fft/internal/memory/pages.hpp"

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
// a codelet running while the process exits still reads valid memory. One block of about 1 MiB,
// in one huge page where the kernel gives one: written page by page at load it cost several
// milliseconds of page faults.
template <std::size_t N>
using Table = std::array<std::int64_t, N>;
struct TableStorage {
  Table<16> size16Radix2;
  Table<64> size64Radix4;
  Table<256> size256Radix2;
  Table<256> size256Radix4;
  Table<512> size512Radix2;
  Table<512> size512Radix8;
  Table<512> size512Radix4Then2;
  Table<1024> size1024Radix4;
  Table<2048> size2048Radix4Then2;
  Table<4096> size4096Radix4;
  Table<8192> size8192Radix4Then2;
  Table<16384> size16384Radix4;
  Table<32768> size32768Radix4Then2;
  Table<65536> size65536Radix4;
  Table<128> size128Radix2;
  Table<32> size32Radix2;
  Table<32> size32Radix4Then2;
  Table<64> size64Radix2;
};
static_assert(std::is_trivially_default_constructible_v<TableStorage>);

// Used when no block can be mapped.
constinit TableStorage fallbackStorage{};

TableStorage& tableStorage() {
  if (void* block = memory::MapHugePageBlock(sizeof(TableStorage))) {
    // The block is zero already: default initialisation writes nothing.
    return *new (block) TableStorage;
  }
  memory::PrefaultPages(&fallbackStorage, sizeof fallbackStorage);
  return fallbackStorage;
}

// True when table holds every index 0 .. n-1 exactly once (n = its size).
bool isPermutation(std::span<const std::int64_t> table) {
  const std::size_t n = table.size();
  std::vector<bool> seen(n, false);
  for (const std::int64_t v : table) {
    if (v < 0 || static_cast<std::size_t>(v) >= n || seen[static_cast<std::size_t>(v)]) {
      return false;
    }
    seen[static_cast<std::size_t>(v)] = true;
  }
  return true;
}

// Builds the table of N entries for a radix code (ComputePermutationIndices' values) in its
// storage and returns the view of exactly N entries; empty if that gave anything but a
// permutation of N entries, which the fixed sizes and codes never do.
template <std::size_t N>
std::span<const std::int64_t> keep(Table<N>& table, std::int64_t radix) {
  if (!math::FillPermutationIndices(table, radix) || !isPermutation(table)) return {};
  return table;
}

// The AVX-512 radix-2 wrappers keep their tables as vectors; they refuse while one is empty.
void keepVector(std::vector<std::int64_t>& storage, std::vector<std::int64_t> table,
                std::size_t n) {
  if (table.size() == n && isPermutation(table)) storage = std::move(table);
}

}  // namespace

void initKernelVariables() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace math;
    TableStorage& t = tableStorage();
    bitrevSize16Radix2 = keep(t.size16Radix2, 2);
    bitrevSize64Radix4 = keep(t.size64Radix4, 4);
    bitrevSize256Radix2 = keep(t.size256Radix2, 2);
    bitrevSize256Radix4 = keep(t.size256Radix4, 4);
    bitrevSize512Radix2 = keep(t.size512Radix2, 2);
    bitrevSize512Radix8 = keep(t.size512Radix8, 8);
    bitrevSize512Radix4Then2 = keep(t.size512Radix4Then2, radixMixed24);
    bitrevSize1024Radix4 = keep(t.size1024Radix4, 4);
    bitrevSize2048Radix4Then2 = keep(t.size2048Radix4Then2, radixMixed24);
    bitrevSize4096Radix4 = keep(t.size4096Radix4, 4);
    bitrevSize8192Radix4Then2 = keep(t.size8192Radix4Then2, radixMixed24);
    bitrevSize16384Radix4 = keep(t.size16384Radix4, 4);
    bitrevSize32768Radix4Then2 = keep(t.size32768Radix4Then2, radixMixed24);
    bitrevSize65536Radix4 = keep(t.size65536Radix4, 4);
    bitrev128Radix2 = keep(t.size128Radix2, 2);
    bitrev32Radix2 = keep(t.size32Radix2, 2);
    bitrev32Radix4Then2 = keep(t.size32Radix4Then2, radixMixed24);
    initDIT384Sub128Twiddles();
    bitrev64Radix2 = keep(t.size64Radix2, 2);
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
