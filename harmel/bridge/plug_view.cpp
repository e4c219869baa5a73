// Placeholder until the plug view is written: no component has a view.

#include "harmel/bridge/plug_view.hpp"

namespace harmel::bridge {

vst3abi::IPlugView* controller_createView(vst3abi::IEditController* /*owner*/,
                                          uintptr_t /*componentId*/,
                                          const char* /*name*/) noexcept {
  return nullptr;
}

}  // namespace harmel::bridge
