/*
 * Gives the host an IPlugView for the plug-in's editor, and an optional content scale interface
 * that shares the view's reference count. Slots check their arguments where needed and forward
 * with the view's handle to the plugin:: entries. controller_createView obtains that handle and
 * ties the view to its controller. Calls in the other direction, for resizing and timers, come in
 * through plugViewCalls with the view as an opaque pointer. The last release destroys the editor
 * before it lets go of the frame and the owner.
 */
#include "harmel/bridge/plug_view.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "harmel/bridge/plug_view_timer.hpp"
#include "harmel/pkg/plugin/view_bridge.hpp"
#include "harmel/pkg/vst3/host_calls.hpp"

namespace harmel::bridge {

namespace {

using vst3abi::IPlugView;
using vst3abi::IPlugViewContentScaleSupport;
using vst3abi::tresult;
using vst3abi::TUID;
using vst3abi::ViewRect;

PlugView* self(IPlugView* v) noexcept { return reinterpret_cast<PlugView*>(v); }
IPlugView* iface(PlugView* v) noexcept { return reinterpret_cast<IPlugView*>(v); }
// The scale interface is a part inside the view, so its address differs from the view's. The back
// pointer set in controller_createView leads home.
PlugView* viewOf(IPlugViewContentScaleSupport* s) noexcept {
  return reinterpret_cast<ViewScale*>(s)->view;
}

tresult view_query_interface(IPlugView* v, const TUID iid, void** obj) noexcept {
  PlugView* view = self(v);
  return answerQuery(view->references, iid, obj, [view](const TUID want) noexcept -> void* {
    if (vst3abi::TUIDEquals(want, vst3abi::FUnknown_iid) ||
        vst3abi::TUIDEquals(want, vst3abi::IPlugView_iid)) {
      return view;
    }
    // The flag is filled in by the create entry in controller_createView. Unless it is exactly 1,
    // the host is told that content scaling is not offered.
    if (view->scalable == 1 &&
        vst3abi::TUIDEquals(want, vst3abi::IPlugViewContentScaleSupport_iid)) {
      return &view->scale;
    }
    return nullptr;
  });
}

uint32_t view_add_ref(IPlugView* v) noexcept { return self(v)->references.Add(); }

uint32_t view_release(IPlugView* v) noexcept {
  PlugView* view = self(v);
  // The owner is released after the editor is destroyed, because that reference may be the last
  // one on the component and end it. The view itself goes last, since its fields are read until
  // then.
  return view->references.Release([view]() noexcept {
    // The editor is removed (when attached) before the host objects go.
    plugin::GoPlugViewDestroy(view->viewHandle);
    vst3::release(view->frame);
    vst3::release(view->owner);
    delete view;
  });
}

// A rect whose width and height lie in [min, 2^31 - 1] (computed without overflow).
bool sidesWithin(const ViewRect& r, int64_t min) noexcept {
  // Example: left = -2^31 and right = 2^31 - 1 give a width of 4294967295, which is above max and
  // refused. In 32-bit arithmetic the same subtraction would overflow.
  constexpr int64_t max = std::numeric_limits<int32_t>::max();
  const int64_t width = int64_t{r.right} - r.left;
  const int64_t height = int64_t{r.bottom} - r.top;
  return width >= min && width <= max && height >= min && height <= max;
}

tresult view_supports_platform(IPlugView* v, vst3abi::FIDString type) noexcept {
  if (type == nullptr) return vst3abi::kResultFalse;
  return plugin::GoPlugViewSupportsPlatform(self(v)->viewHandle, type);
}

tresult view_attach(IPlugView* v, void* parent, vst3abi::FIDString type) noexcept {
  if (parent == nullptr || type == nullptr) return vst3abi::kInvalidArgument;
  return plugin::GoPlugViewAttach(self(v)->viewHandle, reinterpret_cast<uintptr_t>(parent), type);
}

tresult view_remove(IPlugView* v) noexcept { return plugin::GoPlugViewRemove(self(v)->viewHandle); }

tresult view_wheel(IPlugView* v, float distance) noexcept {
  return plugin::GoPlugViewWheel(self(v)->viewHandle, distance);
}

tresult view_key_down(IPlugView* v, vst3abi::char16 key, int16_t keyCode,
                      int16_t modifiers) noexcept {
  // Key down and key up share one entry; the last argument tells them apart, 1 for down and 0 for
  // up.
  return plugin::GoPlugViewKey(self(v)->viewHandle, static_cast<uint16_t>(key), keyCode, modifiers, 1);
}

tresult view_key_up(IPlugView* v, vst3abi::char16 key, int16_t keyCode,
                    int16_t modifiers) noexcept {
  return plugin::GoPlugViewKey(self(v)->viewHandle, static_cast<uint16_t>(key), keyCode, modifiers, 0);
}

tresult view_get_size(IPlugView* v, ViewRect* rect) noexcept {
  if (rect == nullptr) return vst3abi::kInvalidArgument;
  return plugin::GoPlugViewGetSize(self(v)->viewHandle, rect);
}

tresult view_resize(IPlugView* v, ViewRect* rect) noexcept {
  // Both sides must be at least 1 here. A rect with left = 10 and right = 10 has width 0 and never
  // reaches the editor.
  if (rect == nullptr || !sidesWithin(*rect, 1)) return vst3abi::kInvalidArgument;
  return plugin::GoPlugViewResize(self(v)->viewHandle, rect);
}

tresult view_focus(IPlugView* v, vst3abi::TBool state) noexcept {
  return plugin::GoPlugViewFocus(self(v)->viewHandle, state);
}

tresult view_set_frame(IPlugView* v, vst3abi::IPlugFrame* frame) noexcept {
  PlugView* view = self(v);
  // Setting the frame already held changes nothing, so the count is left alone. Otherwise the new
  // frame is referenced and stored before the old one is released, so view->frame never points to
  // a frame whose reference has been given up, even if that release calls back into the view.
  if (frame == view->frame) return vst3abi::kResultOk;
  vst3::addRef(frame);
  vst3abi::IPlugFrame* old = view->frame;
  view->frame = frame;
  vst3::release(old);
  return vst3abi::kResultOk;
}

tresult view_can_resize(IPlugView* v) noexcept {
  return plugin::GoPlugViewCanResize(self(v)->viewHandle);
}

tresult view_constrain_size(IPlugView* v, ViewRect* rect) noexcept {
  // The lower bound is looser than in view_resize: left = 100 and right = 0 give -100, which
  // passes, so the entry can correct empty or inverted rects. Only sides that do not fit 32 bits
  // are refused.
  if (rect == nullptr || !sidesWithin(*rect, std::numeric_limits<int32_t>::min())) {
    return vst3abi::kInvalidArgument;
  }
  return plugin::GoPlugViewConstrainSize(self(v)->viewHandle, rect);
}

tresult view_scale_query_interface(IPlugViewContentScaleSupport* s, const TUID iid,
                                   void** obj) noexcept {
  // Forwarding to the view's own query keeps FUnknown identical for both interfaces; the two
  // functions below likewise use the view's count.
  return view_query_interface(iface(viewOf(s)), iid, obj);
}

uint32_t view_scale_add_ref(IPlugViewContentScaleSupport* s) noexcept {
  return view_add_ref(iface(viewOf(s)));
}

uint32_t view_scale_release(IPlugViewContentScaleSupport* s) noexcept {
  return view_release(iface(viewOf(s)));
}

tresult view_scale_set(IPlugViewContentScaleSupport* s, vst3abi::ScaleFactor factor) noexcept {
  // The negated comparison also rejects NaN, for which factor > 0 is false. Infinity does pass
  // that test, hence the second check.
  if (!(factor > 0) || !std::isfinite(factor)) return vst3abi::kInvalidArgument;
  return plugin::GoPlugViewScale(viewOf(s)->viewHandle, factor);
}

// A zeroed view without tables; NULL when memory is short.
PlugView* createPlugView() noexcept { return new (std::nothrow) PlugView{}; }

// What the view bridge reaches of this view.
const plugin::PlugViewCalls plugViewCalls = {
    [](void* view, const ViewRect* target) noexcept -> int32_t {
      return requestPlugViewResize(static_cast<PlugView*>(view), target);
    },
    [](void* view, uintptr_t tick, uint64_t milliseconds) noexcept -> void* {
      // The timer travels as an opaque pointer and comes back to the stop function below, which
      // casts it to PlugViewTimer. Only pointers returned here may be handed to it.
      return startPlugViewTimer(static_cast<PlugView*>(view), tick, milliseconds);
    },
    [](void* timer) noexcept { stopPlugViewTimer(static_cast<PlugViewTimer*>(timer)); },
};

}  // namespace

// Filled by position. get_size, resize and constrain_size share a signature, as do key_down and
// key_up, so a swapped pair would compile unnoticed.
const vst3abi::IPlugViewVtbl view_vtable = {
    view_query_interface, view_add_ref,    view_release,    view_supports_platform,
    view_attach,          view_remove,     view_wheel,      view_key_down,
    view_key_up,          view_get_size,   view_resize,     view_focus,
    view_set_frame,       view_can_resize, view_constrain_size,
};

const vst3abi::IPlugViewContentScaleSupportVtbl view_scale_vtable = {
    view_scale_query_interface,
    view_scale_add_ref,
    view_scale_release,
    view_scale_set,
};

IPlugView* controller_createView(vst3abi::IEditController* owner, uintptr_t componentId,
                                 const char* name) noexcept {
  // Only the editor view type exists; a null or different name yields no view.
  if (name == nullptr || std::strcmp(name, vst3abi::kEditor) != 0) return nullptr;
  PlugView* view = createPlugView();
  if (view == nullptr) return nullptr;
  // The entry receives the view before its tables and handle are set. A resize request made during
  // this call finds no frame and returns kResultFalse.
  const uintptr_t handle =
      plugin::GoEditControllerCreateView(componentId, view, &plugViewCalls, &view->scalable);
  // A zero handle means that no editor was made. Plain delete is right here, since view_release
  // would destroy a handle and release an owner that the view does not have yet.
  if (handle == 0) {
    delete view;
    return nullptr;
  }
  view->viewHandle = handle;
  view->scale.view = view;
  view->owner = owner;
  view->iface = &view_vtable;
  view->scale.iface = &view_scale_vtable;
  // This reference keeps the component alive as long as the view; view_release gives it back.
  vst3::addRef(owner);
  return iface(view);
}

int32_t requestPlugViewResize(PlugView* view, const ViewRect* target) noexcept {
  vst3abi::IPlugFrame* frame = view->frame;
  if (frame == nullptr) return vst3abi::kResultFalse;
  // The host may replace the frame or drop the view from inside resizeView. Holding a reference on
  // each keeps both valid until the call has returned.
  vst3::addRef(frame);
  view_add_ref(iface(view));
  ViewRect rect = *target;  // the host's slot takes a mutable rect
  // A frame without a table or a resizeView slot counts as a refusal, and the two references are
  // still given back below.
  const tresult result = frame->lpVtbl != nullptr && frame->lpVtbl->resizeView != nullptr
                             ? frame->lpVtbl->resizeView(frame, iface(view), &rect)
                             : vst3abi::kResultFalse;
  vst3::release(frame);
  view_release(iface(view));  // the last reference when the host dropped its own meanwhile
  return result;
}

}  // namespace harmel::bridge
