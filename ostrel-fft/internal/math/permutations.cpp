#include "ostrel-fft/internal/math/permutations.hpp"

#include <bit>
#include <new>
#include <optional>

#include "ostrel-fft/internal/memory/pages.hpp"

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

// What a table of n entries holds: entry h*a + m = h + split*rev(m) for a = n / split, rev the
// d-digit base-radix reversal (split 1: the plain reversal). Radix 0 is the identity; radix 2
// with a = the largest power of two in n and split 1 repeats part 0 above a (the bit reversal
// of indices cut to floor(log2 n) bits).
struct Layout {
  std::int64_t radix;
  int digits;
  std::int64_t split;
};

std::optional<Layout> digitReversal(std::int64_t n, std::int64_t radix) {
  if (n <= 0 || radix < 2) {
    return std::nullopt;
  }
  const int d = digitCount(n, radix);
  if (d < 0) {
    return std::nullopt;
  }
  return Layout{radix, d, 1};
}

std::optional<Layout> splitThenDigitReversal(std::int64_t n, std::int64_t radix,
                                             std::int64_t split) {
  if (n <= 0 || radix <= 1 || split <= 1 || n % split != 0) {
    return std::nullopt;
  }
  const int d = digitCount(n / split, radix);
  if (d < 1) {
    return std::nullopt;
  }
  return Layout{radix, d, split};
}

std::optional<Layout> layoutOf(std::int64_t n, std::int64_t radix) {
  if (n <= 0) {
    return std::nullopt;
  }
  const auto un = static_cast<std::uint64_t>(n);
  switch (radix) {
    case 0:
      return Layout{0, 0, 1};
    case 2:
      return Layout{2, static_cast<int>(std::bit_width(un)) - 1, 1};
    case 4:
      if (!std::has_single_bit(un)) {
        return std::nullopt;
      }
      if (std::countr_zero(un) % 2 == 0) {
        return digitReversal(n, 4);
      }
      return splitThenDigitReversal(n, 4, 2);
    case radixMixed24:
      return splitThenDigitReversal(n, 4, 2);
    default:
      return digitReversal(n, radix);
  }
}

// out[0 .. radix^d) = the d-digit base-radix reversal of each index. One step per entry instead
// of d divisions: i = q*radix + r with q < radix^(d-1) reverses to r*radix^(d-1) + rev(q)/radix
// (q's top digit is 0, so rev(q) ends in 0 and divides exactly), and rev(q) is already there
// since q < i.
void fillDigitReversal(std::int64_t* out, std::int64_t radix, int d) {
  out[0] = 0;
  if (d == 0) {
    return;
  }
  std::int64_t top = 1;
  for (int k = 1; k < d; ++k) {
    top *= radix;
  }
  const std::int64_t n = top * radix;
  if (std::has_single_bit(static_cast<std::uint64_t>(radix))) {
    const int shift = std::countr_zero(static_cast<std::uint64_t>(radix));
    const int high = shift * (d - 1);
    for (std::int64_t i = 1; i < n; ++i) {
      out[i] = (out[i >> shift] >> shift) | ((i & (radix - 1)) << high);
    }
    return;
  }
  for (std::int64_t q = 0; q < top; ++q) {
    const std::int64_t base = out[q] / radix;
    for (std::int64_t r = (q == 0 ? 1 : 0); r < radix; ++r) {
      out[q * radix + r] = base + r * top;
    }
  }
}

void fill(std::int64_t* out, std::int64_t n, const Layout& l) {
  if (l.radix == 0) {
    for (std::int64_t i = 0; i < n; ++i) {
      out[i] = i;
    }
    return;
  }
  // The reversal once, in part 0, then every other part from it.
  fillDigitReversal(out, l.radix, l.digits);
  std::int64_t a = 1;
  for (int k = 0; k < l.digits; ++k) {
    a *= l.radix;
  }
  if (l.split == 1) {
    for (std::int64_t i = a; i < n; ++i) {
      out[i] = out[i - a];
    }
    return;
  }
  for (std::int64_t m = 0; m < a; ++m) {
    out[m] *= l.split;
  }
  for (std::int64_t h = 1; h < l.split; ++h) {
    for (std::int64_t m = 0; m < a; ++m) {
      out[h * a + m] = out[m] + h;
    }
  }
}

// From 16 pages on one request for the pages is cheaper than faulting them in one by one.
constexpr std::int64_t kPrefaultEntries = 8192;

// A new table of n entries, or empty when n entries cannot be had: a refusal, like every other
// bad size, rather than an exception out of a table builder.
std::vector<std::int64_t> newTable(std::int64_t n) {
  std::vector<std::int64_t> out;
  if (n <= 0 || static_cast<std::uint64_t>(n) > out.max_size()) {
    return out;
  }
  try {
    // Large tables ask for their pages at once before the zeroing writes them.
    out.reserve(static_cast<std::size_t>(n));
    if (n >= kPrefaultEntries) {
      memory::PrefaultPages(out.data(), static_cast<std::size_t>(n) * sizeof(std::int64_t));
    }
    out.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
  }
  return out;
}

std::vector<std::int64_t> built(std::int64_t n, const std::optional<Layout>& l) {
  if (!l) {
    return {};
  }
  std::vector<std::int64_t> out = newTable(n);
  if (!out.empty()) {
    fill(out.data(), n, *l);
  }
  return out;
}

}  // namespace

std::vector<std::int64_t> computeDigitReversal(std::int64_t n, std::int64_t radix) {
  return built(n, digitReversal(n, radix));
}

std::vector<std::int64_t> computeSplitThenDigitReversal(std::int64_t n, std::int64_t radix,
                                                        std::int64_t split) {
  return built(n, splitThenDigitReversal(n, radix, split));
}

}  // namespace detail

std::uint64_t ReverseBits(std::uint64_t x, std::int64_t nbits) {
  if (nbits <= 0 || nbits > 64) {
    return 0;
  }
  if (nbits < 64) {
    x &= (std::uint64_t{1} << nbits) - 1;
  }
  // Reverse the whole word by swapping ever smaller halves, then bring the low nbits back down;
  // the shift is at most 63.
  x = (x >> 32) | (x << 32);
  x = ((x >> 16) & 0x0000FFFF0000FFFFull) | ((x & 0x0000FFFF0000FFFFull) << 16);
  x = ((x >> 8) & 0x00FF00FF00FF00FFull) | ((x & 0x00FF00FF00FF00FFull) << 8);
  x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
  x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
  x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
  return x >> (64 - nbits);
}

std::vector<std::int64_t> ComputePermutationIndices(std::int64_t n, std::int64_t radix) {
  return detail::built(n, detail::layoutOf(n, radix));
}

bool FillPermutationIndices(std::span<std::int64_t> out, std::int64_t radix) {
  const auto n = static_cast<std::int64_t>(out.size());
  const auto l = detail::layoutOf(n, radix);
  if (!l) {
    return false;
  }
  detail::fill(out.data(), n, *l);
  return true;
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
