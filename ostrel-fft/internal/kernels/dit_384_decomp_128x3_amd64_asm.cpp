/*
 * Computes 384-point transforms in two precisions by splitting them into three rows of 128
 * elements. The forward mixes the rows with a radix-3 step, applies twiddles, transforms each row
 * into a pooled array and interleaves the rows into dst; the inverse undoes these steps in reverse
 * order. Road<C> supplies the pools, tables and helpers of one precision, so one template per
 * direction serves both. initDIT384Sub128Twiddles must have run before a call takes the vector
 * road; the portable road builds its own table when first needed.
 */
#include "ostrel-fft/internal/kernels/dit_384_decomp_128x3_amd64_asm.hpp"

#include <algorithm>
#include <new>
#include <type_traits>
#include <vector>

#include "ostrel-fft/internal/asm/amd64/elementwise_avx2.hpp"
#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/kernels/complex.hpp"
#include "ostrel-fft/internal/kernels/radix4_avx2.hpp"
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "support/immortal.hpp"

namespace ostrel::fft::kernels {

using fftypes::Complex128;
using fftypes::Complex64;

constinit std::span<const Complex64> dit384Sub128FwdTwiddleC64;
constinit std::span<const Complex64> dit384Sub128InvTwiddleC64;
constinit std::span<const Complex128> dit384Sub128FwdTwiddleC128;
constinit std::span<const Complex128> dit384Sub128InvTwiddleC128;

namespace {
// Storage behind the four public spans; being static, it keeps them valid for the whole process.
// The length adds up as 3·4 + 3·16 + 64 + 8 = 132.
constinit std::array<Complex64, 132> fwd64{};
constinit std::array<Complex64, 132> inv64{};
constinit std::array<Complex128, 132> fwd128{};
constinit std::array<Complex128, 132> inv128{};
}  // namespace

std::array<Complex64, 132> newDIT384Sub128TwiddleC64(bool inverse) noexcept {
  std::array<Complex64, 132> t{};
  prepareTwiddleRadix4AVX2(128, inverse, t);
  return t;
}

std::array<Complex128, 132> newDIT384Sub128TwiddleC128(bool inverse) noexcept {
  std::array<Complex128, 132> t{};
  prepareTwiddleRadix4AVX2Complex128(128, inverse, t);
  return t;
}

// Each array is filled before its span is pointed at it, and the span views the static array, not
// the returned temporary. Nothing here locks, so no transform may run on another thread meanwhile.
void initDIT384Sub128Twiddles() noexcept {
  fwd64 = newDIT384Sub128TwiddleC64(false);
  dit384Sub128FwdTwiddleC64 = fwd64;
  inv64 = newDIT384Sub128TwiddleC64(true);
  dit384Sub128InvTwiddleC64 = inv64;
  fwd128 = newDIT384Sub128TwiddleC128(false);
  dit384Sub128FwdTwiddleC128 = fwd128;
  inv128 = newDIT384Sub128TwiddleC128(true);
  dit384Sub128InvTwiddleC128 = inv128;
}

namespace {

constexpr std::size_t kN = 384;
constexpr std::size_t kSub = 128;

// The running processor takes the vector road only with AVX2 and FMA.
bool vectorRoad() noexcept { return cpu::UsesAVX2(cpu::DetectFeatures()); }

// The 128-entry forward table the portable 128-point parts use, built on first use. An array, so
// nothing frees it at exit; empty (the part then refuses) while memory for its build is lacking,
// and built on a later call.
template <class C>
std::span<const C> portableTable128() noexcept {
  // A throw inside the initializer leaves the static unbuilt, which is what lets a later call try
  // again; threads arriving together wait for a single build.
  try {
    static const std::array<C, kSub> table = [] {
      const std::vector<C> f = math::ComputeTwiddleFactors<C>(kSub);
      // A table of the wrong length takes the same path as lack of memory; copying it would
      // overrun t or leave its tail unset.
      if (f.size() != kSub) throw std::bad_alloc();
      std::array<C, kSub> t;
      std::copy(f.begin(), f.end(), t.begin());
      return t;
    }();
    return table;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// The radix-3 step as the vector helper computes it, each operation rounded on its own: s = b + c,
// d = b - c, t = a + s·(-0.5), u = (-+i·d)·(sqrt(3)/2); a + s, t + u, t - u.
template <bool Inverse, class C>
void radix3Portable(C* w) noexcept {
  using R = Real<C>;
  // Despite its name, half is negative, so adding s · half subtracts half the sum. With a = b = c
  // = 1: s = 2, t = 0, u = 0, and the rows become 3, 0, 0.
  const R half = R(-0.5);
  const R root = std::is_same_v<C, Complex64> ? R(0.8660254F) : R(0.8660254037844386);
  for (std::size_t k = 0; k < kSub; ++k) {
    const C a = w[k];
    const C s = add(w[k + kSub], w[k + 2 * kSub]);
    const C d = sub(w[k + kSub], w[k + 2 * kSub]);
    const C t{a.re + s.re * half, a.im + s.im * half};
    // The sign of i is the only difference between directions; flipping it swaps what rows 1 and 2
    // receive.
    const C r = Inverse ? mulI(d) : mulNegI(d);
    const C u{r.re * root, r.im * root};
    w[k] = add(a, s);
    w[k + kSub] = add(t, u);
    w[k + 2 * kSub] = sub(t, u);
  }
}

// Row 0 is left alone because its factor is tw[0]'s power, 1. Row 2 steps through the table twice
// as fast: at k = 127 row 1 uses tw[127] and row 2 uses tw[254], still inside the 384 entries.
template <bool Conjugate, class C>
void twiddlePortable(C* w, std::span<const C> tw) noexcept {
  for (std::size_t k = 0; k < kSub; ++k) {
    w[kSub + k] = mul(w[kSub + k], twiddleFor<Conjugate>(tw[k]));
    w[2 * kSub + k] = mul(w[2 * kSub + k], twiddleFor<Conjugate>(tw[2 * k]));
  }
}

// The pieces of one precision.
template <class C>
struct Road;

// radix3 and twiddles are vector helpers only, called after vectorRoad() has said yes; sub128
// covers both roads itself. The two specializations must keep the same member names, since
// forward384 and inverse384 reach them through C.
template <>
struct Road<Complex64> {
  static auto& outPool() { return dit384OutPoolC64; }
  static auto& subPool() { return dit384SubScratchPoolC64; }
  static std::span<const Complex64> table(bool inverse) {
    return inverse ? dit384Sub128InvTwiddleC64 : dit384Sub128FwdTwiddleC64;
  }
  static void radix3(std::span<Complex64> w, bool inverse) {
    inverse ? amd64::Radix3Butterflies384InverseComplex64Asm(w)
            : amd64::Radix3Butterflies384ForwardComplex64Asm(w);
  }
  static void twiddles(std::span<Complex64> w, std::span<const Complex64> tw, bool conj) {
    conj ? amd64::ApplyConjTwiddle384Complex64Asm(w, tw)
         : amd64::ApplyTwiddle384Complex64Asm(w, tw);
  }
  static bool sub128(bool vector, bool inverse, std::span<Complex64> d,
                     std::span<const Complex64> s, std::span<Complex64> scratch) {
    if (vector) {
      return inverse ? inverseRadix4AVX2Complex64(d, s, table(true), scratch)
                     : forwardRadix4AVX2Complex64(d, s, table(false), scratch);
    }
    // Both portable directions share this forward table, unlike the vector calls above, which need
    // a table per direction. An empty table makes the codelet return false, and the caller passes
    // that on.
    const auto tw = portableTable128<Complex64>();
    return inverse ? inverseDIT128Radix4Then2Complex64(d, s, tw, scratch)
                   : forwardDIT128Radix4Then2Complex64(d, s, tw, scratch);
  }
  static constexpr float third = 0.33333334F;
};

template <>
struct Road<Complex128> {
  static auto& outPool() { return dit384OutPoolC128; }
  static auto& subPool() { return dit384SubScratchPoolC128; }
  static std::span<const Complex128> table(bool inverse) {
    return inverse ? dit384Sub128InvTwiddleC128 : dit384Sub128FwdTwiddleC128;
  }
  static void radix3(std::span<Complex128> w, bool inverse) {
    inverse ? amd64::Radix3Butterflies384InverseComplex128Asm(w)
            : amd64::Radix3Butterflies384ForwardComplex128Asm(w);
  }
  static void twiddles(std::span<Complex128> w, std::span<const Complex128> tw, bool conj) {
    conj ? amd64::ApplyConjTwiddle384Complex128Asm(w, tw)
         : amd64::ApplyTwiddle384Complex128Asm(w, tw);
  }
  static bool sub128(bool vector, bool inverse, std::span<Complex128> d,
                     std::span<const Complex128> s, std::span<Complex128> scratch) {
    if (vector) {
      return inverse ? inverseRadix4AVX2Complex128(d, s, table(true), scratch)
                     : forwardRadix4AVX2Complex128(d, s, table(false), scratch);
    }
    const auto tw = portableTable128<Complex128>();
    return inverse ? inverseDIT128Radix4Then2Complex128(d, s, tw, scratch)
                   : forwardDIT128Radix4Then2Complex128(d, s, tw, scratch);
  }
  static constexpr double third = 0.3333333333333333;
};

// Longer views are accepted, but only the first 384 elements take part.
template <class C>
bool lengthsHold384(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                    std::span<C> scratch) noexcept {
  return dst.size() >= kN && src.size() >= kN && twiddle.size() >= kN && scratch.size() >= kN;
}

template <class C>
bool forward384(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                std::span<C> scratch) noexcept {
  if (!lengthsHold384(dst, src, twiddle, scratch)) return false;
  // Asked once per call, so that the radix-3 step, the twiddles and the 128-point parts all stay
  // on the same road.
  const bool vector = vectorRoad();
  // Taken before anything is written: scratch may be src, which a refusal must leave intact.
  auto subLease = Road<C>::subPool().take();
  auto outLease = Road<C>::outPool().take();
  const std::span<C> sub = subLease.view();
  const std::span<C> out = outLease.view();
  if (sub.empty() || out.empty()) return false;
  const std::span<C> work = scratch.first(kN);
  // When scratch starts at src the data is already in place, and the steps below then overwrite
  // src.
  if (work.data() != src.data()) {
    for (std::size_t i = 0; i < kN; ++i) work[i] = src[i];
  }
  if (vector) {
    Road<C>::radix3(work, false);
    Road<C>::twiddles(work, twiddle, false);
  } else {
    radix3Portable<false>(work.data());
    twiddlePortable<false>(work.data(), twiddle);
  }
  // Results go to a pooled array because the interleaving that follows cannot be done in place. A
  // refusal here comes after scratch has been written, but before the first store through dst.
  for (std::size_t k2 = 0; k2 < 3; ++k2) {
    if (!Road<C>::sub128(vector, false, out.subspan(kSub * k2, kSub),
                         std::span<const C>(work).subspan(kSub * k2, kSub), sub)) {
      return false;
    }
  }
  // Row k2 holds the outputs whose index leaves remainder k2 when divided by 3: out[128·2 + 5] =
  // out[261] goes to dst[17].
  for (std::size_t k1 = 0; k1 < kSub; ++k1) {
    for (std::size_t k2 = 0; k2 < 3; ++k2) dst[3 * k1 + k2] = out[kSub * k2 + k1];
  }
  return true;
}

template <class C>
bool inverse384(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                std::span<C> scratch) noexcept {
  if (!lengthsHold384(dst, src, twiddle, scratch)) return false;
  const bool vector = vectorRoad();
  auto inLease = Road<C>::outPool().take();
  const std::span<C> in = inLease.view();
  if (in.empty()) return false;
  // Undoes the forward's interleaving: src[17] goes to in[261]. All of src is read into the pooled
  // array before scratch or dst is written, so either may share its storage.
  for (std::size_t k1 = 0; k1 < kSub; ++k1) {
    for (std::size_t k2 = 0; k2 < 3; ++k2) in[kSub * k2 + k1] = src[3 * k1 + k2];
  }
  auto subLease = Road<C>::subPool().take();
  const std::span<C> sub = subLease.view();
  // Only pooled memory has been written so far, so this refusal leaves the caller's arrays intact;
  // inLease gives its array back on return.
  if (sub.empty()) return false;
  const std::span<C> work = scratch.first(kN);
  for (std::size_t k2 = 0; k2 < 3; ++k2) {
    if (!Road<C>::sub128(vector, true, work.subspan(kSub * k2, kSub),
                         std::span<const C>(in).subspan(kSub * k2, kSub), sub)) {
      return false;
    }
  }
  // The forward's order reversed: conjugate twiddles come off before the radix-3 step recombines
  // the rows.
  if (vector) {
    Road<C>::twiddles(work, twiddle, true);
    Road<C>::radix3(work, true);
  } else {
    twiddlePortable<true>(work.data(), twiddle);
    radix3Portable<true>(work.data());
  }
  // Only the factor 1/3 is applied here; the full 1/384 relies on the 128-point inverses
  // contributing 1/128. Each element is read and written at the same index, so dst may start at
  // scratch.
  for (std::size_t i = 0; i < kN; ++i) dst[i] = scaleParts(work[i], Road<C>::third);
  return true;
}

}  // namespace

namespace {
// Constant initialization makes the pools usable from other static initializers. Each grows to the
// largest number of leases held at once.
constinit support::Immortal<detail::BufferPool<Complex64, 384>> outPool64;
constinit support::Immortal<detail::BufferPool<Complex64, 128>> subPool64;
constinit support::Immortal<detail::BufferPool<Complex128, 384>> outPool128;
constinit support::Immortal<detail::BufferPool<Complex128, 128>> subPool128;
}  // namespace

constinit detail::BufferPool<Complex64, 384>& dit384OutPoolC64 = outPool64.value;
constinit detail::BufferPool<Complex64, 128>& dit384SubScratchPoolC64 = subPool64.value;
constinit detail::BufferPool<Complex128, 384>& dit384OutPoolC128 = outPool128.value;
constinit detail::BufferPool<Complex128, 128>& dit384SubScratchPoolC128 = subPool128.value;

// Returns false when a view has fewer than 384 elements, or when a pooled array or the portable
// table cannot be had.
bool forwardDIT384MixedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  return forward384(dst, src, twiddle, scratch);
}
bool inverseDIT384MixedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  return inverse384(dst, src, twiddle, scratch);
}
// Double precision has its own pools and its own portable table, so it can be refused for lack of
// memory while single precision still runs.
bool forwardDIT384MixedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept {
  return forward384(dst, src, twiddle, scratch);
}
bool inverseDIT384MixedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept {
  return inverse384(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
