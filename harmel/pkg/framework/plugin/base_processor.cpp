/*
 * Makes each lifecycle step succeed by default and otherwise return what the product's hook
 * returns.
 */
#include "harmel/pkg/framework/plugin/base_processor.hpp"

namespace harmel::framework::plugin {

BaseProcessor::BaseProcessor(std::shared_ptr<bus::Configuration> config)
    : params(param::NewRegistry()), buses(config ? std::move(config) : bus::Stereo()) {}

support::Error BaseProcessor::Initialize(double rate, int32_t maxBlockSize) {
  // Stored before the hook runs, so SampleRate already gives the new rate inside the hook and
  // keeps it when the hook fails.
  sampleRate.store(rate, std::memory_order_relaxed);
  if (onInitialize) return onInitialize(rate, maxBlockSize);
  return support::Error();
}

support::Error BaseProcessor::SetActive(bool active) {
  if (!active && onReset) onReset();
  if (onSetActive) return onSetActive(active);
  return support::Error();
}

}  // namespace harmel::framework::plugin
