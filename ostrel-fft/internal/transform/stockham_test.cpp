/*
 * Checks that the engine load step fills the two Stockham pointers and does its work a single
 * time.
 */
#include "ostrel-fft/internal/transform/stockham.hpp"

#include <gtest/gtest.h>

#include "ostrel-fft/internal/kernels/stockham.hpp"

namespace ostrel::fft::transform {
namespace {

// The null checks hold only if nothing earlier in the process has run the step.
TEST(EngineFunctionsStep, CopiesTheStockhamRoutinesOnce) {
  EXPECT_EQ(forwardStockhamComplex64, nullptr);
  EXPECT_EQ(forwardStockhamComplex128, nullptr);
  InitEngineFunctions();
  EXPECT_EQ(forwardStockhamComplex64, kernels::ForwardStockhamComplex64);
  EXPECT_EQ(forwardStockhamComplex128, kernels::ForwardStockhamComplex128);
  forwardStockhamComplex64 = nullptr;
  InitEngineFunctions();
  EXPECT_EQ(forwardStockhamComplex64, nullptr) << "the step ran twice";
}

}  // namespace
}  // namespace ostrel::fft::transform
