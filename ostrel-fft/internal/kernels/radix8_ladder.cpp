/*
 * Runs a transform in steps: the lengths are checked and a work buffer chosen, the first stage
 * gathers the inputs into it, the later stages combine them in place, and a copy follows if the
 * work was done in scratch. A running offset into the twiddle table links the stages, so the table
 * builder and the stages must visit the spans in the same order with the same row sizes. The
 * shared state is the group index table, filled once per size under call_once.
 */
#include "ostrel-fft/internal/kernels/radix8_ladder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <mutex>
#include <vector>

#include "ostrel-fft/internal/kernels/butterflies.hpp"
#include "ostrel-fft/internal/kernels/complex.hpp"
#include "ostrel-fft/internal/math/permutations.hpp"
#include "support/immortal.hpp"

namespace ostrel::fft::kernels {

namespace {

constexpr std::int64_t kMinSize = 8;
constexpr std::int64_t kMaxSize = 65536;
constexpr double kPi = 3.141592653589793;

// idx is written only inside the call_once on once, and readers pass through the same call_once
// first, so they see it complete.
struct radix8GroupIndexTable {
  std::once_flag once;
  std::vector<std::int32_t> idx;
};

// Slot log2 n; slots 3 .. 16 are used. Never destroyed: readers may hold a view at exit.
constinit support::Immortal<std::array<radix8GroupIndexTable, 17>> radix8GroupIndexTables;

// The prologue's result: the n-element work view, the group indices and the shape.
template <class C>
struct Prologue {
  std::span<C> work;
  std::span<const std::int32_t> groups;
  Radix8Shape shape;
  // Stays false in the value-initialized result that each rejection returns.
  bool ok = false;
};

// Checks everything before the first write, so a rejected call leaves dst and scratch as they
// were. Longer buffers are accepted; n comes from src alone.
template <class C>
Prologue<C> radix8Prologue(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                           std::span<C> scratch) {
  const auto n = static_cast<std::int64_t>(src.size());
  const Radix8Shape shape = radix8Limit(n);
  const auto un = static_cast<std::size_t>(n);
  if (!shape.ok || dst.size() < un || scratch.size() < un ||
      static_cast<std::int64_t>(twiddle.size()) < twiddleSizeRadix8(n)) {
    return {};
  }
  const std::span<const std::int32_t> groups = radix8GroupIndices(n);
  // The slot stays empty when its permutation could not be built; the call then fails here instead
  // of reading through an empty table.
  if (groups.size() != un / 8) {
    return {};
  }
  // The first stage reads src at scattered places while it fills work in a row, so working in src
  // itself would overwrite inputs not yet read. Only equal starts are detected: dst and src must
  // be the same range or not overlap.
  std::span<C> work = dst.data() == src.data() ? scratch.first(un) : dst.first(un);
  return {work, groups, shape, true};
}

// The 8-point butterfly on x, the results stored part by part at out[k·stride]. Forced inline and
// unrolled so the eight values stay in registers (an out-of-line call took them through the stack).
template <bool Inverse, class C>
[[gnu::always_inline]] inline void butterfly8Store(const std::array<C, 8>& x, C* out,
                                                   std::size_t stride) noexcept {
  // All eight results exist before the first store, so out may be the place the inputs were loaded
  // from, as in radix8Stage.
  const std::array<C, 8> y =
      detail::butterfly8<Inverse>(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
#pragma GCC unroll 8
  for (std::size_t k = 0; k < 8; ++k) {
    store(out + k * stride, y[k]);
  }
}

// First-stage butterflies g0 .. g1: inputs src[base + r·s] (scaled by 1/n in the inverse), the
// outputs in a row at work[8g]. base is masked to the first eighth, so any group table keeps
// the reads inside src; the size's own table already lies there.
template <bool Inverse, class C>
inline void radix8FirstStage(C* work, const C* src, const std::int32_t* groups, std::size_t n,
                             std::size_t g0, std::size_t g1) noexcept {
  const std::size_t s = n / 8;
  // n is a power of two, so 1/n is exact in both precisions.
  const Real<C> scale = Real<C>(1) / static_cast<Real<C>>(n);
  for (std::size_t g = g0; g < g1; ++g) {
    // s is a power of two, so s - 1 is a bit mask. With n = 64, s = 8 and base is at most 7, so
    // the last read is 7 + 7·8 = 63.
    const std::size_t base = static_cast<std::size_t>(groups[g]) & (s - 1);
    std::array<C, 8> x;
#pragma GCC unroll 8
    for (std::size_t r = 0; r < 8; ++r) {
      x[r] = src[base + r * s];
      if constexpr (Inverse) {
        x[r] = scaleParts(x[r], scale);
      }
    }
    butterfly8Store<Inverse>(x, work + 8 * g, 1);
  }
}

// The radix-8 stage of span m on the blocks of 8m elements in work[b0, b1); the stage's seven
// twiddle rows start at tw.
template <bool Inverse, class C>
inline void radix8Stage(C* work, const C* tw, std::size_t m, std::size_t b0,
                        std::size_t b1) noexcept {
  // b0 and b1 must be multiples of 8m, or the last block would run past b1.
  for (std::size_t b = b0; b < b1; b += 8 * m) {
    for (std::size_t j = 0; j < m; ++j) {
      C* const at = work + b + j;
      std::array<C, 8> x;
      x[0] = at[0];
#pragma GCC unroll 8
      for (std::size_t r = 1; r < 8; ++r) {
        // Leg 0 has the factor 1 and no row, hence r - 1. For m = 8, r = 3, j = 5, the element
        // at[24] takes tw[21].
        x[r] = mul(at[r * m], tw[(r - 1) * m + j]);
      }
      butterfly8Store<Inverse>(x, at, m);
    }
  }
}

// Elements per cache block: the first stage and the radix-8 stages whose blocks fit run block by
// block while the block is in L1; each value sees the same operations in the same order.
template <class C>
inline constexpr std::size_t radix8CacheBlock = 32768 / sizeof(C);

// The first stage and the radix-8 stages; returns the offset of the tail rows.
template <bool Inverse, class C>
std::size_t radix8Stages(C* work, const C* src, const std::int32_t* groups, const C* twiddle,
                         std::size_t n, std::size_t limit) noexcept {
  // Both values are powers of two, so the blocks divide n evenly and each starts on a boundary of
  // every span run inside it.
  const std::size_t block = std::min(n, radix8CacheBlock<C>);
  std::size_t inBlock = 8;  // the first span that does not fit a block
  for (std::size_t b = 0; b < n; b += block) {
    // Eight outputs per butterfly: elements b to b + block come from butterflies b/8 to (b +
    // block)/8.
    radix8FirstStage<Inverse>(work, src, groups, n, b / 8, (b + block) / 8);
    std::size_t offset = 0;
    std::size_t m = 8;
    // A stage may run here only if its 8m elements lie within one block, since it needs the
    // earlier stages finished on all of them.
    for (; 8 * m <= limit && 8 * m <= block; m *= 8) {
      radix8Stage<Inverse>(work, twiddle + offset, m, b, b + block);
      offset += 7 * m;
    }
    // The loop bounds do not depend on b, so each block ends at the same m.
    inBlock = m;
  }
  std::size_t offset = 0;
  // Recounts the table entries used by the stages run in blocks. For n = 65536 with 4096-element
  // blocks, m = 8, 64 and 512 used 7·584 = 4088 entries, and the loop below starts at m = 4096.
  for (std::size_t m = 8; m < inBlock; m *= 8) offset += 7 * m;
  for (std::size_t m = inBlock; 8 * m <= limit; m *= 8) {
    radix8Stage<Inverse>(work, twiddle + offset, m, 0, n);
    offset += 7 * m;
  }
  return offset;
}

// A tail of 1 matches neither branch and leaves work as it is.
template <bool Inverse, class C>
void radix8Tail(C* work, const C* tw, std::size_t n, std::size_t tail) noexcept {
  if (tail == 2) {
    const std::size_t h = n / 2;
    for (std::size_t j = 0; j < h; ++j) {
      const C t = mul(tw[j], work[j + h]);
      // The difference goes first because it needs the old work[j], which the next line replaces.
      work[j + h] = sub(work[j], t);
      work[j] = add(work[j], t);
    }
  } else if (tail == 4) {
    const std::size_t q = n / 4;
    for (std::size_t j = 0; j < q; ++j) {
      const C x0 = work[j];
      // The three rows of q entries follow each other in tw, for legs 1, 2 and 3; leg 0 needs no
      // factor.
      const C x1 = mul(work[j + q], tw[j]);
      const C x2 = mul(work[j + 2 * q], tw[q + j]);
      const C x3 = mul(work[j + 3 * q], tw[2 * q + j]);
      const std::array<C, 4> y = detail::fourPoint<Inverse>(x0, x1, x2, x3);
#pragma GCC unroll 4
      for (std::size_t p = 0; p < 4; ++p) {
        store(work + j + p * q, y[p]);
      }
    }
  }
}

template <bool Inverse, class C>
bool radix8Transform(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                     std::span<C> scratch) {
  const Prologue<C> p = radix8Prologue(dst, src, twiddle, scratch);
  if (!p.ok) {
    return false;
  }
  const std::size_t n = src.size();
  C* const work = p.work.data();
  const std::size_t offset = radix8Stages<Inverse>(work, src.data(), p.groups.data(),
                                                   twiddle.data(), n,
                                                   static_cast<std::size_t>(p.shape.limit));
  radix8Tail<Inverse>(work, twiddle.data() + offset, n, static_cast<std::size_t>(p.shape.tail));
  // True only when the prologue chose scratch, that is, for an in-place call.
  if (work != dst.data()) {
    for (std::size_t i = 0; i < n; ++i) {
      dst[i] = work[i];
    }
  }
  return true;
}

template <class C>
void prepareTwiddleRadix8(std::int64_t n, bool inverse, std::span<C> dst) {
  const Radix8Shape shape = radix8Limit(n);
  if (!shape.ok || static_cast<std::int64_t>(dst.size()) < n + 8) {
    return;
  }
  const auto un = static_cast<std::size_t>(n);
  // The rows written below take n - 8 entries, so the last 16 keep these zeros.
  for (std::size_t i = 0; i < un + 8; ++i) {
    dst[i] = C{0, 0};
  }
  const double sigma = inverse ? 1.0 : -1.0;
  const double base = (sigma + sigma) * kPi;
  // Angles and sines are computed in double and narrowed last, so a single-precision entry is not
  // built up from rounded single-precision steps.
  const auto entry = [&](std::uint64_t e) {
    const double angle = (static_cast<double>(e) * base) / static_cast<double>(n);
    double s = 0;
    double c = 0;
    ::sincos(angle, &s, &c);
    return C{static_cast<Real<C>>(c), static_cast<Real<C>>(s)};
  };
  const auto limit = static_cast<std::uint64_t>(shape.limit);
  const auto un64 = static_cast<std::uint64_t>(n);
  std::size_t offset = 0;
  // Same start, bound and growth as the loops in radix8Stages; a change to one must be made in the
  // other.
  for (std::uint64_t m = 8; 8 * m <= limit; m *= 8) {
    const std::uint64_t step = un64 / (8 * m);
    for (std::uint64_t r = 1; r <= 7; ++r) {
      for (std::uint64_t j = 0; j < m; ++j) {
        // For n = 512, m = 8, the step is 8; r = 3, j = 5 gives exponent 120, and 120/512 of a
        // turn is 15/64, the factor for a 64-point block.
        dst[offset + j] = entry((r * j * step) % un64);
      }
      offset += m;
    }
  }
  const auto tail = static_cast<std::uint64_t>(shape.tail);
  // Runs no round for tail 1, one row of n/2 for tail 2 and three rows of n/4 for tail 4, in the
  // order radix8Tail reads them.
  for (std::uint64_t d = 1; d < tail; ++d) {
    for (std::uint64_t j = 0; j < un64 / tail; ++j) {
      dst[offset + j] = entry((d * j) % un64);
    }
    offset += un64 / tail;
  }
}

}  // namespace

bool radix8SizeOK(std::int64_t n) {
  // One unsigned comparison tests both ends: n = 4 gives -4, which becomes a huge value and fails.
  // The bit test then sees only positive n.
  return static_cast<std::uint64_t>(n - kMinSize) <= static_cast<std::uint64_t>(kMaxSize - kMinSize) &&
         (n & (n - 1)) == 0;
}

Radix8Shape radix8Limit(std::int64_t n) {
  if (!radix8SizeOK(n)) {
    return {};
  }
  // The limit is always a power of 8 and limit·tail = n: 1024 has k = 10, remainder 1, so (512,
  // 2); 32 has k = 5, remainder 2, so (8, 4).
  const int k = std::countr_zero(static_cast<std::uint64_t>(n));
  switch (k % 3) {
    case 0:
      return {n, 1, true};
    case 1:
      return {n / 2, 2, true};
    default:
      return {n / 4, 4, true};
  }
}

std::int64_t twiddleSizeRadix8(std::int64_t n) { return radix8SizeOK(n) ? n + 8 : 0; }

void prepareTwiddleRadix8Complex64(std::int64_t n, bool inverse, std::span<fftypes::Complex64> dst) {
  prepareTwiddleRadix8(n, inverse, dst);
}

void prepareTwiddleRadix8Complex128(std::int64_t n, bool inverse, std::span<fftypes::Complex128> dst) {
  prepareTwiddleRadix8(n, inverse, dst);
}

std::span<const std::int32_t> radix8GroupIndices(std::int64_t n) {
  const Radix8Shape shape = radix8Limit(n);
  if (!shape.ok) {
    return {};
  }
  radix8GroupIndexTable& slot = radix8GroupIndexTables.value[std::countr_zero(static_cast<std::uint64_t>(n))];
  // Threads asking for the same new size wait for one build, while other sizes use their own
  // slots. If the build throws, the flag stays unset and the next request tries again.
  std::call_once(slot.once, [&] {
    std::vector<std::int64_t> perm;
    if (shape.tail == 1) {
      perm = math::ComputePermutationIndices(n, 8);
    } else {
      perm = math::detail::computeSplitThenDigitReversal(n, 8, shape.tail);
    }
    if (static_cast<std::int64_t>(perm.size()) != n) {
      // A normal return still marks the slot as done, so this size stays empty and its transforms
      // keep returning false.
      return;
    }
    std::vector<std::int32_t> idx(static_cast<std::size_t>(n / 8));
    for (std::size_t g = 0; g < idx.size(); ++g) {
      // Only the first source index of each group of eight is kept; the first stage finds the
      // other seven by adding multiples of n/8.
      idx[g] = static_cast<std::int32_t>(perm[8 * g]);
    }
    slot.idx = std::move(idx);
  });
  // The vector is not changed after its build, so the returned view stays valid.
  return slot.idx;
}

bool forwardRadix8Complex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                            std::span<const fftypes::Complex64> twiddle, std::span<fftypes::Complex64> scratch) {
  return radix8Transform<false>(dst, src, twiddle, scratch);
}

bool inverseRadix8Complex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                            std::span<const fftypes::Complex64> twiddle, std::span<fftypes::Complex64> scratch) {
  // The template flag selects the butterfly's direction and the 1/n scaling at compile time; the
  // twiddle signs come from the caller's table.
  return radix8Transform<true>(dst, src, twiddle, scratch);
}

bool forwardRadix8Complex128(std::span<fftypes::Complex128> dst, std::span<const fftypes::Complex128> src,
                             std::span<const fftypes::Complex128> twiddle,
                             std::span<fftypes::Complex128> scratch) {
  return radix8Transform<false>(dst, src, twiddle, scratch);
}

bool inverseRadix8Complex128(std::span<fftypes::Complex128> dst, std::span<const fftypes::Complex128> src,
                             std::span<const fftypes::Complex128> twiddle,
                             std::span<fftypes::Complex128> scratch) {
  return radix8Transform<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
