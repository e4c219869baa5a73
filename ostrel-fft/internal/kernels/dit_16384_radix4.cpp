// 16384-point radix-4 codelets in both precisions: the single-precision pair through two per-thread
// stage arrays, the double-precision pair alternating between dst and scratch.

#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

namespace {

// The work buffer A (dst, or scratch when dst and src start alike) and the other buffer B: stage 1
// into A, then B, A, ..., the last stage into A; copied to dst when A is scratch.
template <bool Inverse>
bool dit16384Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                        std::span<const Complex128> twiddle,
                        std::span<Complex128> scratch) noexcept {
  constexpr std::size_t n = 16384;
  if (!detail::lengthsHold<n>(dst, src, twiddle, scratch, bitrevSize16384Radix4)) return false;
  const bool shared = detail::sameStart(dst, src);
  Complex128* a = shared ? scratch.data() : dst.data();
  Complex128* b = shared ? dst.data() : scratch.data();
  Complex128* work =
      detail::radix4Alternating<n, Inverse>(src, twiddle, bitrevSize16384Radix4, a, b);
  detail::copyBack(n, work, dst);
  return true;
}

}  // namespace

bool forwardDIT16384Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) noexcept {
  return detail::ditRadix4Arrays<16384, false, true>(dst, src, twiddle, scratch,
                                                     bitrevSize16384Radix4);
}

bool inverseDIT16384Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) noexcept {
  return detail::ditRadix4Arrays<16384, true, true>(dst, src, twiddle, scratch,
                                                    bitrevSize16384Radix4);
}

bool forwardDIT16384Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch) noexcept {
  return dit16384Complex128<false>(dst, src, twiddle, scratch);
}

bool inverseDIT16384Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch) noexcept {
  return dit16384Complex128<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
