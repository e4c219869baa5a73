#include "ostrel-fft/internal/transform/stockham.hpp"

#include <gtest/gtest.h>

#include "ostrel-fft/internal/fft/engine.hpp"
#include "ostrel-fft/internal/kernels/stockham.hpp"

namespace ostrel::fft::transform {
namespace {

TEST(EngineFunctionsStep, CopiesTheStockhamRoutinesOnce) {
  EXPECT_EQ(forwardStockhamComplex64, nullptr);
  EXPECT_EQ(forwardStockhamComplex128, nullptr);
  EXPECT_EQ(fft::recursiveStep64, nullptr);
  InitEngineFunctions();
  // The engine's six variables hold their x86-64 values, the portable defaults overwritten.
  EXPECT_EQ(fft::recursiveStep64, fft::mixedRadixRecursivePingPongComplex64AVX2);
  EXPECT_EQ(fft::recursiveStep128, fft::mixedRadixRecursivePingPongComplex128AVX2);
  EXPECT_EQ(fft::leafCodelet64, fft::mixedRadixCodelet64);
  EXPECT_EQ(fft::leafCodelet128, fft::mixedRadixCodelet128);
  ASSERT_NE(fft::codeletSchedulable64, nullptr);
  ASSERT_NE(fft::codeletSchedulable128, nullptr);
  EXPECT_FALSE(fft::codeletSchedulable64(12345)) << "nothing registered for that size";
  EXPECT_FALSE(fft::codeletSchedulable128(12345));
  EXPECT_EQ(forwardStockhamComplex64, kernels::ForwardStockhamComplex64);
  EXPECT_EQ(forwardStockhamComplex128, kernels::ForwardStockhamComplex128);
  forwardStockhamComplex64 = nullptr;
  InitEngineFunctions();
  EXPECT_EQ(forwardStockhamComplex64, nullptr) << "the step ran twice";
}

}  // namespace
}  // namespace ostrel::fft::transform
