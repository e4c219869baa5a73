#include "ostrel-fft/init/init.hpp"

#include <mutex>

#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/planner/strategy_names.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"

namespace ostrel::fft {

namespace {
constinit std::once_flag cycleCounterAndRegistries;
}  // namespace

void InitCycleCounterAndRegistries() noexcept {
  std::call_once(cycleCounterAndRegistries, [] {
    cpu::initCycleCounter();
    registry::InitRegistries();
    planner::InitStrategyNames();
  });
}

}  // namespace ostrel::fft
