#pragma once
// The host-facing plug view: the object behind the IPlugView a component's createView answers,
// with the content-scale interface embedded in it. Both interfaces share one reference count.
//
// The view holds no editor logic: it stores the handle of its view bridge (harmel/pkg/plugin/
// view_bridge.hpp) and forwards each call to the binding's entry named after it. It keeps a
// reference to its owner controller for its whole life (so the component outlives its views)
// and one to the host's frame while one is set.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "harmel/bridge/ref_count.hpp"
#include "harmel/include/vst3/controller.hpp"
#include "harmel/include/vst3/view.hpp"

namespace harmel::bridge {

struct PlugView;

// The IPlugViewContentScaleSupport part of a PlugView; its address is that interface pointer.
struct ViewScale {
  const vst3abi::IPlugViewContentScaleSupportVtbl* iface;  // view_scale_vtable
  PlugView* view;                                          // the view it belongs to
};

// The object behind the host's IPlugView pointer: its address is that pointer.
struct PlugView {
  const vst3abi::IPlugViewVtbl* iface;  // view_vtable
  ViewScale scale;
  RefCount references;                  // one count for both interfaces; 1 at creation
  uintptr_t viewHandle;                     // the view bridge's handle; never 0 while alive
  vst3abi::IEditController* owner;      // the component's controller, referenced for life
  vst3abi::IPlugFrame* frame;           // the host's frame (setFrame), referenced, or NULL
  vst3abi::TBool scalable;              // 1 when the editor can scale; set once at creation
};
static_assert(offsetof(PlugView, iface) == 0);

extern const vst3abi::IPlugViewVtbl view_vtable;
extern const vst3abi::IPlugViewContentScaleSupportVtbl view_scale_vtable;

// [main-thread] The edit controller's createView: a new view of component componentId with one
// reference for the host, or NULL (no editor, a name other than "editor", or a failure). The
// view holds a reference to owner for its life.
vst3abi::IPlugView* controller_createView(vst3abi::IEditController* owner, uintptr_t componentId,
                                          const char* name) noexcept;

// [main-thread] Asks the view's frame to resize it to *target: the host's answer, 1 when the
// view has no frame (or the frame no resizeView). Frame and view are held during the host call,
// so the view may be destroyed by the release after it.
int32_t requestPlugViewResize(PlugView* view, const vst3abi::ViewRect* target) noexcept;

}  // namespace harmel::bridge
