#include "ostrel-fft/init/init.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/planner/strategy_names.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"

namespace ostrel::fft {
namespace {

// The next load step, run inside the calibration window: the registries and names exist by then.
int nextStepRuns = 0;
bool nextStepSawRegistriesAndNames = false;
void nextStep() {
  ++nextStepRuns;
  nextStepSawRegistriesAndNames =
      registry::Registry64.value.snapshot() != nullptr &&
      registry::Registry128.value.snapshot() != nullptr &&
      planner::StrategyAlgorithmName(fftypes::KernelMixedRadix).has_value();
}

TEST(Init, CalibratesCreatesEmptyRegistriesNamesAndDetectsNothing) {
  EXPECT_EQ(registry::Registry64.value.snapshot(), nullptr);
  EXPECT_EQ(registry::Registry128.value.snapshot(), nullptr);
  EXPECT_FALSE(planner::StrategyAlgorithmName(fftypes::KernelMixedRadix).has_value());
  const auto t0 = std::chrono::steady_clock::now();
  InitCycleCounterAndRegistriesAround(nextStep);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(10));
  EXPECT_EQ(nextStepRuns, 1);
  EXPECT_TRUE(nextStepSawRegistriesAndNames);
  ASSERT_NE(registry::Registry64.value.snapshot(), nullptr);
  ASSERT_NE(registry::Registry128.value.snapshot(), nullptr);
  EXPECT_TRUE(registry::Registry64.value.snapshot()->bySize.empty());
  EXPECT_TRUE(registry::Registry128.value.snapshot()->bySize.empty());
  EXPECT_EQ(planner::StrategyAlgorithmName(fftypes::KernelMixedRadix), "mixedradix");
  EXPECT_GT(cpu::CyclesPerNanosecond(), 0);
  // Features are detected on first use, never at load.
  EXPECT_EQ(cpu::ProcessDetections(), 0);
  // A second call of either form does nothing: no second busy wait, no second next step.
  const auto t1 = std::chrono::steady_clock::now();
  InitCycleCounterAndRegistries();
  InitCycleCounterAndRegistriesAround(nextStep);
  EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(5));
  EXPECT_EQ(nextStepRuns, 1);
}

}  // namespace
}  // namespace ostrel::fft
