#pragma once
// The test module's editor class, for its registration list (main.cpp).

#include <memory>

#include "harmel/pkg/plugin/contract/plugin.hpp"

namespace harmel::tests::host::testmodule {

// The class of test_editor.hpp.
std::shared_ptr<plugin::Plugin> NewEditorPlugin();

}  // namespace harmel::tests::host::testmodule
