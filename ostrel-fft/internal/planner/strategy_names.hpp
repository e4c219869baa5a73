#pragma once
// Names of the kernel strategies, for naming a plan in text. Both directions are built by the
// library's load-time initialisation; before that every lookup finds nothing. KernelAuto and the
// value 4 have no name.

#include <optional>
#include <string_view>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::planner {

// Builds strategyAlgorithmNames and algorithmNameStrategies. [main-thread & loading]
void InitStrategyNames();

// The name of a strategy ("dit_fallback", "stockham", ...), if it has one. [any-thread]
std::optional<std::string_view> StrategyAlgorithmName(fftypes::KernelStrategy s);

// The strategy of a name, if it names one. [any-thread]
std::optional<fftypes::KernelStrategy> AlgorithmNameStrategy(std::string_view name);

}  // namespace ostrel::fft::planner
