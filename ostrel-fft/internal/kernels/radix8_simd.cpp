/*
 * Checks a transform's size, gathers what an assembly kernel needs besides the caller's arrays,
 * and passes the kernel's bool result back. The radix-8 path derives a stage limit from n, takes
 * the group indices from a per-size cache shared by both precisions and both directions, adds the
 * scale and calls the raw kernel. The radix-2 path looks up a bit-reversal table that must have
 * been filled beforehand. A size that fails its rule, or a missing radix-2 table, returns false
 * before a kernel is reached.
 */
#include "ostrel-fft/internal/kernels/radix8_simd.hpp"

#include <array>
#include <atomic>
#include <bit>

#include "ostrel-fft/internal/asm/amd64/avx2.hpp"
#include "ostrel-fft/internal/asm/amd64/avx2_abi.hpp"
#include "ostrel-fft/internal/asm/amd64/avx512.hpp"
#include "ostrel-fft/internal/asm/amd64/avx512_abi.hpp"
#include "ostrel-fft/internal/asm/amd64/raw_args.hpp"
#include "ostrel-fft/internal/kernels/inverse_scale.hpp"
#include "ostrel-fft/internal/kernels/radix8_ladder.hpp"
#include "support/immortal.hpp"

namespace ostrel::fft::kernels {

using fftypes::Complex128;
using fftypes::Complex64;

namespace {

constinit support::Immortal<std::vector<std::int64_t>> bitrev1024;
constinit support::Immortal<std::vector<std::int64_t>> bitrev4096;
constinit support::Immortal<std::vector<std::int64_t>> bitrev8192;
constinit support::Immortal<std::vector<std::int64_t>> bitrev16384;

}  // namespace

// Constant initialisation binds these references before any dynamic initialiser runs, so code in
// another translation unit can fill the tables through them whatever the start-up order.
constinit std::vector<std::int64_t>& bitrevSize1024Radix2 = bitrev1024.value;
constinit std::vector<std::int64_t>& bitrevSize4096Radix2 = bitrev4096.value;
constinit std::vector<std::int64_t>& bitrevSize8192Radix2 = bitrev8192.value;
constinit std::vector<std::int64_t>& bitrevSize16384Radix2 = bitrev16384.value;

namespace {

// The minimum has to be positive: n = 0 would pass the bit test, since 0 & -1 is 0. The upper
// bound 65536 is 2^16, which matches the last slot of readyGroups.
bool powerOfTwoIn(std::int64_t n, std::int64_t minimum) {
  // A bit test: the baseline build has no popcount instruction, so has_single_bit is a call.
  return n >= minimum && n <= 65536 && (n & (n - 1)) == 0;
}

// n, n/2 or n/4 by log2 n mod 3 for a power of two in [minimum, 65536], else 0.
std::int64_t stageLimit(std::int64_t n, std::int64_t minimum) {
  if (!powerOfTwoIn(n, minimum)) return 0;
  // The limit comes out as a power of eight, and n divided by it is the radix of the tail stage.
  // For n = 128, log2 is 7 and the rest 1, giving 64 and a radix-2 tail; for n = 256 the rest is
  // 2, giving 64 and a radix-4 tail; n = 512 has rest 0 and no tail.
  const int rest = std::countr_zero(static_cast<std::uint64_t>(n)) % 3;
  return rest == 0 ? n : rest == 1 ? n / 2 : n / 4;
}

// The group indices' data per log2 n once they are built: a transform's lookup is one load, not
// a once-check.
constinit std::array<std::atomic<const std::int32_t*>, 17> readyGroups{};

// Slow path of groupsOf, kept out of line so that the inlined front ends carry only the cached
// load.
[[gnu::noinline]] std::span<const std::int32_t> buildGroups(std::int64_t n, int log2n) {
  const auto groups = radix8GroupIndices(n);
  // Only the pointer is kept and readers rebuild the length as n / 8, so a view of another size
  // must not be published. A failed build leaves the slot null and the next call tries again. The
  // storage behind the pointer has to stay in place for as long as transforms run.
  if (groups.size() == static_cast<std::size_t>(n / 8))
    readyGroups[log2n].store(groups.data(), std::memory_order_release);
  return groups;
}

// The group indices of a power of two n in [8, 65536] (an empty view if they cannot be built).
std::span<const std::int32_t> groupsOf(std::int64_t n) {
  // Needs a size that has passed stageLimit: 65536 gives index 16, the last slot, while n = 0
  // would give 64 and read past the array.
  const int log2n = std::countr_zero(static_cast<std::uint64_t>(n));
  // Acquire pairs with the release store in buildGroups, so a thread that sees the pointer also
  // sees the finished indices.
  if (const std::int32_t* idx = readyGroups[log2n].load(std::memory_order_acquire))
    return {idx, static_cast<std::size_t>(n / 8)};
  return buildGroups(n, log2n);
}

// The raw kernel behind the span entry's length tests, called straight and inlined into each
// front end (no spans passed on the stack): at the small sizes the layers in between are a
// visible part of the transform's time.
template <class C, class Raw>
[[gnu::always_inline]] inline bool radix8FrontEnd(std::span<C> dst, std::span<const C> src,
                                                  std::span<const C> twiddle,
                                                  std::span<C> scratch, std::int64_t minimum,
                                                  bool inverse, Raw raw) {
  const auto n = static_cast<std::int64_t>(src.size());
  const std::int64_t limit = stageLimit(n, minimum);
  // This must come before groupsOf, which indexes its cache without a range test.
  if (limit == 0) return false;
  using R = decltype(C::re);
  const R scale = directionScale<R>(n, inverse);
  return amd64::anySizeKernel(8, static_cast<std::size_t>(minimum), dst, src, twiddle, scratch,
                              groupsOf(n), raw, limit, inverse, scale);
}

template <class Kernel>
bool radix2Wrapper(std::span<Complex64> dst, std::span<const Complex64> src,
                   std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                   Kernel kernel) {
  // The table is chosen by the length of src alone; the other spans go to the kernel as they came.
  const auto table = avx512CodeletBitrev(static_cast<std::int64_t>(src.size()));
  if (table.empty()) return false;
  return kernel(dst, src, twiddle, scratch, table);
}

}  // namespace

// The three rules differ only in their minimum, which is repeated in the front-end list below and
// must agree with it. At n = 32 the minimum of 32 gives limit 8, while the minimum of 64 gives 0.
std::int64_t radix8AVX2Limit(std::int64_t n) { return stageLimit(n, 32); }
std::int64_t radix8AVX512Limit64(std::int64_t n) { return stageLimit(n, 64); }
std::int64_t radix8AVX512Limit128(std::int64_t n) { return stageLimit(n, 32); }

// The result is a view into the global vector, so resizing or reassigning that vector during a
// transform would leave the kernel with a dangling table.
std::span<const std::int64_t> avx512CodeletBitrev(std::int64_t n) {
  switch (n) {
    case 1024:
      return bitrevSize1024Radix2;
    case 4096:
      return bitrevSize4096Radix2;
    case 8192:
      return bitrevSize8192Radix2;
    case 16384:
      return bitrevSize16384Radix2;
    default:
      return {};
  }
}

#define OSTREL_RADIX8_FRONT_END(name, C, minimum, inverse, kernel)                         \
  bool name(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,          \
            std::span<C> scratch) {                                                        \
    return radix8FrontEnd<C>(dst, src, twiddle, scratch, minimum, inverse, amd64::kernel); \
  }
// Both directions run the same kernel and differ in the inverse flag and the scale.
OSTREL_RADIX8_FRONT_END(forwardRadix8AVX2Complex64, Complex64, 32, false, avx2::radix8Complex64)
OSTREL_RADIX8_FRONT_END(inverseRadix8AVX2Complex64, Complex64, 32, true, avx2::radix8Complex64)
OSTREL_RADIX8_FRONT_END(forwardRadix8AVX2Complex128, Complex128, 32, false,
                        avx2::radix8Complex128)
OSTREL_RADIX8_FRONT_END(inverseRadix8AVX2Complex128, Complex128, 32, true, avx2::radix8Complex128)
OSTREL_RADIX8_FRONT_END(forwardRadix8AVX512Complex64, Complex64, 64, false,
                        avx512::radix8Complex64)
OSTREL_RADIX8_FRONT_END(inverseRadix8AVX512Complex64, Complex64, 64, true, avx512::radix8Complex64)
OSTREL_RADIX8_FRONT_END(forwardRadix8AVX512Complex128, Complex128, 32, false,
                        avx512::radix8Complex128)
OSTREL_RADIX8_FRONT_END(inverseRadix8AVX512Complex128, Complex128, 32, true,
                        avx512::radix8Complex128)
#undef OSTREL_RADIX8_FRONT_END

bool forwardAVX512Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return radix2Wrapper(dst, src, twiddle, scratch, amd64::ForwardAVX512Complex64Asm);
}

// Shares the bit-reversal tables with the forward wrapper, as the permutation does not depend on
// direction; only the kernel differs.
bool inverseAVX512Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return radix2Wrapper(dst, src, twiddle, scratch, amd64::InverseAVX512Complex64Asm);
}

}  // namespace ostrel::fft::kernels
