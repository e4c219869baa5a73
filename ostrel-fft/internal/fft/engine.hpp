#pragma once
// The mixed-radix engine: a recursive decimation-in-time driver over a list of radices drawn from
// 2, 3, 4, 5, 7, 8 and 11, its stages (with cached stage twiddle tables and an AVX2 road that
// needs AVX2 and FMA), an optional registered SIMD codelet for the last level, and per-thread
// scratch pools. Neither direction scales: the inverse is n times the normalised one.
// Reentrant on arrays that do not overlap. A breach of a routine's contract that the routine
// detects raises fftypes::ContractViolation with an "ostrelfft: " message; every exported stage and
// step routine tests the sizes and lengths it indexes first, naming itself in the message, before
// it touches any array. [any-thread]

#include <cstdint>
#include <span>
#include <vector>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"

namespace ostrel::fft::fft {

using fftypes::Complex128;
using fftypes::Complex64;

inline constexpr std::int64_t mixedRadixStageMinMuls = 64;
inline constexpr std::int64_t mixedRadixStageAsmMinSpan = 4;

template <class C>
using RecursiveStepFunc = void (*)(std::span<C> dst, std::span<const C> src, std::span<C> work,
                                   std::int64_t n, std::int64_t stride, std::int64_t step,
                                   std::span<const int> radices, std::span<const C> twiddle,
                                   bool inverse, const registry::CodeletEntry<C>* leaf);
template <class C>
using LeafCodeletFunc = const registry::CodeletEntry<C>* (*)(std::int64_t n);
using CodeletSchedulableFunc = bool (*)(std::int64_t n);

// Written only by the engine-functions load step; null before it.
extern RecursiveStepFunc<Complex64> recursiveStep64;
extern RecursiveStepFunc<Complex128> recursiveStep128;
extern LeafCodeletFunc<Complex64> leafCodelet64;
extern LeafCodeletFunc<Complex128> leafCodelet128;
extern CodeletSchedulableFunc codeletSchedulable64;
extern CodeletSchedulableFunc codeletSchedulable128;

// Stores the portable defaults, then the x86-64 values, into the six variables.
// [main-thread & loading]
void initEngineFunctions() noexcept;

// --- Stages ---------------------------------------------------------------------------------

// Whether a level of n points and this radix may get a stage table.
bool mixedRadixStageVectorizable(std::int64_t n, std::int64_t radix);

// The shared stage table (rows of n/radix twiddles, row 0 ones), or empty when n or step is not
// positive, tableLen is not n·step, or the level is not vectorisable. Never modified, never freed.
std::span<const Complex64> stageTwiddle64(std::int64_t n, std::int64_t radix, std::int64_t step,
                                          std::int64_t tableLen, bool inverse);
std::span<const Complex128> stageTwiddle128(std::int64_t n, std::int64_t radix, std::int64_t step,
                                            std::int64_t tableLen, bool inverse);

// The general stage through a stage table. input may be dst; its portable path leaves the
// twiddled values in input[span .. n-1]. An unsupported radix is refused before anything is
// written.
void mixedRadixStageComplex64(std::span<Complex64> dst, std::span<Complex64> input,
                              std::span<const Complex64> table, std::int64_t n, std::int64_t span,
                              std::int64_t radix, bool inverse);
void mixedRadixStageComplex128(std::span<Complex128> dst, std::span<Complex128> input,
                               std::span<const Complex128> table, std::int64_t n,
                               std::int64_t span, std::int64_t radix, bool inverse);

// The AVX2 road of the general stage (radix 3, 5, 7, 11; span >= 4; AVX2 and FMA): true when it
// computed the stage, false with nothing written otherwise.
bool mixedRadixStageAsm64(std::span<Complex64> dst, std::span<const Complex64> input,
                          std::span<const Complex64> table, std::int64_t n, std::int64_t span,
                          std::int64_t radix, bool inverse);
bool mixedRadixStageAsm128(std::span<Complex128> dst, std::span<const Complex128> input,
                           std::span<const Complex128> table, std::int64_t n, std::int64_t span,
                           std::int64_t radix, bool inverse);

// Columns from .. span-1 of the AVX2 road, scalar. Radices other than 3, 5, 7, 11 write nothing.
void mixedRadixStageTail64(std::span<Complex64> dst, std::span<const Complex64> input,
                           std::span<const Complex64> table, std::int64_t span,
                           std::int64_t radix, bool inverse, std::int64_t from);
void mixedRadixStageTail128(std::span<Complex128> dst, std::span<const Complex128> input,
                            std::span<const Complex128> table, std::int64_t span,
                            std::int64_t radix, bool inverse, std::int64_t from);

// Radix 7, 8 and 11 without a stage table, reading twiddle[j·k·step]. input is not modified
// (unless it is dst).
void mixedRadixWideScalarStageComplex64(std::span<Complex64> dst, std::span<const Complex64> input,
                                        std::span<const Complex64> twiddle, std::int64_t span,
                                        std::int64_t step, std::int64_t radix, bool inverse);
void mixedRadixWideScalarStageComplex128(std::span<Complex128> dst,
                                         std::span<const Complex128> input,
                                         std::span<const Complex128> twiddle, std::int64_t span,
                                         std::int64_t step, std::int64_t radix, bool inverse);

// --- Driver ---------------------------------------------------------------------------------

// The portable step: splits by radices[0], recurses through recursiveStep64 into work, combines.
void mixedRadixRecursivePingPongComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                          std::span<Complex64> work, std::int64_t n,
                                          std::int64_t stride, std::int64_t step,
                                          std::span<const int> radices,
                                          std::span<const Complex64> twiddle, bool inverse,
                                          const registry::CodeletEntry<Complex64>* leaf);
void mixedRadixRecursivePingPongComplex128(
    std::span<Complex128> dst, std::span<const Complex128> src, std::span<Complex128> work,
    std::int64_t n, std::int64_t stride, std::int64_t step, std::span<const int> radices,
    std::span<const Complex128> twiddle, bool inverse,
    const registry::CodeletEntry<Complex128>* leaf);

// The leaf step: the last level (one radix left) by the leaf codelet when its Size is n, the
// portable step otherwise or when the codelet refuses. Runs on any processor.
void mixedRadixRecursivePingPongComplex64AVX2(
    std::span<Complex64> dst, std::span<const Complex64> src, std::span<Complex64> work,
    std::int64_t n, std::int64_t stride, std::int64_t step, std::span<const int> radices,
    std::span<const Complex64> twiddle, bool inverse,
    const registry::CodeletEntry<Complex64>* leaf);
void mixedRadixRecursivePingPongComplex128AVX2(
    std::span<Complex128> dst, std::span<const Complex128> src, std::span<Complex128> work,
    std::int64_t n, std::int64_t stride, std::int64_t step, std::span<const int> radices,
    std::span<const Complex128> twiddle, bool inverse,
    const registry::CodeletEntry<Complex128>* leaf);

// The registered entry for n at level AVX2 or above with both routines, or null.
const registry::CodeletEntry<Complex64>* mixedRadixCodelet64(std::int64_t n);
const registry::CodeletEntry<Complex128>* mixedRadixCodelet128(std::int64_t n);

// The shared n-entry forward twiddle table of n points (empty for n < 1).
std::span<const Complex64> leafTwiddle64(std::int64_t n);
std::span<const Complex128> leafTwiddle128(std::int64_t n);

// A pooled array of exactly n elements from this thread's free list; it goes back when the lease
// ends. Arrays are not cleared and never shrink, so a warm pool allocates nothing. When memory runs
// out the lease is empty and the pool keeps every array it had.
template <class C>
class MRScratch {
 public:
  explicit MRScratch(std::int64_t n);
  ~MRScratch();
  MRScratch(const MRScratch&) = delete;
  MRScratch& operator=(const MRScratch&) = delete;
  std::span<C> span() {
    return array_ != nullptr ? std::span<C>(array_->data(), array_->size()) : std::span<C>();
  }

 private:
  std::vector<C>* array_;
};
using MRScratch64 = MRScratch<Complex64>;
using MRScratch128 = MRScratch<Complex128>;

// The checked entry: refuses (ContractViolation) radices outside the set or not multiplying to
// n, dst or work below n, stride below 1, src below (n-1)·stride + 1, a twiddle table other than
// n·step, overlapping arrays, a leaf whose Size is not the last radix; then runs recursiveStep64
// (recursiveStep128), which must have been set.
void MixedRadixTransform64(std::span<Complex64> dst, std::span<const Complex64> src,
                           std::span<Complex64> work, std::int64_t n, std::int64_t stride,
                           std::int64_t step, std::span<const int> radices,
                           std::span<const Complex64> twiddle, bool inverse,
                           const registry::CodeletEntry<Complex64>* leaf);
void MixedRadixTransform128(std::span<Complex128> dst, std::span<const Complex128> src,
                            std::span<Complex128> work, std::int64_t n, std::int64_t stride,
                            std::int64_t step, std::span<const int> radices,
                            std::span<const Complex128> twiddle, bool inverse,
                            const registry::CodeletEntry<Complex128>* leaf);

}  // namespace ostrel::fft::fft
