#pragma once
// The part of a processor most products share: a parameter registry, a bus configuration, the
// sample rate of the last Initialize and optional lifecycle hooks.
//
// A product derives from it and adds ProcessAudio (and may override Initialize and SetActive,
// calling these when it wants the hooks run). It takes no lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "harmel/pkg/framework/bus/config.hpp"
#include "harmel/pkg/framework/param/registry.hpp"
#include "harmel/pkg/plugin/contract/processor.hpp"
#include "support/error.hpp"

namespace harmel::framework::plugin {

class BaseProcessor : public harmel::plugin::Processor {
 public:
  using InitializeHook = std::function<support::Error(double sampleRate, int32_t maxBlockSize)>;
  using SetActiveHook = std::function<support::Error(bool active)>;
  using ResetHook = std::function<void()>;

  // buses, or the stereo configuration when none is given; a new empty registry; sample rate 0;
  // no hooks.
  explicit BaseProcessor(std::shared_ptr<bus::Configuration> buses = nullptr);

  std::shared_ptr<bus::Configuration> GetBuses() override { return buses; }
  int32_t GetLatencySamples() override { return 0; }
  std::shared_ptr<param::Registry> GetParameters() override { return params; }
  int32_t GetTailSamples() override { return 0; }
  // Stores the rate, then runs the initialize hook when set (its result is the result).
  support::Error Initialize(double sampleRate, int32_t maxBlockSize) override;
  // On deactivation runs the reset hook first when set; then the set-active hook when set (its
  // result is the result).
  support::Error SetActive(bool active) override;

  // The registry (the same as GetParameters).
  const std::shared_ptr<param::Registry>& Parameters() const noexcept { return params; }
  // [any-thread] The rate given to the last Initialize; 0 before.
  double SampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }

  // [main-thread, before the processor is shared] Set the optional hooks.
  void OnInitialize(InitializeHook hook) { onInitialize = std::move(hook); }
  void OnSetActive(SetActiveHook hook) { onSetActive = std::move(hook); }
  void OnReset(ResetHook hook) { onReset = std::move(hook); }

 private:
  std::shared_ptr<param::Registry> params;
  std::shared_ptr<bus::Configuration> buses;
  // Atomic so that a read from another thread than the set-up one is not a data race.
  std::atomic<double> sampleRate{0};
  InitializeHook onInitialize;
  SetActiveHook onSetActive;
  ResetHook onReset;
};

}  // namespace harmel::framework::plugin
