// AVX2 registration rows (taken where the processor has AVX2 and FMA): the fixed-size AVX2
// codelets, the any-size radix-4 (plain and fused) and radix-8 kernels with their prepared
// tables, the 384-point codelet, and in double precision the portable 4-point codelet, there
// being no AVX2 one of that size.

#include "ostrel-fft/internal/asm/amd64/avx2.hpp"
#include "ostrel-fft/internal/kernels/codelet_registry.hpp"
#include "ostrel-fft/internal/kernels/codelet_rows.hpp"
#include "ostrel-fft/internal/kernels/dit_384_decomp_128x3_amd64_asm.hpp"
#include "ostrel-fft/internal/kernels/dit_4_radix4.hpp"
#include "ostrel-fft/internal/kernels/radix4_avx2.hpp"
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
using fftypes::SIMDNone;

// Builds a row that ends with the kernel type, so the rank level and the two twiddle functions
// keep whatever CodeletRow gives an omitted trailing member. The 384-point rows and the
// double-precision 4-point row take their names through OSTREL_PAIR instead, which is why they are
// written out in full in the tables.
#define OSTREL_FIXED(n, name, sig, prio, type) \
  {n, OSTREL_PAIR_ASM(name), SIMDAVX2, sig, prio, type}
// The kernel is not tied to one size, so n only labels the row: the same pair serves 256 and 65536
// points. Initialisation goes by position, so SIMDNone has to fill the rank-level place; without
// it twiddleSizeRadix4AVX2 would land there. The plain and the fused kernel both pass through here
// and therefore share one pair of table functions.
#define OSTREL_R4_64(n, fn, sig, prio)                                                  \
  {n, OSTREL_PAIR(fn##Complex64), SIMDAVX2, sig, prio, KernelTypeDIT, SIMDNone,         \
   twiddleSizeRadix4AVX2, prepareTwiddleRadix4AVX2}
// Unlike the radix-8 rows, which share one sizing function between precisions, radix-4 has a
// separate Complex128 form of both the sizing and the filling function.
#define OSTREL_R4_128(n, fn, sig, prio)                                                 \
  {n, OSTREL_PAIR(fn##Complex128), SIMDAVX2, sig, prio, KernelTypeDIT, SIMDNone,        \
   twiddleSizeRadix4AVX2Complex128, prepareTwiddleRadix4AVX2Complex128}
// Priority 95 is built in, five above the 90 of the radix-4 rows. C is pasted onto the kernel and
// the filling function but not onto twiddleSizeRadix8. The generic and AVX-512 ladder rows name
// the same two table functions, so a change to the table layout must suit all three kernels.
#define OSTREL_R8(n, C, sig)                                                            \
  {n, OSTREL_PAIR(Radix8AVX2##C), SIMDAVX2, sig, 95, KernelTypeDIT, SIMDNone,           \
   twiddleSizeRadix8, prepareTwiddleRadix8##C}

// A size may occur in several rows; each is a separate candidate with its own signature. At 2048
// points there are three: fused radix-4 at 90, plain radix-4 at 80 and radix-8 at 95. Where there
// is no fused row, as at 512, the plain radix-4 kernel carries 90 itself. The 384-point pair is
// also in the generic table, at SIMDNone with priority 20.
constexpr CodeletRow<Complex64> avx2Rows64[] = {
    OSTREL_FIXED(4, AVX2Size4Radix4Complex64Asm, "dit4_radix4_avx2", 5, KernelTypeDIT),
    OSTREL_FIXED(8, AVX2Size8Radix2Complex64Asm, "dit8_radix2_avx2", 12, KernelTypeDIT),
    OSTREL_FIXED(8, AVX2Size8Radix4Complex64Asm, "dit8_radix4_avx2", 10, KernelTypeDIT),
    OSTREL_FIXED(8, AVX2Size8Radix8Complex64Asm, "dit8_radix8_avx2", 11, KernelTypeCore),
    OSTREL_FIXED(16, AVX2Size16Radix2Complex64Asm, "dit16_radix2_avx2", 55, KernelTypeDIT),
    OSTREL_FIXED(16, AVX2Size16Radix16Complex64Asm, "dit16_radix16_avx2", 50, KernelTypeDIT),
    OSTREL_FIXED(32, AVX2Size32Radix32Complex64Asm, "dit32_radix32_avx2", 25, KernelTypeCore),
    OSTREL_FIXED(32, AVX2Size32Radix2Complex64Asm, "dit32_radix2_avx2", 30, KernelTypeDIT),
    OSTREL_FIXED(64, AVX2Size64Radix2Complex64Asm, "dit64_radix2_avx2", 26, KernelTypeDIT),
    {384, OSTREL_PAIR(DIT384MixedComplex64), SIMDAVX2, "dit384_mixed_avx2", 25, KernelTypeDIT},
    OSTREL_R4_64(256, Radix4AVX2, "dit256_radix4_avx2", 90),
    OSTREL_R8(256, Complex64, "dit256_radix8ladder_avx2"),
    OSTREL_R4_64(1024, Radix4AVX2, "dit1024_radix4_avx2", 90),
    OSTREL_R8(1024, Complex64, "dit1024_radix8ladder_avx2"),
    OSTREL_R4_64(4096, Radix4AVX2, "dit4096_radix4_avx2", 90),
    OSTREL_R4_64(16384, Radix4AVX2, "dit16384_radix4_avx2", 90),
    OSTREL_R4_64(128, Radix4AVX2Fused, "dit128_radix4fused_avx2", 90),
    OSTREL_R4_64(128, Radix4AVX2, "dit128_radix4_avx2", 80),
    OSTREL_R4_64(512, Radix4AVX2, "dit512_radix4_avx2", 90),
    OSTREL_R8(512, Complex64, "dit512_radix8ladder_avx2"),
    OSTREL_R4_64(2048, Radix4AVX2Fused, "dit2048_radix4fused_avx2", 90),
    OSTREL_R4_64(2048, Radix4AVX2, "dit2048_radix4_avx2", 80),
    OSTREL_R8(2048, Complex64, "dit2048_radix8ladder_avx2"),
    OSTREL_R4_64(8192, Radix4AVX2, "dit8192_radix4_avx2", 90),
    OSTREL_R4_64(32768, Radix4AVX2, "dit32768_radix4_avx2", 90),
    OSTREL_R4_64(65536, Radix4AVX2, "dit65536_radix4_avx2", 90),
};

// The level belongs to the row and not to the function: DIT4Radix4Complex128 is registered here at
// SIMDAVX2 with priority 5 and in the generic table at SIMDNone with priority 0. Only 128 points
// has a fused row in this precision, so plain radix-4 drops to 80 there and keeps 90 at 2048. The
// radix-8 kernel is entered at 512, 2048 and 32768 points only.
constexpr CodeletRow<Complex128> avx2Rows128[] = {
    {384, OSTREL_PAIR(DIT384MixedComplex128), SIMDAVX2, "dit384_mixed_avx2", 25, KernelTypeDIT},
    {4, OSTREL_PAIR(DIT4Radix4Complex128), SIMDAVX2, "dit4_radix4_avx2", 5, KernelTypeDIT},
    OSTREL_FIXED(8, AVX2Size8Radix8Complex128Asm, "dit8_radix8_avx2", 35, KernelTypeCore),
    OSTREL_FIXED(8, AVX2Size8Radix2Complex128Asm, "dit8_radix2_avx2", 25, KernelTypeDIT),
    OSTREL_FIXED(8, AVX2Size8Radix4Complex128Asm, "dit8_radix4_avx2", 30, KernelTypeDIT),
    OSTREL_R4_128(16, Radix4AVX2, "dit16_radix4_avx2", 90),
    OSTREL_R4_128(32, Radix4AVX2, "dit32_radix4_avx2", 90),
    OSTREL_R4_128(64, Radix4AVX2, "dit64_radix4_avx2", 90),
    OSTREL_R4_128(128, Radix4AVX2Fused, "dit128_radix4fused_avx2", 90),
    OSTREL_R4_128(128, Radix4AVX2, "dit128_radix4_avx2", 80),
    OSTREL_R4_128(256, Radix4AVX2, "dit256_radix4_avx2", 90),
    OSTREL_R4_128(512, Radix4AVX2, "dit512_radix4_avx2", 90),
    OSTREL_R8(512, Complex128, "dit512_radix8ladder_avx2"),
    OSTREL_R4_128(1024, Radix4AVX2, "dit1024_radix4_avx2", 90),
    OSTREL_R4_128(2048, Radix4AVX2, "dit2048_radix4_avx2", 90),
    OSTREL_R8(2048, Complex128, "dit2048_radix8ladder_avx2"),
    OSTREL_R4_128(4096, Radix4AVX2, "dit4096_radix4_avx2", 90),
    OSTREL_R4_128(8192, Radix4AVX2, "dit8192_radix4_avx2", 90),
    OSTREL_R4_128(16384, Radix4AVX2, "dit16384_radix4_avx2", 90),
    OSTREL_R4_128(32768, Radix4AVX2, "dit32768_radix4_avx2", 90),
    OSTREL_R8(32768, Complex128, "dit32768_radix8ladder_avx2"),
    OSTREL_R4_128(65536, Radix4AVX2, "dit65536_radix4_avx2", 90),
};

#undef OSTREL_R8
#undef OSTREL_R4_128
#undef OSTREL_R4_64
#undef OSTREL_FIXED

}  // namespace

// The element type of the array selects the registerRows overload, so these rows can only reach
// Registry64.
void registerAVX2DITCodelets64() { detail::registerRows(avx2Rows64); }

// Takes the Complex128 overload and so fills Registry128; signatures shared with the other table
// do not meet there.
void registerAVX2DITCodelets128() { detail::registerRows(avx2Rows128); }

}  // namespace ostrel::fft::kernels
