#pragma once
// SSE3 single-precision codelets of 8 to 32768 points (interleaved Complex64). Call them only on a
// processor with SSE3; they do not test for it.
//
// Each transforms exactly N values: false, with nothing written, unless len(src) == N and dst,
// twiddle and scratch (and bitrev) hold at least N elements, tested in that order. twiddle is the
// forward table of N entries, exp(-2*pi*i*k/N); inverses conjugate it as they read it and scale by
// 1/N. dst may be src (same first element, lengths not compared): the transform is then built in
// scratch, which afterwards holds the result (16-point radix-16: a copy of the input); with
// distinct arrays scratch is not touched. Results are fixed to the bit: every product rounds both
// partial products and joins them with one add-subtract.

#include <cstdint>
#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::amd64 {

using SSE3Codelet = bool(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                         std::span<const fftypes::Complex64> twiddle,
                         std::span<fftypes::Complex64> scratch);

SSE3Codelet ForwardSSE3Size8Radix2Complex64Asm;
SSE3Codelet InverseSSE3Size8Radix2Complex64Asm;
SSE3Codelet ForwardSSE3Size8Radix8Complex64Asm;
SSE3Codelet InverseSSE3Size8Radix8Complex64Asm;
SSE3Codelet ForwardSSE3Size16Radix16Complex64Asm;
SSE3Codelet InverseSSE3Size16Radix16Complex64Asm;
SSE3Codelet ForwardSSE3Size16Radix2Complex64Asm;
SSE3Codelet InverseSSE3Size16Radix2Complex64Asm;
SSE3Codelet ForwardSSE3Size16Radix4Complex64Asm;
SSE3Codelet InverseSSE3Size16Radix4Complex64Asm;
SSE3Codelet ForwardSSE3Size32Radix2Complex64Asm;
SSE3Codelet InverseSSE3Size32Radix2Complex64Asm;
SSE3Codelet ForwardSSE3Size32Radix4Then2Complex64Asm;
SSE3Codelet InverseSSE3Size32Radix4Then2Complex64Asm;
SSE3Codelet ForwardSSE3Size64Radix2Complex64Asm;
SSE3Codelet InverseSSE3Size64Radix2Complex64Asm;
SSE3Codelet ForwardSSE3Size64Radix4Complex64Asm;
SSE3Codelet InverseSSE3Size64Radix4Complex64Asm;
SSE3Codelet ForwardSSE3Size128Radix2Complex64Asm;
SSE3Codelet InverseSSE3Size128Radix2Complex64Asm;
SSE3Codelet ForwardSSE3Size128Radix4Then2Complex64Asm;
SSE3Codelet InverseSSE3Size128Radix4Then2Complex64Asm;
SSE3Codelet ForwardSSE3Size256Radix2Complex64Asm;
SSE3Codelet InverseSSE3Size256Radix2Complex64Asm;
SSE3Codelet ForwardSSE3Size256Radix4Complex64Asm;
SSE3Codelet InverseSSE3Size256Radix4Complex64Asm;
SSE3Codelet ForwardSSE3Size512Radix2Complex64Asm;
SSE3Codelet InverseSSE3Size512Radix2Complex64Asm;
SSE3Codelet ForwardSSE3Size512Radix4Then2Complex64Asm;
SSE3Codelet InverseSSE3Size512Radix4Then2Complex64Asm;
SSE3Codelet ForwardSSE3Size1024Radix4Complex64Asm;
SSE3Codelet InverseSSE3Size1024Radix4Complex64Asm;
SSE3Codelet ForwardSSE3Size2048Radix4Then2Complex64Asm;
SSE3Codelet InverseSSE3Size2048Radix4Then2Complex64Asm;
SSE3Codelet ForwardSSE3Size4096Radix4Complex64Asm;
SSE3Codelet InverseSSE3Size4096Radix4Complex64Asm;
SSE3Codelet ForwardSSE3Size8192Radix4Then2Complex64Asm;
SSE3Codelet InverseSSE3Size8192Radix4Then2Complex64Asm;
SSE3Codelet ForwardSSE3Size16384Radix4Complex64Asm;
SSE3Codelet InverseSSE3Size16384Radix4Complex64Asm;

// The 32768-point pair gathers its input through bitrev (the radix-4-then-2 order of 32768
// points); only its first 32768 entries are read and they are not range-checked.
using SSE3CodeletWithTable = bool(std::span<fftypes::Complex64> dst,
                                  std::span<const fftypes::Complex64> src,
                                  std::span<const fftypes::Complex64> twiddle,
                                  std::span<fftypes::Complex64> scratch,
                                  std::span<const std::int64_t> bitrev);
SSE3CodeletWithTable ForwardSSE3Size32768Radix4Then2Complex64Asm;
SSE3CodeletWithTable InverseSSE3Size32768Radix4Then2Complex64Asm;

}  // namespace ostrel::fft::amd64
