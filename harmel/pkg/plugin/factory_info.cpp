#include <utility>

#include "harmel/pkg/plugin/factory_classes.hpp"

namespace harmel::plugin {

namespace {

// Built on first use and never destroyed, so it exists whatever order the load-time
// initialisers run in and still answers during process exit.
FactoryInfo& factoryInfoStorage() noexcept {
  static FactoryInfo* info = new FactoryInfo{
      "Harmel", "https://harmel.example.org", "contact@harmel.example.org"};
  return *info;
}

}  // namespace

const FactoryInfo& globalFactoryInfo() noexcept { return factoryInfoStorage(); }

void SetFactoryInfo(FactoryInfo info) { factoryInfoStorage() = std::move(info); }

}  // namespace harmel::plugin
