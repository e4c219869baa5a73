#include "ostrel-fft/internal/planner/strategy_names.hpp"

#include <array>
#include <atomic>
#include <utility>

namespace ostrel::fft::planner {

namespace {

using fftypes::KernelStrategy;

constexpr std::array<std::pair<KernelStrategy, std::string_view>, 8> kNames = {{
    {fftypes::KernelDIT, "dit_fallback"},
    {fftypes::KernelStockham, "stockham"},
    {fftypes::KernelSixStep, "sixstep"},
    {fftypes::KernelBluestein, "bluestein"},
    {fftypes::KernelRecursive, "recursive"},
    {fftypes::KernelSplitRadix, "splitradix"},
    {fftypes::KernelFourStep, "fourstep"},
    {fftypes::KernelMixedRadix, "mixedradix"},
}};

// Both tables, indexed for their lookups. Plain arrays filled once at load and published by the
// flag: no constructor runs at load and a reader never sees a half-built table.
struct Tables {
  // strategyAlgorithmNames: strategy value -> name (empty: none).
  std::array<std::string_view, 10> strategyAlgorithmNames{};
  // algorithmNameStrategies: name -> strategy, in name order.
  std::array<std::pair<std::string_view, KernelStrategy>, kNames.size()> algorithmNameStrategies{};
};

constinit Tables tables;
constinit std::atomic<bool> built{false};

}  // namespace

void InitStrategyNames() {
  if (built.load(std::memory_order_acquire)) {
    return;
  }
  std::size_t i = 0;
  for (const auto& [s, name] : kNames) {
    tables.strategyAlgorithmNames[s] = name;
    tables.algorithmNameStrategies[i++] = {name, s};
  }
  built.store(true, std::memory_order_release);
}

std::optional<std::string_view> StrategyAlgorithmName(KernelStrategy s) {
  if (!built.load(std::memory_order_acquire) || s >= tables.strategyAlgorithmNames.size() ||
      tables.strategyAlgorithmNames[s].empty()) {
    return std::nullopt;
  }
  return tables.strategyAlgorithmNames[s];
}

std::optional<KernelStrategy> AlgorithmNameStrategy(std::string_view name) {
  if (!built.load(std::memory_order_acquire)) {
    return std::nullopt;
  }
  for (const auto& [n, s] : tables.algorithmNameStrategies) {
    if (n == name) {
      return s;
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::fft::planner
