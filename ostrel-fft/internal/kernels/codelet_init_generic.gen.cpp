// Generic-level registration rows, one table per precision. Both precisions register the same
// rows in the same order but for two priorities and the 1024-point ladder, which exists in
// single precision only.

#include <array>

#include "ostrel-fft/internal/kernels/codelet_registry.hpp"
#include "ostrel-fft/internal/kernels/codelet_rows.hpp"
#include "ostrel-fft/internal/kernels/dit_16_radix16.hpp"
#include "ostrel-fft/internal/kernels/dit_16_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_16_radix4.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_384_decomp_128x3_amd64_asm.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix32.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix4_then2.hpp"
#include "ostrel-fft/internal/kernels/dit_4_radix4.hpp"
#include "ostrel-fft/internal/kernels/dit_64_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_64_radix4.hpp"
#include "ostrel-fft/internal/kernels/dit_8_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_8_radix4.hpp"
#include "ostrel-fft/internal/kernels/dit_8_radix8.hpp"
#include "ostrel-fft/internal/kernels/radix8_ladder.hpp"
#include "ostrel-fft/internal/kernels/split_radix.hpp"
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"
#include "ostrel-fft/internal/kernels/two_factor.hpp"

namespace ostrel::fft::kernels {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;
using fftypes::KernelTypeCore;
using fftypes::KernelTypeDIT;
using fftypes::SIMDNone;

// The arguments run size, signature, precision, whereas OSTREL_R8 in the AVX files takes the
// precision second. Priority 50 is the largest number among the generic rows at each size that has
// a ladder; the nearest is 45 at 512 points. The table functions are the ones the AVX2 and AVX-512
// ladder rows use, so all three levels depend on the same table layout.
#define OSTREL_LADDER(n, sig, C)                                                               \
  {n, OSTREL_PAIR(Radix8##C), SIMDNone, sig, 50, KernelTypeDIT, SIMDNone, twiddleSizeRadix8, \
   prepareTwiddleRadix8##C}
// One pair per precision serves all eight sizes from 256 to 32768 points and takes no prepared
// table. Priority 1 is the smallest number at each of these sizes, tied with the 16x32 row at 512
// points and the 32x32 row at 1024.
#define OSTREL_SPLIT(n, sig, C) {n, OSTREL_PAIR_ASM(SplitRadix##C), SIMDNone, sig, 1, KernelTypeDIT}
// The comma belongs to the macro and not to the row list. The list pastes OSTREL_LADDER1024_ and
// the precision together, and the result is expanded again: Complex64 yields the 1024-point row
// with its comma, Complex128 yields nothing, and the 2048-point row follows directly. With the
// comma in the list, the empty form would leave two commas in a row, which does not compile.
#define OSTREL_LADDER1024_Complex64 OSTREL_LADDER(1024, "dit1024_radix8ladder_generic", Complex64),
#define OSTREL_LADDER1024_Complex128

// Expands to 44 rows for Complex64 and 43 for Complex128. C is pasted onto each kernel name, while
// the signatures are plain literals, so both precisions carry the same strings in separate
// registries. A signature need not follow the function name: DIT8Radix4 is registered as
// dit8_mixedradix_generic. The helper macros are expanded only where this one is used, so they
// must stay defined until after both tables. A // comment inside the body would swallow the rest
// of the macro, because the backslashes join the lines before comments are removed.
#define OSTREL_GENERIC_ROWS(C, prio32r4t2, prio512r8)                                             \
  {4, OSTREL_PAIR(DIT4Radix4##C), SIMDNone, "dit4_radix4_generic", 0, KernelTypeCore},            \
  {8, OSTREL_PAIR(DIT8Radix2##C), SIMDNone, "dit8_radix2_generic", 20, KernelTypeDIT},            \
  {8, OSTREL_PAIR(DIT8Radix8##C), SIMDNone, "dit8_radix8_generic", 30, KernelTypeCore},           \
  {8, OSTREL_PAIR(DIT8Radix4##C), SIMDNone, "dit8_mixedradix_generic", 25, KernelTypeDIT},        \
  {16, OSTREL_PAIR(DIT16Radix2##C), SIMDNone, "dit16_radix2_generic", 10, KernelTypeDIT},         \
  {16, OSTREL_PAIR(DIT16Radix4##C), SIMDNone, "dit16_radix4_generic", 20, KernelTypeDIT},         \
  {16, OSTREL_PAIR(DIT16Radix16##C), SIMDNone, "dit16_radix16_generic", 30, KernelTypeDIT},       \
  {32, OSTREL_PAIR(DIT32Radix2##C), SIMDNone, "dit32_radix2_generic", 0, KernelTypeDIT},          \
  {32, OSTREL_PAIR(DIT32Radix4Then2##C), SIMDNone, "dit32_radix4_then2_generic", prio32r4t2,      \
   KernelTypeDIT},                                                                                \
  {32, OSTREL_PAIR(DIT32Radix32##C), SIMDNone, "dit32_radix32_generic", 5, KernelTypeCore},       \
  {64, OSTREL_PAIR(DIT64Radix2##C), SIMDNone, "dit64_radix2_generic", 0, KernelTypeDIT},          \
  {64, OSTREL_PAIR(DIT64Radix4##C), SIMDNone, "dit64_radix4_generic", 20, KernelTypeDIT},         \
  {128, OSTREL_PAIR(DIT128Radix2##C), SIMDNone, "dit128_radix2_generic", 0, KernelTypeDIT},       \
  {128, OSTREL_PAIR(DIT128Radix4Then2##C), SIMDNone, "dit128_radix4_then2_generic", 15,           \
   KernelTypeDIT},                                                                                \
  {256, OSTREL_PAIR(DIT256##C), SIMDNone, "dit256_radix2_generic", 10, KernelTypeDIT},            \
  {256, OSTREL_PAIR(DIT256Radix4##C), SIMDNone, "dit256_radix4_generic", 20, KernelTypeDIT},      \
  OSTREL_LADDER(256, "dit256_radix8ladder_generic", C),                                           \
  {384, OSTREL_PAIR(DIT384Mixed##C), SIMDNone, "dit384_mixed_generic", 20, KernelTypeDIT},        \
  {512, OSTREL_PAIR(DIT512##C), SIMDNone, "dit512_radix2_generic", 10, KernelTypeDIT},            \
  {512, OSTREL_PAIR(DIT512Radix8##C), SIMDNone, "dit512_radix8_generic", prio512r8,               \
   KernelTypeDIT},                                                                                \
  {512, OSTREL_PAIR(DIT512Radix4Then2##C), SIMDNone, "dit512_radix4_then2_generic", 45,           \
   KernelTypeDIT},                                                                                \
  {512, OSTREL_PAIR(DIT512Mixed16x32##C), SIMDNone, "dit512_radix16x32_generic", 1,               \
   KernelTypeDIT},                                                                                \
  OSTREL_LADDER(512, "dit512_radix8ladder_generic", C),                                           \
  {1024, OSTREL_PAIR(DIT1024Radix4##C), SIMDNone, "dit1024_radix4_generic", 30, KernelTypeDIT},   \
  {1024, OSTREL_PAIR(DIT1024Mixed32x32##C), SIMDNone, "dit1024_radix32x32_generic", 1,            \
   KernelTypeDIT},                                                                                \
  OSTREL_LADDER1024_##C                                                                           \
  {2048, OSTREL_PAIR(DIT2048Radix4Then2##C), SIMDNone, "dit2048_radix4_then2_generic", 20,        \
   KernelTypeDIT},                                                                                \
  OSTREL_LADDER(2048, "dit2048_radix8ladder_generic", C),                                         \
  {4096, OSTREL_PAIR(DIT4096Radix4##C), SIMDNone, "dit4096_radix4_generic", 30, KernelTypeDIT},   \
  OSTREL_LADDER(4096, "dit4096_radix8ladder_generic", C),                                         \
  {8192, OSTREL_PAIR(DIT8192Radix4Then2##C), SIMDNone, "dit8192_radix4_then2_generic", 35,        \
   KernelTypeDIT},                                                                                \
  OSTREL_LADDER(8192, "dit8192_radix8ladder_generic", C),                                         \
  {16384, OSTREL_PAIR(DIT16384Radix4##C), SIMDNone, "dit16384_radix4_generic", 30,                \
   KernelTypeDIT},                                                                                \
  OSTREL_LADDER(16384, "dit16384_radix8ladder_generic", C),                                       \
  {32768, OSTREL_PAIR(DIT32768Radix4Then2##C), SIMDNone, "dit32768_radix4_then2_generic", 20,     \
   KernelTypeDIT},                                                                                \
  {65536, OSTREL_PAIR(DIT65536Radix4##C), SIMDNone, "dit65536_radix4_generic", 20,                \
   KernelTypeDIT},                                                                                \
  OSTREL_SPLIT(256, "dit256_splitradix_generic", C),                                              \
  OSTREL_SPLIT(512, "dit512_splitradix_generic", C),                                              \
  OSTREL_SPLIT(1024, "dit1024_splitradix_generic", C),                                            \
  OSTREL_SPLIT(2048, "dit2048_splitradix_generic", C),                                            \
  OSTREL_SPLIT(4096, "dit4096_splitradix_generic", C),                                            \
  OSTREL_SPLIT(8192, "dit8192_splitradix_generic", C),                                            \
  OSTREL_SPLIT(16384, "dit16384_splitradix_generic", C),                                          \
  OSTREL_SPLIT(32768, "dit32768_splitradix_generic", C)

// The arguments are the priorities of the 32-point radix-4-then-2 row and the 512-point radix-8
// row. With 10, the first stands above radix-32 at 5 and radix-2 at 0; with 30, the second lies
// between radix-2 at 10 and radix-4-then-2 at 45.
constexpr CodeletRow<Complex64> genericRows64[] = {OSTREL_GENERIC_ROWS(Complex64, 10, 30)};
// Raising the two priorities to 15 and 35 leaves the numerical order among the generic rows of 32
// and 512 points as it is in single precision. The difference can matter only against rows of
// other levels, depending on how registry::Rank weighs level and priority.
constexpr CodeletRow<Complex128> genericRows128[] = {OSTREL_GENERIC_ROWS(Complex128, 15, 35)};

#undef OSTREL_GENERIC_ROWS
#undef OSTREL_LADDER1024_Complex128
#undef OSTREL_LADDER1024_Complex64
#undef OSTREL_SPLIT
#undef OSTREL_LADDER

}  // namespace

// Runs first in initCodeletRegistry, so the portable rows open the registration record. Their
// level is SIMDNone, and they cover all sizes that the other single-precision tables offer, 384
// and 65536 points included.
void registerDITCodelets64() { detail::registerRows(genericRows64); }

// Covers the same sizes as single precision: at 1024 points, where the ladder is absent, the
// radix-4, 32x32 and split-radix rows remain.
void registerDITCodelets128() { detail::registerRows(genericRows128); }

}  // namespace ostrel::fft::kernels
