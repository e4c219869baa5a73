// The binding module: the binding test product (binding_product.hpp) in its four classes.

#include <memory>
#include <vector>

#include "harmel/pkg/plugin/cbridge/module_init.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"
#include "harmel/pkg/vst3/identifiers.hpp"
#include "harmel/tests/host/testmodule/binding_product.hpp"

namespace harmel::tests::host::testmodule::binding {
namespace {

support::Error registerBindingProduct() {
  plugin::SetFactoryInfo({"Harmel Test Vendor", "https://tests.harmel.example.org", ""});
  // One class per line, in the order binding_product.hpp lists them.
  const std::vector<std::shared_ptr<plugin::Plugin>> plugins = {
      NewFullPlugin(),
      NewEditorStatePlugin(),
      NewBadProgramsPlugin(),
      NewNoProcessorPlugin(),
  };
  return plugin::RegisterClasses(plugins);
}

}  // namespace
}  // namespace harmel::tests::host::testmodule::binding

namespace harmel::plugin::cbridge {

const ModuleInitSteps kModuleInitSteps = {
    .vst3Identifiers = harmel::vst3::InitIdentifiers,
    .registerProduct = harmel::tests::host::testmodule::binding::registerBindingProduct,
};

}  // namespace harmel::plugin::cbridge
