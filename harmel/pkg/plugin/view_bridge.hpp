#pragma once
// The binding's side of a plug view: the view bridge behind each host-facing PlugView
// (harmel/bridge/plug_view.hpp) and its entry functions.
//
// The host-facing view stores only the bridge's handle (handle_table.hpp) and forwards every
// IPlugView and content-scale call to the entry named after it. An entry looks the handle up
// and keeps the bridge, and with it the editor, alive until it returns, whatever the host does
// meanwhile (a resize request may drop the view's last reference while the editor's own call is
// still running). A stale handle is a contained failure. Every entry waits for the module's
// initialisation.
//
// Threads: the host calls every entry on its UI thread (the VST 3 convention for views and
// run-loop timers), so the bridge takes no lock.
//
// The host-facing view checks the host's arguments (NULL pointers, sizes, factors) before it
// calls an entry and answers 2 for rejected ones itself; the entries trust what they are given.

#include <cstdint>

#include "harmel/include/vst3/view.hpp"

namespace harmel::plugin {

// What the bridge needs of its host-facing view; harmel/bridge supplies the table when it
// creates the view. The view and timer pointers are opaque to the binding.
struct PlugViewCalls {
  // Asks the view's host frame to resize the view to *target: the host's result, or 1 when the
  // view has no frame. The view may be destroyed before this returns.
  int32_t (*requestResize)(void* view, const vst3abi::ViewRect* target) noexcept;
  // Registers a host run-loop timer that calls GoPlugViewTimerTick(tick) every milliseconds:
  // the timer, or nullptr when the view has no frame, the host has no run loop or refuses.
  void* (*startTimer)(void* view, uintptr_t tick, uint64_t milliseconds) noexcept;
  // Stops a timer of startTimer: later ticks do nothing, the host loop forgets it.
  void (*stopTimer)(void* timer) noexcept;
};

// [main-thread] IEditController.createView: the new bridge's handle for the host-facing view
// native, or 0 (unknown component, no EditorProvider, no editor, an initial size below 1 x 1, a
// contained failure). *scalable becomes 1 when the editor is a ScalableEditor, else 0.
uintptr_t GoEditControllerCreateView(uintptr_t componentId, void* native,
                                     const PlugViewCalls* calls, uint8_t* scalable) noexcept;

// [main-thread] isPlatformTypeSupported: 0 when the editor supports type (not NULL).
int32_t GoPlugViewSupportsPlatform(uintptr_t view, const char* type) noexcept;
// [main-thread] attached (parent not 0, type not NULL): 0 when attached, else 1.
int32_t GoPlugViewAttach(uintptr_t view, uintptr_t parent, const char* type) noexcept;
// [main-thread] removed: 0 when it removed an attached editor, else 1.
int32_t GoPlugViewRemove(uintptr_t view) noexcept;
// [main-thread] getSize: the view's rect into *rect (not NULL): 0.
int32_t GoPlugViewGetSize(uintptr_t view, vst3abi::ViewRect* rect) noexcept;
// [main-thread] onSize, with a width and height in 1..2^31-1: the editor refuses: 1 and the
// view's rect unchanged; else the view's rect becomes *rect: 0.
int32_t GoPlugViewResize(uintptr_t view, const vst3abi::ViewRect* rect) noexcept;
// [main-thread] canResize: 0 when the editor is a ResizableEditor, else 1.
int32_t GoPlugViewCanResize(uintptr_t view) noexcept;
// [main-thread] checkSizeConstraint, with a width and height within 32 bits: not resizable, or a
// constrained size below 1 x 1 or beyond 32 bits: 1, rect unchanged; else the rect's right and
// bottom moved to the constrained size: 0.
int32_t GoPlugViewConstrainSize(uintptr_t view, vst3abi::ViewRect* rect) noexcept;
// [main-thread] onWheel: 0 when attached, an EditorInput and handled; else 1.
int32_t GoPlugViewWheel(uintptr_t view, float distance) noexcept;
// [main-thread] onKeyDown (down 1) / onKeyUp (down 0): 0 when attached, an EditorInput and
// handled; else 1.
int32_t GoPlugViewKey(uintptr_t view, uint16_t key, int16_t keyCode, int16_t modifiers,
                      uint8_t down) noexcept;
// [main-thread] onFocus: 0 when attached and an EditorInput (told state != 0); else 1.
int32_t GoPlugViewFocus(uintptr_t view, uint8_t state) noexcept;
// [main-thread] setContentScaleFactor, with a finite factor above 0: 0 when the editor is a
// ScalableEditor and accepts it; else 1.
int32_t GoPlugViewScale(uintptr_t view, float factor) noexcept;
// [main-thread] The view's last release: removes an attached editor (its timers stopped, its
// context's resize and timer requests failing already) and deletes the handle.
void GoPlugViewDestroy(uintptr_t view) noexcept;
// [main-thread] A host timer fired: runs the editor's tick of handle tick.
void GoPlugViewTimerTick(uintptr_t tick) noexcept;

}  // namespace harmel::plugin
