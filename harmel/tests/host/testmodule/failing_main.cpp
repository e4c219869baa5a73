// A module whose product registration fails: loading it must stop the process with the error.

#include <memory>
#include <vector>

#include "harmel/pkg/plugin/cbridge/module_init.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"

namespace {

support::Error registerNothing() {
  return harmel::plugin::RegisterClasses(std::vector<std::shared_ptr<harmel::plugin::Plugin>>{});
}

}  // namespace

namespace harmel::plugin::cbridge {

const ModuleInitSteps kModuleInitSteps = {
    .registerProduct = registerNothing,
};

}  // namespace harmel::plugin::cbridge
