/*
 * Checks the lookups between strategies and names before and after the tables are built, in a
 * single test because the tables are process-wide and stay built.
 */
#include "ostrel-fft/internal/planner/strategy_names.hpp"

#include <gtest/gtest.h>

namespace ostrel::fft::planner {
namespace {

TEST(StrategyNames, BothDirectionsAfterInit) {
  // Nothing is named before the load-time initialisation has built the tables.
  EXPECT_FALSE(StrategyAlgorithmName(fftypes::KernelStockham).has_value());
  EXPECT_FALSE(AlgorithmNameStrategy("stockham").has_value());
  InitStrategyNames();
  // The second call finds the flag set and returns without touching the tables.
  InitStrategyNames();
  const std::pair<fftypes::KernelStrategy, std::string_view> named[] = {
      {1, "dit_fallback"}, {2, "stockham"},   {3, "sixstep"},  {5, "bluestein"},
      {6, "recursive"},    {7, "splitradix"}, {8, "fourstep"}, {9, "mixedradix"}};
  for (const auto& [s, name] : named) {
    EXPECT_EQ(StrategyAlgorithmName(s), name) << s;
    EXPECT_EQ(AlgorithmNameStrategy(name), s) << name;
  }
  // 0 and 4 are empty slots inside the ten-entry array; 10 is the first index past it.
  for (fftypes::KernelStrategy s : {0u, 4u, 10u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(StrategyAlgorithmName(s).has_value()) << s;
  }
  for (std::string_view name : {"", "auto", "Stockham", "dit"}) {
    EXPECT_FALSE(AlgorithmNameStrategy(name).has_value()) << name;
  }
}

}  // namespace
}  // namespace ostrel::fft::planner
