#pragma once
// Input permutations of the transforms: entry i of a table is the source index whose element a
// transform reads at position i. Bad arguments, and tables too large to allocate, give an empty
// table, never a failure.

#include <cstdint>
#include <span>
#include <vector>

namespace ostrel::fft::math {

// Radix code of the radix-4-then-2 scheme: split into two halves, base-4 digit reversal inside
// each half.
inline constexpr std::int64_t radixMixed24 = -24;

// The permutation of n entries for a radix code: 0 identity, 2 bit reversal, 4 base-4 digit
// reversal (split-then-digit with split 2 when n = 2*4^k), -24 split-then-digit reversal, any
// other radix its digit reversal. Empty when n <= 0 or n does not fit the code.
std::vector<std::int64_t> ComputePermutationIndices(std::int64_t n, std::int64_t radix);

// The same table written into out (n = out.size()), for storage the caller keeps; false, and
// nothing written, where ComputePermutationIndices would give an empty table for a bad size.
bool FillPermutationIndices(std::span<std::int64_t> out, std::int64_t radix);

// The low nbits bits of x in reverse order; 0 when nbits <= 0 or nbits > 64.
std::uint64_t ReverseBits(std::uint64_t x, std::int64_t nbits);

// Named shorthands the kernels use.
std::vector<std::int64_t> ComputeBitReversalIndices(std::int64_t n);          // (n, 2)
std::vector<std::int64_t> ComputeBitReversalIndicesRadix4(std::int64_t n);    // (n, 4)
std::vector<std::int64_t> ComputeBitReversalIndicesRadix4Then2(std::int64_t n);  // (n, -24)
std::vector<std::int64_t> ComputeBitReversalIndicesMixed24(std::int64_t n);   // (n, -24)
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8(std::int64_t n);    // (n, 8)
// Split into two (resp. four) parts, base-8 digit reversal inside each.
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8Then2(std::int64_t n);
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8Then4(std::int64_t n);

namespace detail {

// Base-radix digit reversal of 0 .. n-1; empty unless radix >= 2 and n = radix^d.
std::vector<std::int64_t> computeDigitReversal(std::int64_t n, std::int64_t radix);

// Entry i = (i div a) + split * rev(i mod a), a = n / split = radix^d with d >= 1, rev the d-digit
// base-radix reversal; empty otherwise.
std::vector<std::int64_t> computeSplitThenDigitReversal(std::int64_t n, std::int64_t radix,
                                                        std::int64_t split);

}  // namespace detail
}  // namespace ostrel::fft::math
