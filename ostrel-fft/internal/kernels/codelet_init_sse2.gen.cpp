// SSE registration rows. Single precision: the 4-point pair at level sse2, every larger codelet
// at sse3 (they use SSE3 instructions); double precision: all at sse2. None takes a prepared
// table.

#include "ostrel-fft/internal/asm/amd64/sse2.hpp"
#include "ostrel-fft/internal/asm/amd64/sse3.hpp"
#include "ostrel-fft/internal/kernels/codelet_registry.hpp"
#include "ostrel-fft/internal/kernels/codelet_rows.hpp"
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {
namespace {

using namespace ostrel::fft::amd64;
using fftypes::Complex128;
using fftypes::Complex64;
using fftypes::KernelTypeCore;
using fftypes::KernelTypeDIT;
using fftypes::SIMDSSE2;
using fftypes::SIMDSSE3;

// n is pasted into the codelet name, so it must be a bare number: 16 with Radix4 gives
// SSE3Size16Radix4Complex64Asm. The same n also becomes the size of the row, so name and size
// cannot drift apart. The signature is still written by hand and has to be kept in step.
#define OSTREL_SSE3(n, scheme, sig, prio, type) \
  {n, OSTREL_PAIR_ASM(SSE3Size##n##scheme##Complex64Asm), SIMDSSE3, sig, prio, type}
// The level and the precision are tied together: this form names Complex128 codelets only. The
// single-precision 4-point codelet is also SSE2 and therefore cannot use it.
#define OSTREL_SSE2(n, scheme, sig, prio, type) \
  {n, OSTREL_PAIR_ASM(SSE2Size##n##scheme##Complex128Asm), SIMDSSE2, sig, prio, type}

// The first and last rows are spelled out because their names do not fit OSTREL_SSE3: the first is
// an SSE2 codelet, and the last goes through OSTREL_PAIR without the Size and Asm parts. Both
// 128-point rows have priority 17, so the number does not separate them; the radix-4-then-2 row is
// registered first. From 1024 points on there is one row per size, and 384 and 65536 points have
// none.
constexpr CodeletRow<Complex64> sseRows64[] = {
    {4, OSTREL_PAIR_ASM(SSE2Size4Radix4Complex64Asm), SIMDSSE2, "dit4_radix4_sse2", 5,
     KernelTypeDIT},
    OSTREL_SSE3(8, Radix2, "dit8_radix2_sse3", 18, KernelTypeDIT),
    OSTREL_SSE3(8, Radix8, "dit8_radix8_sse3", 30, KernelTypeCore),
    OSTREL_SSE3(16, Radix16, "dit16_radix16_sse3", 40, KernelTypeDIT),
    OSTREL_SSE3(16, Radix2, "dit16_radix2_sse3", 17, KernelTypeDIT),
    OSTREL_SSE3(16, Radix4, "dit16_radix4_sse3", 18, KernelTypeDIT),
    OSTREL_SSE3(32, Radix2, "dit32_radix2_sse3", 17, KernelTypeDIT),
    OSTREL_SSE3(32, Radix4Then2, "dit32_radix4_then2_sse3", 19, KernelTypeDIT),
    OSTREL_SSE3(64, Radix4, "dit64_radix4_sse3", 18, KernelTypeDIT),
    OSTREL_SSE3(64, Radix2, "dit64_radix2_sse3", 17, KernelTypeDIT),
    OSTREL_SSE3(128, Radix4Then2, "dit128_radix4_then2_sse3", 17, KernelTypeDIT),
    OSTREL_SSE3(128, Radix2, "dit128_radix2_sse3", 17, KernelTypeDIT),
    OSTREL_SSE3(256, Radix4, "dit256_radix4_sse3", 12, KernelTypeDIT),
    OSTREL_SSE3(256, Radix2, "dit256_radix2_sse3", 10, KernelTypeDIT),
    OSTREL_SSE3(512, Radix2, "dit512_radix2_sse3", 10, KernelTypeDIT),
    OSTREL_SSE3(512, Radix4Then2, "dit512_radix4_then2_sse3", 12, KernelTypeDIT),
    OSTREL_SSE3(1024, Radix4, "dit1024_radix4_sse3", 12, KernelTypeDIT),
    OSTREL_SSE3(2048, Radix4Then2, "dit2048_radix4_then2_sse3", 12, KernelTypeDIT),
    OSTREL_SSE3(4096, Radix4, "dit4096_radix4_sse3", 12, KernelTypeDIT),
    OSTREL_SSE3(8192, Radix4Then2, "dit8192_radix4_then2_sse3", 12, KernelTypeDIT),
    OSTREL_SSE3(16384, Radix4, "dit16384_radix4_sse3", 12, KernelTypeDIT),
    {32768, OSTREL_PAIR(DIT32768Radix4Then2SSE3Complex64), SIMDSSE3, "dit32768_radix4_then2_sse3",
     12, KernelTypeDIT},
};

// Holds 22 rows like the single-precision table, but not the same schemes: 8 points gains a
// radix-4 row, and 16 points has no radix-16 one. At 128 points the priorities differ here, 18 for
// radix-4-then-2 against 17 for radix-2. The 32768-point name lacks the Size and Asm parts, so
// that row is written out.
constexpr CodeletRow<Complex128> sseRows128[] = {
    OSTREL_SSE2(4, Radix4, "dit4_radix4_sse2", 5, KernelTypeDIT),
    OSTREL_SSE2(8, Radix2, "dit8_radix2_sse2", 17, KernelTypeDIT),
    OSTREL_SSE2(8, Radix8, "dit8_radix8_sse2", 30, KernelTypeCore),
    OSTREL_SSE2(8, Radix4, "dit8_radix4_sse2", 18, KernelTypeDIT),
    OSTREL_SSE2(16, Radix2, "dit16_radix2_sse2", 17, KernelTypeDIT),
    OSTREL_SSE2(16, Radix4, "dit16_radix4_sse2", 18, KernelTypeDIT),
    OSTREL_SSE2(32, Radix2, "dit32_radix2_sse2", 17, KernelTypeDIT),
    OSTREL_SSE2(32, Radix4Then2, "dit32_radix4_then2_sse2", 19, KernelTypeDIT),
    OSTREL_SSE2(64, Radix2, "dit64_radix2_sse2", 18, KernelTypeDIT),
    OSTREL_SSE2(64, Radix4, "dit64_radix4_sse2", 19, KernelTypeDIT),
    OSTREL_SSE2(128, Radix2, "dit128_radix2_sse2", 17, KernelTypeDIT),
    OSTREL_SSE2(128, Radix4Then2, "dit128_radix4_then2_sse2", 18, KernelTypeDIT),
    OSTREL_SSE2(256, Radix2, "dit256_radix2_sse2", 12, KernelTypeDIT),
    OSTREL_SSE2(256, Radix4, "dit256_radix4_sse2", 18, KernelTypeDIT),
    OSTREL_SSE2(512, Radix2, "dit512_radix2_sse2", 10, KernelTypeDIT),
    OSTREL_SSE2(512, Radix4Then2, "dit512_radix4_then2_sse2", 12, KernelTypeDIT),
    OSTREL_SSE2(1024, Radix4, "dit1024_radix4_sse2", 12, KernelTypeDIT),
    OSTREL_SSE2(2048, Radix4Then2, "dit2048_radix4_then2_sse2", 12, KernelTypeDIT),
    OSTREL_SSE2(4096, Radix4, "dit4096_radix4_sse2", 12, KernelTypeDIT),
    OSTREL_SSE2(8192, Radix4Then2, "dit8192_radix4_then2_sse2", 12, KernelTypeDIT),
    OSTREL_SSE2(16384, Radix4, "dit16384_radix4_sse2", 12, KernelTypeDIT),
    {32768, OSTREL_PAIR(DIT32768Radix4Then2SSE2Complex128), SIMDSSE2,
     "dit32768_radix4_then2_sse2", 12, KernelTypeDIT},
};

#undef OSTREL_SSE2
#undef OSTREL_SSE3

}  // namespace

// Despite the name, this registers the SSE3 rows too; each row carries its own level, so one call
// can mix them.
void registerSSE2DITCodelets64() { detail::registerRows(sseRows64); }

// All rows of this call have level SIMDSSE2 and go to Registry128.
void registerSSE2DITCodelets128() { detail::registerRows(sseRows128); }

}  // namespace ostrel::fft::kernels
