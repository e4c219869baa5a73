#pragma once
// The parameter edits an editor makes through its EditorParameters, carried out on a component.

#include <memory>

#include "harmel/pkg/plugin/contract/editor.hpp"

namespace harmel::plugin {

class componentWrapper;

// [main-thread] The handle an editor of the component of wrapper receives.
EditorParameters editorParametersOf(std::shared_ptr<componentWrapper> wrapper);

}  // namespace harmel::plugin
