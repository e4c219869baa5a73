#include "ostrel-fft/init/init.hpp"

#include <mutex>

#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/planner/strategy_names.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"

namespace ostrel::fft {

namespace {

constinit std::once_flag cycleCounterAndRegistries;
using loadStep = void (*)();
constinit loadStep nextLoadSteps = nullptr;

void registriesNamesAndNext() {
  registry::InitRegistries();
  planner::InitStrategyNames();
  if (nextLoadSteps != nullptr) nextLoadSteps();
}

}  // namespace

void InitCycleCounterAndRegistries() noexcept { InitCycleCounterAndRegistriesAround(nullptr); }

void InitCycleCounterAndRegistriesAround(void (*next)()) noexcept {
  std::call_once(cycleCounterAndRegistries, [next] {
    // Nothing reads the calibration's result, so its 10 ms wait need not be idle: the registries,
    // the names and the next load steps run inside its window.
    nextLoadSteps = next;
    cpu::initCycleCounterAround(registriesNamesAndNext);
  });
}

}  // namespace ostrel::fft
