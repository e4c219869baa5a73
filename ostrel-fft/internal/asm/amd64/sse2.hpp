#pragma once
// SSE2 codelets: double precision from 4 to 32768 points and one single-precision 4-point pair.
// SSE2 is part of x86-64, so these run on every processor the module loads on.
//
// Each transforms exactly N values: false, with nothing written, unless len(src) == N and dst,
// twiddle and scratch (and bitrev) hold at least N elements, tested in that order. twiddle is the
// forward table of N entries, exp(-2*pi*i*k/N); inverses conjugate it as they read it and scale by
// 1/N. dst may be src (same first element, lengths not compared). Products round every partial
// product and add with a sign mask, so results are fixed to the bit.
//
// scratch: the 4-point pairs and the forward 8-point radix-2 and radix-8 members never touch it;
// the 8-point inverses always build the unscaled result in scratch[0..8) and write it ×1/8 into
// dst; every other member builds the transform in scratch when dst is src (and then leaves there
// the result, or, in the members that scale on the way into dst, the unscaled result) and does not
// touch it otherwise.

#include <cstdint>
#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::amd64 {

using SSE2Codelet64 = bool(std::span<fftypes::Complex64> dst,
                           std::span<const fftypes::Complex64> src,
                           std::span<const fftypes::Complex64> twiddle,
                           std::span<fftypes::Complex64> scratch);
using SSE2Codelet128 = bool(std::span<fftypes::Complex128> dst,
                            std::span<const fftypes::Complex128> src,
                            std::span<const fftypes::Complex128> twiddle,
                            std::span<fftypes::Complex128> scratch);

SSE2Codelet64 ForwardSSE2Size4Radix4Complex64Asm;
SSE2Codelet64 InverseSSE2Size4Radix4Complex64Asm;

// 4 to 64 points: the 4- and 8-point members work in registers, the others in memory.
SSE2Codelet128 ForwardSSE2Size4Radix4Complex128Asm;
SSE2Codelet128 InverseSSE2Size4Radix4Complex128Asm;
SSE2Codelet128 ForwardSSE2Size8Radix2Complex128Asm;
SSE2Codelet128 InverseSSE2Size8Radix2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size8Radix4Complex128Asm;
SSE2Codelet128 InverseSSE2Size8Radix4Complex128Asm;
SSE2Codelet128 ForwardSSE2Size8Radix8Complex128Asm;
SSE2Codelet128 InverseSSE2Size8Radix8Complex128Asm;
SSE2Codelet128 ForwardSSE2Size16Radix2Complex128Asm;
SSE2Codelet128 InverseSSE2Size16Radix2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size16Radix4Complex128Asm;
SSE2Codelet128 InverseSSE2Size16Radix4Complex128Asm;
SSE2Codelet128 ForwardSSE2Size32Radix2Complex128Asm;
SSE2Codelet128 InverseSSE2Size32Radix2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size32Radix4Then2Complex128Asm;
SSE2Codelet128 InverseSSE2Size32Radix4Then2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size64Radix2Complex128Asm;
SSE2Codelet128 InverseSSE2Size64Radix2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size64Radix4Complex128Asm;
SSE2Codelet128 InverseSSE2Size64Radix4Complex128Asm;

// 128 to 16384 points: permuted loads or a permutation pass, then the stages by increasing span.
SSE2Codelet128 ForwardSSE2Size128Radix2Complex128Asm;
SSE2Codelet128 InverseSSE2Size128Radix2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size128Radix4Then2Complex128Asm;
SSE2Codelet128 InverseSSE2Size128Radix4Then2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size256Radix2Complex128Asm;
SSE2Codelet128 InverseSSE2Size256Radix2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size256Radix4Complex128Asm;
SSE2Codelet128 InverseSSE2Size256Radix4Complex128Asm;
SSE2Codelet128 ForwardSSE2Size512Radix2Complex128Asm;
SSE2Codelet128 InverseSSE2Size512Radix2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size512Radix4Then2Complex128Asm;
SSE2Codelet128 InverseSSE2Size512Radix4Then2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size1024Radix4Complex128Asm;
SSE2Codelet128 InverseSSE2Size1024Radix4Complex128Asm;
SSE2Codelet128 ForwardSSE2Size2048Radix4Then2Complex128Asm;
SSE2Codelet128 InverseSSE2Size2048Radix4Then2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size4096Radix4Complex128Asm;
SSE2Codelet128 InverseSSE2Size4096Radix4Complex128Asm;
SSE2Codelet128 ForwardSSE2Size8192Radix4Then2Complex128Asm;
SSE2Codelet128 InverseSSE2Size8192Radix4Then2Complex128Asm;
SSE2Codelet128 ForwardSSE2Size16384Radix4Complex128Asm;
SSE2Codelet128 InverseSSE2Size16384Radix4Complex128Asm;

// 32768 points: gathers its input through bitrev, which must hold the radix-4-then-2 order of
// 32768 points; only its first 32768 entries are read and they are not range-checked.
using SSE2Codelet128WithTable = bool(std::span<fftypes::Complex128> dst,
                                     std::span<const fftypes::Complex128> src,
                                     std::span<const fftypes::Complex128> twiddle,
                                     std::span<fftypes::Complex128> scratch,
                                     std::span<const std::int64_t> bitrev);
SSE2Codelet128WithTable ForwardSSE2Size32768Radix4Then2Complex128Asm;
SSE2Codelet128WithTable InverseSSE2Size32768Radix4Then2Complex128Asm;

}  // namespace ostrel::fft::amd64
