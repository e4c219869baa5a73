/*
 * Pins the portable kernels to known results, calling them straight through the table that Entry()
 * returns, without the registry. Inputs are chosen so that expected values are exact or repeat the
 * kernel's own rounding, which lets the checks use plain equality. The dither tests go from a
 * uniform field, to a single step over distinct words, to a longer run that sets AddDitherTPDF
 * against GenerateTPDF.
 */
#include "ostrel-vecmath/arch/generic/kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace ostrel::vecmath::generic {
namespace {

// Entry() returns a compile-time constant, so binding it during static initialisation needs no
// earlier Init().
const registry::OpEntry& k = Entry();

using Vec = std::vector<double>;

TEST(GenericKernels, ElementWiseFormulas) {
  const Vec a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
  struct Case {
    const char* name;
    std::function<void(Vec& dst)> run;  // dst starts as {1, 2, 3}
    Vec want;
  };
  const Case cases[] = {
      {"AddBlock", [&](Vec& d) { k.AddBlock(d, a, b); }, {5, 7, 9}},
      {"AddBlockInPlace", [&](Vec& d) { k.AddBlockInPlace(d, b); }, {5, 7, 9}},
      {"MulBlock", [&](Vec& d) { k.MulBlock(d, a, b); }, {4, 10, 18}},
      {"MulBlockInPlace", [&](Vec& d) { k.MulBlockInPlace(d, b); }, {4, 10, 18}},
      {"ScaleBlock", [&](Vec& d) { k.ScaleBlock(d, b, 0.5); }, {2, 2.5, 3}},
      {"ScaleBlockInPlace", [&](Vec& d) { k.ScaleBlockInPlace(d, 0.5); }, {0.5, 1, 1.5}},
      {"AddMulBlock", [&](Vec& d) { k.AddMulBlock(d, a, b, 0.5); }, {2.5, 3.5, 4.5}},
      {"MulAddBlock", [&](Vec& d) { k.MulAddBlock(d, a, b, c); }, {11, 18, 27}},
      {"AddScaledBlockInPlace", [&](Vec& d) { k.AddScaledBlockInPlace(d, b, 0.5); }, {3, 4.5, 6}},
      {"Magnitude", [&](Vec& d) { k.Magnitude(d, Vec{3, 5, 8}, Vec{4, 12, 15}); }, {5, 13, 17}},
      {"Power", [&](Vec& d) { k.Power(d, Vec{3, 5, 8}, Vec{4, 12, 15}); }, {25, 169, 289}},
  };
  for (const Case& tc : cases) {
    // A fresh block per case, since the in-place kernels read dst as well as write it.
    Vec dst{1, 2, 3};
    tc.run(dst);
    EXPECT_EQ(dst, tc.want) << tc.name;
  }
}

// A comparison with NaN is false, so {1, nan, -3} runs 1, 1, 3, while {nan, 1} never leaves NaN.
TEST(GenericKernels, MaxAbsFollowsFirstElementAndSkipsLaterNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(k.MaxAbs(Vec{-7, 3, 6.5}), 7);
  EXPECT_EQ(k.MaxAbs(Vec{1, nan, -3}), 3);
  EXPECT_TRUE(std::isnan(k.MaxAbs(Vec{nan, 1})));
}

DitherField filled(std::uint32_t word) {
  DitherField f;
  f.fill(word);
  return f;
}

TEST(GenericDither, ValueIsSumOfHalvedSignedWordsTimesScale) {
  struct Case {
    std::uint32_t word;
    double scale;
    double want;
  };
  const Case cases[] = {
      {0, 1, 0},
      {2, 1, 2},
      {0xFFFFFFFF, 1, -2},              // -1 >> 1 keeps the sign: -1 + -1
      {0x80000000, 1, -2147483648.0},   // -2^30 twice
      {0x7FFFFFFF, 0.5, 1073741823.0},  // (2^30 - 1) twice, halved
  };
  for (const Case& tc : cases) {
    DitherField field = filled(tc.word);
    // The 99s would show through if GenerateTPDF added to dst or left an element unwritten.
    Vec dst(20, 99);
    // Every step reads words the earlier steps never update, so a uniform field gives one value.
    EXPECT_EQ(k.GenerateTPDF(dst, tc.scale, field, 5), (5 + 4 * 20) % 64) << tc.word;
    EXPECT_EQ(dst, Vec(20, tc.want)) << tc.word;
  }
}

// From pos 62 the step reads words 62 and 0, the second index wrapping, and yields 31000 + 0. Word
// 61 grows by word 62, and the returned pos is (62 + 4) % 64 = 2.
TEST(GenericDither, StepReadsAndUpdatesAroundPosWithWrap) {
  DitherField field{};
  for (int i = 0; i < 64; ++i) field[i] = 1000u * static_cast<std::uint32_t>(i);
  const DitherField before = field;
  Vec dst{0};
  EXPECT_EQ(k.GenerateTPDF(dst, 1, field, 62), 2);
  EXPECT_EQ(dst[0], (62000 >> 1) + (0 >> 1));
  DitherField want = before;
  want[61] += before[62];
  want[63] += before[0];
  EXPECT_EQ(field, want);
}

TEST(GenericDither, RepeatsEverySixteenValuesAndAddsInPlace) {
  DitherField field{};
  std::uint32_t x = 12345;
  for (auto& w : field) w = x = x * 1664525u + 1013904223u;
  // Taken before the first run, so that both kernels start from the same state.
  DitherField copy = field;

  Vec gen(20);
  const int pos = k.GenerateTPDF(gen, 1e-9, field, 3);
  // Sixteen values at 4 words each bring pos back to its start. A step reads words of pos's parity
  // and updates those of the other, so the words read again are unchanged.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gen[i], gen[i + 16]) << i;

  Vec acc(20);
  for (int i = 0; i < 20; ++i) acc[i] = i;
  EXPECT_EQ(k.AddDitherTPDF(acc, 1e-9, copy, 3), pos);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(acc[i], i + gen[i]) << i;
  EXPECT_EQ(copy, field);
}

TEST(GenericOscillators, RotateDecayAndAccumulate) {
  using F = std::vector<float>;
  struct Case {
    float cosW, sinW, decay, re, im;
    float wantRe, wantIm;
  };
  const Case cases[] = {
      {1, 0, 1, 0.3f, -0.7f, 0.3f, -0.7f},  // identity
      {0, 1, 0.5f, 1, 0, 0, 0.5f},          // quarter turn, halved
      {1, 0, 0.5f, 2, 4, 1, 2},
  };
  for (const Case& tc : cases) {
    F re{tc.re}, im{tc.im}, dst{1};
    // The accumulation must use the new re: the third case turns re 2 into 1, so dst becomes 1 + 3
    // * 1 = 4, not 7.
    k.RotateDecayAccumulateF32(dst, re, im, F{tc.cosW}, F{tc.sinW}, F{tc.decay}, F{3});
    EXPECT_EQ(re[0], tc.wantRe);
    EXPECT_EQ(im[0], tc.wantIm);
    EXPECT_EQ(dst[0], 1 + 3 * tc.wantRe);
    re = {tc.re};
    im = {tc.im};
    k.RotateDecayComplexF32(re, im, F{tc.cosW}, F{tc.sinW}, F{tc.decay});
    EXPECT_EQ(re[0], tc.wantRe);
    EXPECT_EQ(im[0], tc.wantIm);
  }
}

}  // namespace
}  // namespace ostrel::vecmath::generic
