// The editor module: one class whose processor offers the scripted editor of test_editor.hpp.
// A module of its own, so the test module's class list stays as its factory tests expect.

#include <memory>
#include <string>
#include <vector>

#include "harmel/pkg/plugin/cbridge/module_init.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"
#include "harmel/pkg/vst3/identifiers.hpp"
#include "harmel/tests/host/testmodule/test_editor_plugin.hpp"

namespace harmel::tests::host::testmodule {
namespace {

support::Error registerEditorProduct() {
  return plugin::RegisterClasses({NewEditorPlugin()});
}

}  // namespace
}  // namespace harmel::tests::host::testmodule

namespace harmel::plugin::cbridge {

const ModuleInitSteps kModuleInitSteps = {
    .vst3Identifiers = harmel::vst3::InitIdentifiers,
    .registerProduct = harmel::tests::host::testmodule::registerEditorProduct,
};

}  // namespace harmel::plugin::cbridge
