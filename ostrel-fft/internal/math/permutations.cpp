#include "ostrel-fft/internal/math/permutations.hpp"

#include <bit>

namespace ostrel::fft::math {

namespace detail {
namespace {

// d with n = radix^d, or -1 when n is not a power of radix. n = 1 gives 0.
int digitCount(std::int64_t n, std::int64_t radix) {
  int d = 0;
  while (n > 1) {
    if (n % radix != 0) {
      return -1;
    }
    n /= radix;
    ++d;
  }
  return d;
}

// The d base-radix digits of i in reverse order, taken by division so any radix works.
std::int64_t reverseDigits(std::int64_t i, std::int64_t radix, int d) {
  std::int64_t r = 0;
  for (int k = 0; k < d; ++k) {
    r = r * radix + i % radix;
    i /= radix;
  }
  return r;
}

}  // namespace

std::vector<std::int64_t> computeDigitReversal(std::int64_t n, std::int64_t radix) {
  if (n <= 0 || radix < 2) {
    return {};
  }
  const int d = digitCount(n, radix);
  if (d < 0) {
    return {};
  }
  std::vector<std::int64_t> out(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    out[static_cast<std::size_t>(i)] = reverseDigits(i, radix, d);
  }
  return out;
}

std::vector<std::int64_t> computeSplitThenDigitReversal(std::int64_t n, std::int64_t radix,
                                                        std::int64_t split) {
  if (n <= 0 || radix <= 1 || split <= 1 || n % split != 0) {
    return {};
  }
  const std::int64_t a = n / split;
  const int d = digitCount(a, radix);
  if (d < 1) {
    return {};
  }
  std::vector<std::int64_t> out(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    out[static_cast<std::size_t>(i)] = i / a + split * reverseDigits(i % a, radix, d);
  }
  return out;
}

}  // namespace detail

std::uint64_t ReverseBits(std::uint64_t x, std::int64_t nbits) {
  if (nbits <= 0 || nbits > 64) {
    return 0;
  }
  if (nbits < 64) {
    x &= (std::uint64_t{1} << nbits) - 1;
  }
  // Reverse the whole word, then bring the low nbits back down; the shift is at most 63.
  std::uint64_t r = 0;
  for (int b = 0; b < 64; ++b) {
    r = (r << 1) | ((x >> b) & 1u);
  }
  return r >> (64 - nbits);
}

std::vector<std::int64_t> ComputePermutationIndices(std::int64_t n, std::int64_t radix) {
  if (n <= 0) {
    return {};
  }
  const auto un = static_cast<std::uint64_t>(n);
  switch (radix) {
    case 0: {
      std::vector<std::int64_t> out(un);
      for (std::int64_t i = 0; i < n; ++i) {
        out[static_cast<std::size_t>(i)] = i;
      }
      return out;
    }
    case 2: {
      // Indices are cut to floor(log2 n) bits, so a size that is not a power of two repeats
      // entries rather than reading past n.
      const std::int64_t bits = std::bit_width(un) - 1;
      std::vector<std::int64_t> out(un);
      for (std::int64_t i = 0; i < n; ++i) {
        out[static_cast<std::size_t>(i)] =
            static_cast<std::int64_t>(ReverseBits(static_cast<std::uint64_t>(i), bits));
      }
      return out;
    }
    case 4:
      if (!std::has_single_bit(un)) {
        return {};
      }
      if (std::countr_zero(un) % 2 == 0) {
        return detail::computeDigitReversal(n, 4);
      }
      return detail::computeSplitThenDigitReversal(n, 4, 2);
    case radixMixed24:
      return detail::computeSplitThenDigitReversal(n, 4, 2);
    default:
      return detail::computeDigitReversal(n, radix);
  }
}

std::vector<std::int64_t> ComputeBitReversalIndices(std::int64_t n) {
  return ComputePermutationIndices(n, 2);
}
std::vector<std::int64_t> ComputeBitReversalIndicesRadix4(std::int64_t n) {
  return ComputePermutationIndices(n, 4);
}
std::vector<std::int64_t> ComputeBitReversalIndicesRadix4Then2(std::int64_t n) {
  return ComputePermutationIndices(n, radixMixed24);
}
std::vector<std::int64_t> ComputeBitReversalIndicesMixed24(std::int64_t n) {
  return ComputePermutationIndices(n, radixMixed24);
}
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8(std::int64_t n) {
  return ComputePermutationIndices(n, 8);
}
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8Then2(std::int64_t n) {
  return detail::computeSplitThenDigitReversal(n, 8, 2);
}
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8Then4(std::int64_t n) {
  return detail::computeSplitThenDigitReversal(n, 8, 4);
}

}  // namespace ostrel::fft::math
