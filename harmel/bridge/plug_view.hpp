#pragma once
// The host-facing plug view: the object behind the IPlugView a component's createView answers.

#include <cstdint>

#include "harmel/include/vst3/controller.hpp"
#include "harmel/include/vst3/view.hpp"

namespace harmel::bridge {

// [main-thread] The edit controller's createView: a new view of component componentId with one
// reference for the host, or NULL (no editor, a name other than "editor", or a failure). The
// view holds a reference to owner for its life.
vst3abi::IPlugView* controller_createView(vst3abi::IEditController* owner, uintptr_t componentId,
                                          const char* name) noexcept;

}  // namespace harmel::bridge
