// AVX-512 registration rows: the fixed-size AVX-512 codelets, the any-size radix-8 kernel from
// 256 to 32768 points with its prepared table, and in single precision the radix-2 kernel of
// four sizes, ordered among the AVX2 entries (rank level avx2) while it still needs AVX-512.

#include "ostrel-fft/internal/asm/amd64/avx512.hpp"
#include "ostrel-fft/internal/kernels/codelet_registry.hpp"
#include "ostrel-fft/internal/kernels/codelet_rows.hpp"
#include "ostrel-fft/internal/kernels/radix8_ladder.hpp"
#include "ostrel-fft/internal/kernels/radix8_simd.hpp"

namespace ostrel::fft::kernels {
namespace {

using namespace ostrel::fft::amd64;
using fftypes::Complex128;
using fftypes::Complex64;
using fftypes::KernelTypeCore;
using fftypes::KernelTypeDIT;
using fftypes::SIMDAVX2;
using fftypes::SIMDAVX512;
using fftypes::SIMDNone;

// Same name and shape as the macro of the AVX2 rows but with level SIMDAVX512. Each of these files
// undefines its macros after its tables, so the definitions stay local to one file.
#define OSTREL_FIXED(n, name, sig, prio, type) \
  {n, OSTREL_PAIR_ASM(name), SIMDAVX512, sig, prio, type}
// The seventh initialiser is the rank level. The entry keeps SIMDAVX512 as its SIMDLevel, while
// SIMDAVX2 goes into RankLevel, which registry::Rank can then read from the entry. The kernel name
// already contains Complex64, so this macro fits the single-precision table only. No table
// functions are given.
#define OSTREL_R2(n, sig) \
  {n, OSTREL_PAIR(AVX512Radix2Complex64), SIMDAVX512, sig, 10, KernelTypeDIT, SIMDAVX2}
// All ladder rows of this level carry priority 50, against 95 for the AVX2 ones. SIMDNone holds
// the rank-level place so that the two table functions fall into theirs.
#define OSTREL_R8(n, C, sig)                                                   \
  {n, OSTREL_PAIR(Radix8AVX512##C), SIMDAVX512, sig, 50, KernelTypeDIT, SIMDNone, \
   twiddleSizeRadix8, prepareTwiddleRadix8##C}

// The radix-2 kernel covers 1024, 4096, 8192 and 16384 points but not 2048, where the ladder is
// the only row of this table. At 256 points the fixed-size codelet has 30 and the ladder 50. There
// is no row for 4, 384 or 65536 points, so at those sizes this table adds no candidate.
constexpr CodeletRow<Complex64> avx512Rows64[] = {
    OSTREL_R2(1024, "dit1024_radix2_avx512"),
    OSTREL_R2(4096, "dit4096_radix2_avx512"),
    OSTREL_R2(8192, "dit8192_radix2_avx512"),
    OSTREL_R2(16384, "dit16384_radix2_avx512"),
    OSTREL_FIXED(8, AVX512Size8Radix8Complex64Asm, "dit8_radix8_avx512", 9, KernelTypeCore),
    OSTREL_FIXED(16, AVX512Size16Radix16Complex64Asm, "dit16_radix16_avx512", 50, KernelTypeDIT),
    OSTREL_FIXED(32, AVX512Size32Radix4Then2Complex64Asm, "dit32_radix4_then2_avx512", 22,
                 KernelTypeDIT),
    OSTREL_FIXED(64, AVX512Size64Radix2Complex64Asm, "dit64_radix2_avx512", 30, KernelTypeDIT),
    OSTREL_FIXED(64, AVX512Size64Radix4Complex64Asm, "dit64_radix4_avx512", 25, KernelTypeDIT),
    OSTREL_FIXED(128, AVX512Size128Radix8Then2Complex64Asm, "dit128_radix8_then2_avx512", 30,
                 KernelTypeDIT),
    OSTREL_FIXED(256, AVX512Size256Radix8Then2Complex64Asm, "dit256_radix8_then2_avx512", 30,
                 KernelTypeDIT),
    OSTREL_R8(256, Complex64, "dit256_radix8ladder_avx512"),
    OSTREL_R8(512, Complex64, "dit512_radix8ladder_avx512"),
    OSTREL_R8(1024, Complex64, "dit1024_radix8ladder_avx512"),
    OSTREL_R8(2048, Complex64, "dit2048_radix8ladder_avx512"),
    OSTREL_R8(4096, Complex64, "dit4096_radix8ladder_avx512"),
    OSTREL_R8(8192, Complex64, "dit8192_radix8ladder_avx512"),
    OSTREL_R8(16384, Complex64, "dit16384_radix8ladder_avx512"),
    OSTREL_R8(32768, Complex64, "dit32768_radix8ladder_avx512"),
};

// Every size from 4 to 32768 points has exactly one row here, so priorities in this table never
// compete within a size. Fixed-size codelets end at 128 points and the ladder starts at 256,
// whereas single precision has both at 256. The negative priority is plain data to the
// registration loop, which records the row and passes it to Register like the others.
constexpr CodeletRow<Complex128> avx512Rows128[] = {
    // Never returned (negative priority), yet registered and runnable.
    OSTREL_FIXED(4, AVX512Size4Radix4Complex128Asm, "dit4_radix4_avx512", -1, KernelTypeCore),
    OSTREL_FIXED(8, AVX512Size8Radix8Complex128Asm, "dit8_radix8_avx512", 10, KernelTypeCore),
    OSTREL_FIXED(16, AVX512Size16Radix4Complex128Asm, "dit16_radix4_avx512", 30, KernelTypeDIT),
    OSTREL_FIXED(32, AVX512Size32Radix4Then2Complex128Asm, "dit32_radix4_then2_avx512", 22,
                 KernelTypeDIT),
    OSTREL_FIXED(64, AVX512Size64Radix4Complex128Asm, "dit64_radix4_avx512", 25, KernelTypeDIT),
    OSTREL_FIXED(128, AVX512Size128Radix4Then2Complex128Asm, "dit128_radix4_then2_avx512", 25,
                 KernelTypeDIT),
    OSTREL_R8(256, Complex128, "dit256_radix8ladder_avx512"),
    OSTREL_R8(512, Complex128, "dit512_radix8ladder_avx512"),
    OSTREL_R8(1024, Complex128, "dit1024_radix8ladder_avx512"),
    OSTREL_R8(2048, Complex128, "dit2048_radix8ladder_avx512"),
    OSTREL_R8(4096, Complex128, "dit4096_radix8ladder_avx512"),
    OSTREL_R8(8192, Complex128, "dit8192_radix8ladder_avx512"),
    OSTREL_R8(16384, Complex128, "dit16384_radix8ladder_avx512"),
    OSTREL_R8(32768, Complex128, "dit32768_radix8ladder_avx512"),
};

#undef OSTREL_R8
#undef OSTREL_R2
#undef OSTREL_FIXED

}  // namespace

// Called after the AVX2 tables, so these rows come later in the registration record than the AVX2
// rows they may be ranked among.
void registerAVX512DITCodelets64() { detail::registerRows(avx512Rows64); }

// The last table to be registered; its 14 rows close the record.
void registerAVX512DITCodelets128() { detail::registerRows(avx512Rows128); }

}  // namespace ostrel::fft::kernels
