// The 32768-point SSE entries: the SSE codelets take the permutation table as an argument, so each
// entry passes on the views and the table's current view unaltered.

#include "ostrel-fft/internal/asm/amd64/sse2.hpp"
#include "ostrel-fft/internal/asm/amd64/sse3.hpp"
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

// The caller must already know that the processor has SSE3: no feature test happens here, and an
// SSE3 instruction on a processor without it raises an illegal-instruction fault.
bool forwardDIT32768Radix4Then2SSE3Complex64(std::span<Complex64> dst,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> twiddle,
                                             std::span<Complex64> scratch) noexcept {
  // The bool is the codelet's own; on false nothing here falls back to another kernel, so the
  // caller has to act on it.
  return amd64::ForwardSSE3Size32768Radix4Then2Complex64Asm(dst, src, twiddle, scratch,
                                                            bitrevSize32768Radix4Then2);
}

// Takes the same table as the forward entry, because the load order depends on the size and the
// radix sequence, not on the sign of the twiddle exponent.
bool inverseDIT32768Radix4Then2SSE3Complex64(std::span<Complex64> dst,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> twiddle,
                                             std::span<Complex64> scratch) noexcept {
  return amd64::InverseSSE3Size32768Radix4Then2Complex64Asm(dst, src, twiddle, scratch,
                                                            bitrevSize32768Radix4Then2);
}

// SSE2 belongs to the amd64 baseline, so this pair asks for no processor feature beyond the
// architecture, unlike the SSE3 pair.
bool forwardDIT32768Radix4Then2SSE2Complex128(std::span<Complex128> dst,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> twiddle,
                                              std::span<Complex128> scratch) noexcept {
  return amd64::ForwardSSE2Size32768Radix4Then2Complex128Asm(dst, src, twiddle, scratch,
                                                             bitrevSize32768Radix4Then2);
}

// One table serves both precisions and both directions, so a change to its order reaches all four
// entries here at once.
bool inverseDIT32768Radix4Then2SSE2Complex128(std::span<Complex128> dst,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> twiddle,
                                              std::span<Complex128> scratch) noexcept {
  return amd64::InverseSSE2Size32768Radix4Then2Complex128Asm(dst, src, twiddle, scratch,
                                                             bitrevSize32768Radix4Then2);
}

}  // namespace ostrel::fft::kernels
