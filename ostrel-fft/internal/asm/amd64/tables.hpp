#pragma once
// Read-only data of the vector kernels: the fixed-size permutation tables, the sign masks and
// the 1/N reciprocals. Everything here is built by the compiler (consteval), so it lives in
// .rodata with no initialiser that runs at load. Baseline code only: instruction-set units get
// tables passed in by pointer.
//
// Permutation entry i is the source index of work element i: bit reversal, base-4 digit
// reversal (N = 4^k), or radix-4-then-2 (N = 2*4^k: entry i = i div (N/2) + 2*r(i mod N/2), r
// reversing the base-4 digits), the same tables the library computes at run time.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel::fft::amd64 {

namespace detail {

consteval int log2Exact(std::size_t n) {
  int b = 0;
  while ((std::size_t{1} << b) < n) {
    ++b;
  }
  return b;
}

template <std::size_t N>
consteval std::array<std::int64_t, N> bitReversal() {
  constexpr int bits = log2Exact(N);
  static_assert((std::size_t{1} << bits) == N);
  std::array<std::int64_t, N> t{};
  for (std::size_t i = 0; i < N; ++i) {
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b) {
      r |= ((i >> b) & 1u) << (bits - 1 - b);
    }
    t[i] = static_cast<std::int64_t>(r);
  }
  return t;
}

consteval std::size_t reverseBase4(std::size_t i, int digits) {
  std::size_t r = 0;
  for (int d = 0; d < digits; ++d) {
    r = r * 4 + (i % 4);
    i /= 4;
  }
  return r;
}

template <std::size_t N>
consteval std::array<std::int64_t, N> digitReversal4() {
  constexpr int bits = log2Exact(N);
  static_assert((std::size_t{1} << bits) == N && bits % 2 == 0);
  std::array<std::int64_t, N> t{};
  for (std::size_t i = 0; i < N; ++i) {
    t[i] = static_cast<std::int64_t>(reverseBase4(i, bits / 2));
  }
  return t;
}

template <std::size_t N>
consteval std::array<std::int64_t, N> radix4Then2() {
  constexpr int bits = log2Exact(N);
  static_assert((std::size_t{1} << bits) == N && bits % 2 == 1 && N >= 8);
  constexpr std::size_t half = N / 2;
  std::array<std::int64_t, N> t{};
  for (std::size_t i = 0; i < N; ++i) {
    t[i] = static_cast<std::int64_t>(i / half + 2 * reverseBase4(i % half, (bits - 1) / 2));
  }
  return t;
}

}  // namespace detail

inline constexpr std::array<std::int64_t, 16> bitrevSSE2Size16Radix4 = detail::digitReversal4<16>();
inline constexpr std::array<std::int64_t, 32> bitrevSSE2Size32Radix2 = detail::bitReversal<32>();
inline constexpr std::array<std::int64_t, 32> bitrevSSE2Size32Radix4Then2 = detail::radix4Then2<32>();
inline constexpr std::array<std::int64_t, 64> bitrevSSE2Size64Radix2 = detail::bitReversal<64>();
inline constexpr std::array<std::int64_t, 64> bitrevSSE2Size64Radix4 = detail::digitReversal4<64>();
inline constexpr std::array<std::int64_t, 128> bitrevSSE2Size128Radix2 = detail::bitReversal<128>();
inline constexpr std::array<std::int64_t, 128> bitrevSSE2Size128Radix4Then2 =
    detail::radix4Then2<128>();
inline constexpr std::array<std::int64_t, 256> bitrevSSE2Size256Radix4 = detail::digitReversal4<256>();
inline constexpr std::array<std::int64_t, 256> bitrev256_r2 = detail::bitReversal<256>();
inline constexpr std::array<std::int64_t, 512> bitrevSSE2Size512Radix2 = detail::bitReversal<512>();
inline constexpr std::array<std::int64_t, 512> bitrevSSE2Size512Radix4Then2 =
    detail::radix4Then2<512>();
inline constexpr std::array<std::int64_t, 1024> bitrevSSE2Size1024Radix4 =
    detail::digitReversal4<1024>();
inline constexpr std::array<std::int64_t, 2048> bitrevSSE2Size2048Radix4Then2 =
    detail::radix4Then2<2048>();
inline constexpr std::array<std::int64_t, 4096> bitrev4096_r4 = detail::digitReversal4<4096>();
inline constexpr std::array<std::int64_t, 8192> bitrev8192_m24 = detail::radix4Then2<8192>();
inline constexpr std::array<std::int64_t, 16384> bitrev16384_r4 = detail::digitReversal4<16384>();

// Sign masks of 128-bit vectors, lanes in memory order. An exclusive-or with ...Lo... negates
// the real parts, with ...Hi... the imaginary parts (conjugates).
inline constexpr std::uint32_t signbit32 = 0x80000000u;
inline constexpr std::uint64_t signbit64 = 0x8000000000000000ull;
alignas(16) inline constexpr std::array<std::uint32_t, 4> maskNegLoPS = {signbit32, 0, signbit32, 0};
alignas(16) inline constexpr std::array<std::uint32_t, 4> maskNegHiPS = {0, signbit32, 0, signbit32};
alignas(16) inline constexpr std::array<std::uint64_t, 2> maskNegLoPD = {signbit64, 0};
alignas(16) inline constexpr std::array<std::uint64_t, 2> maskNegHiPD = {0, signbit64};

// The inverse factor 1/N per size, single (32) and double (64) precision. Every value is an
// exact power of two. (eightThousandOneHundredThirtySecond is 1/8192: the name is the one the
// kernels have always used.)
inline constexpr float quarter32 = 0.25f;
inline constexpr float eighth32 = 0.125f;
inline constexpr float sixteenth32 = 0.0625f;
inline constexpr float thirtySecond32 = 0.03125f;
inline constexpr float sixtyFourth32 = 0.015625f;
inline constexpr float oneTwentyEighth32 = 0x1p-7f;
inline constexpr float twoFiftySixth32 = 0x1p-8f;
inline constexpr float fiveHundredTwelfth32 = 0x1p-9f;
inline constexpr float oneThousandTwentyFourth32 = 0x1p-10f;
inline constexpr float twoThousandFortyEighth32 = 0x1p-11f;
inline constexpr float oneFourThousandNinetySixth32 = 0x1p-12f;
inline constexpr float eightThousandOneHundredThirtySecond32 = 0x1p-13f;
inline constexpr float oneSixteenThousandThreeHundredEightyFourth32 = 0x1p-14f;
inline constexpr float oneThirtyTwoThousandSevenHundredSixtyEighth32 = 0x1p-15f;

inline constexpr double quarter64 = 0.25;
inline constexpr double eighth64 = 0.125;
inline constexpr double sixteenth64 = 0.0625;
inline constexpr double thirtySecond64 = 0.03125;
inline constexpr double sixtyFourth64 = 0.015625;
inline constexpr double oneTwentyEighth64 = 0x1p-7;
inline constexpr double twoFiftySixth64 = 0x1p-8;
inline constexpr double fiveHundredTwelfth64 = 0x1p-9;
inline constexpr double oneThousandTwentyFourth64 = 0x1p-10;
inline constexpr double twoThousandFortyEighth64 = 0x1p-11;
inline constexpr double oneFourThousandNinetySixth64 = 0x1p-12;
inline constexpr double eightThousandOneHundredThirtySecond64 = 0x1p-13;
inline constexpr double oneSixteenThousandThreeHundredEightyFourth64 = 0x1p-14;
inline constexpr double oneThirtyTwoThousandSevenHundredSixtyEighth64 = 0x1p-15;

}  // namespace ostrel::fft::amd64
