#include "ostrel-fft/internal/kernels/radix4_avx2.hpp"

#include <bit>
#include <cmath>

#include "ostrel-fft/internal/asm/amd64/avx2_abi.hpp"
#include "ostrel-fft/internal/asm/amd64/raw_args.hpp"
#include "ostrel-fft/internal/kernels/inverse_scale.hpp"
#include "ostrel-fft/internal/math/permutations.hpp"

namespace ostrel::fft::kernels {

using fftypes::Complex128;
using fftypes::Complex64;

constinit support::Immortal<std::array<radix4GroupIndexTable, 17>> radix4GroupIndexTables;

bool radix4AVX2SizeOK(std::int64_t n) {
  // A bit test: the baseline build has no popcount instruction, so has_single_bit is a call.
  return n >= 16 && n <= 65536 && (n & (n - 1)) == 0;
}

std::int64_t radix4AVX2Limit(std::int64_t n) {
  return std::countr_zero(static_cast<std::uint64_t>(n)) % 2 == 0 ? n : n / 2;
}

std::int64_t twiddleSizeRadix4AVX2(std::int64_t n) { return radix4AVX2SizeOK(n) ? n + 4 : 0; }
std::int64_t twiddleSizeRadix4AVX2Complex128(std::int64_t n) { return twiddleSizeRadix4AVX2(n); }

namespace {

template <class C>
void prepare(std::int64_t n, bool inverse, std::span<C> dst) {
  if (!radix4AVX2SizeOK(n) || dst.size() < static_cast<std::size_t>(n + 4)) return;
  using R = decltype(C::re);
  for (std::int64_t i = 0; i < n + 4; ++i) dst[i] = C{0, 0};
  const double sigma = inverse ? 1.0 : -1.0;
  const double base = (sigma + sigma) * 3.141592653589793;
  const auto dn = static_cast<double>(n);
  auto put = [&](std::int64_t at, std::int64_t e) {
    const double angle = (static_cast<double>(e) * base) / dn;
    double s = 0, c = 0;
    ::sincos(angle, &s, &c);
    dst[at] = C{static_cast<R>(c), static_cast<R>(s)};
  };
  const std::int64_t limit = radix4AVX2Limit(n);
  std::int64_t offset = 0;
  for (std::int64_t m = 4; 4 * m <= limit; m *= 4) {
    const std::int64_t step = n / (4 * m);
    for (std::int64_t r = 1; r <= 3; ++r) {
      for (std::int64_t j = 0; j < m; ++j) put(offset + j, (r * j * step) % n);
      offset += m;
    }
  }
  if (limit < n) {
    for (std::int64_t j = 0; j < n / 2; ++j) put(offset + j, j % n);
  }
}

// Builds the slot of a valid n on its first request; kept out of line so that the lookup of a
// built slot stays a load and a return.
[[gnu::noinline]] std::span<const std::int32_t> buildGroups(radix4GroupIndexTable& slot,
                                                            std::int64_t n) {
  std::call_once(slot.once, [&] {
    const auto perm = radix4AVX2Limit(n) == n ? math::ComputeBitReversalIndicesRadix4(n)
                                              : math::ComputeBitReversalIndicesRadix4Then2(n);
    if (perm.size() != static_cast<std::size_t>(n)) return;
    slot.idx.resize(static_cast<std::size_t>(n / 4));
    for (std::int64_t g = 0; g < n / 4; ++g) slot.idx[g] = static_cast<std::int32_t>(perm[4 * g]);
    slot.ready.store(slot.idx.data(), std::memory_order_release);
  });
  return slot.idx;
}

radix4GroupIndexTable& slotOf(std::int64_t n) {
  return radix4GroupIndexTables.value[std::countr_zero(static_cast<std::uint64_t>(n))];
}

// The group indices of a valid n.
std::span<const std::int32_t> groupsOf(std::int64_t n) {
  auto& slot = slotOf(n);
  if (const std::int32_t* idx = slot.ready.load(std::memory_order_acquire))
    return {idx, static_cast<std::size_t>(n / 4)};
  return buildGroups(slot, n);
}

// The length tests of the span entry, then the raw kernel as the last call (no spans passed on
// the stack, no registers saved around it): for the small sizes the layers in between cost as
// much as the transform.
template <auto Raw, bool Inverse, class C>
[[gnu::always_inline]] inline bool runWith(std::span<const std::int32_t> groups, std::span<C> dst,
                                           std::span<const C> src, std::span<const C> twiddle,
                                           std::span<C> scratch) {
  if (!amd64::anySizeLengthsOK(4, 16, dst, src, twiddle, scratch, groups)) return false;
  const auto n = static_cast<std::int64_t>(src.size());
  using R = decltype(C::re);
  return Raw(amd64::reals(dst), amd64::reals(src), amd64::reals(twiddle), amd64::reals(scratch),
             groups.data(), n, directionScale<R>(n, Inverse));
}

// The first request of a size builds its group indices: out of line, with the span entry's
// arguments, so that the other requests reach the kernel without a call in between.
template <auto Raw, bool Inverse, class C>
[[gnu::noinline]] bool runBuilding(std::span<C> dst, std::span<const C> src,
                                   std::span<const C> twiddle, std::span<C> scratch) {
  const auto n = static_cast<std::int64_t>(src.size());
  return runWith<Raw, Inverse>(buildGroups(slotOf(n), n), dst, src, twiddle, scratch);
}

template <auto Raw, bool Inverse, class C>
[[gnu::always_inline]] inline bool frontEnd(std::span<C> dst, std::span<const C> src,
                                            std::span<const C> twiddle, std::span<C> scratch) {
  const auto n = static_cast<std::int64_t>(src.size());
  if (!radix4AVX2SizeOK(n)) return false;
  if (const std::int32_t* idx = slotOf(n).ready.load(std::memory_order_acquire))
    return runWith<Raw, Inverse>({idx, static_cast<std::size_t>(n / 4)}, dst, src, twiddle,
                                 scratch);
  return runBuilding<Raw, Inverse>(dst, src, twiddle, scratch);
}

}  // namespace

void prepareTwiddleRadix4AVX2(std::int64_t n, bool inverse, std::span<Complex64> dst) {
  prepare(n, inverse, dst);
}

void prepareTwiddleRadix4AVX2Complex128(std::int64_t n, bool inverse, std::span<Complex128> dst) {
  prepare(n, inverse, dst);
}

std::span<const std::int32_t> radix4GroupIndices(std::int64_t n) {
  // An invalid size never reaches a slot, so it cannot leave the slot of a valid size empty.
  if (!radix4AVX2SizeOK(n)) return {};
  return groupsOf(n);
}

#define OSTREL_RADIX4_FRONT_END(name, C, inverse, raw)                            \
  bool name(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle, \
            std::span<C> scratch) {                                               \
    return frontEnd<amd64::avx2::raw, inverse>(dst, src, twiddle, scratch);       \
  }
OSTREL_RADIX4_FRONT_END(forwardRadix4AVX2Complex64, Complex64, false, radix4ForwardComplex64)
OSTREL_RADIX4_FRONT_END(inverseRadix4AVX2Complex64, Complex64, true, radix4InverseComplex64)
OSTREL_RADIX4_FRONT_END(forwardRadix4AVX2FusedComplex64, Complex64, false, radix4ForwardComplex64)
OSTREL_RADIX4_FRONT_END(inverseRadix4AVX2FusedComplex64, Complex64, true, radix4InverseComplex64)
OSTREL_RADIX4_FRONT_END(forwardRadix4AVX2Complex128, Complex128, false, radix4ForwardComplex128)
OSTREL_RADIX4_FRONT_END(inverseRadix4AVX2Complex128, Complex128, true, radix4InverseComplex128)
OSTREL_RADIX4_FRONT_END(forwardRadix4AVX2FusedComplex128, Complex128, false,
                        radix4ForwardComplex128)
OSTREL_RADIX4_FRONT_END(inverseRadix4AVX2FusedComplex128, Complex128, true,
                        radix4InverseComplex128)
#undef OSTREL_RADIX4_FRONT_END

}  // namespace ostrel::fft::kernels
