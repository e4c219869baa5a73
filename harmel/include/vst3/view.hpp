#pragma once
// The editor view, its host frame and the Linux run loop.

#include <cstddef>

#include "harmel/include/vst3/funknown.hpp"

namespace harmel::vst3abi {

inline constexpr TUID IPlugView_iid = HARMEL_VST3_TUID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
inline constexpr TUID IPlugFrame_iid = HARMEL_VST3_TUID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
inline constexpr TUID IPlugViewContentScaleSupport_iid =
    HARMEL_VST3_TUID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
inline constexpr TUID IRunLoop_iid = HARMEL_VST3_TUID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
inline constexpr TUID ITimerHandler_iid = HARMEL_VST3_TUID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
inline constexpr TUID IEventHandler_iid = HARMEL_VST3_TUID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

// View name of createView and the platform type of an X11 parent window.
inline constexpr const char* kEditor = "editor";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

struct ViewRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
static_assert(offsetof(ViewRect, left) == 0);
static_assert(offsetof(ViewRect, top) == 4);
static_assert(offsetof(ViewRect, right) == 8);
static_assert(offsetof(ViewRect, bottom) == 12);
static_assert(sizeof(ViewRect) == 16);

struct IPlugFrame;

struct IPlugView;
struct IPlugViewVtbl {
  // FUnknown. [main-thread]
  tresult (*queryInterface)(IPlugView* self, const TUID iid, void** obj);
  // FUnknown. [main-thread]
  uint32_t (*addRef)(IPlugView* self);
  // FUnknown. [main-thread]
  uint32_t (*release)(IPlugView* self);
  // kResultTrue when the view can embed into a parent of this platform type. [main-thread]
  tresult (*isPlatformTypeSupported)(IPlugView* self, FIDString type);
  // Embeds the view into the host's window parent (an X11 window id here). [main-thread]
  tresult (*attached)(IPlugView* self, void* parent, FIDString type);
  // The host is about to destroy the parent window. [main-thread & attached]
  tresult (*removed)(IPlugView* self);
  // Mouse wheel turned while the view has focus. [main-thread & attached]
  tresult (*onWheel)(IPlugView* self, float distance);
  // Key pressed: character, virtual key code, modifier bits. [main-thread & attached]
  tresult (*onKeyDown)(IPlugView* self, char16 key, int16_t keyCode, int16_t modifiers);
  // Key released. [main-thread & attached]
  tresult (*onKeyUp)(IPlugView* self, char16 key, int16_t keyCode, int16_t modifiers);
  // The size the view wants. [main-thread]
  tresult (*getSize)(IPlugView* self, ViewRect* size);
  // The host has resized the view. [main-thread]
  tresult (*onSize)(IPlugView* self, ViewRect* newSize);
  // The view gained (1) or lost (0) focus. [main-thread & attached]
  tresult (*onFocus)(IPlugView* self, TBool state);
  // The host's frame for resize requests; NULL drops it. [main-thread]
  tresult (*setFrame)(IPlugView* self, IPlugFrame* frame);
  // kResultTrue when the host may resize the view. [main-thread]
  tresult (*canResize)(IPlugView* self);
  // Adjusts *rect to the nearest size the view accepts. [main-thread]
  tresult (*checkSizeConstraint)(IPlugView* self, ViewRect* rect);
};
struct IPlugView {
  const IPlugViewVtbl* lpVtbl;
};
static_assert(sizeof(IPlugViewVtbl) == 15 * sizeof(void*));
static_assert(offsetof(IPlugViewVtbl, checkSizeConstraint) == 112);

struct IPlugViewContentScaleSupport;
struct IPlugViewContentScaleSupportVtbl {
  // FUnknown. [main-thread]
  tresult (*queryInterface)(IPlugViewContentScaleSupport* self, const TUID iid, void** obj);
  // FUnknown. [main-thread]
  uint32_t (*addRef)(IPlugViewContentScaleSupport* self);
  // FUnknown. [main-thread]
  uint32_t (*release)(IPlugViewContentScaleSupport* self);
  // The host's content scale (1 = 100%). [main-thread]
  tresult (*setContentScaleFactor)(IPlugViewContentScaleSupport* self, ScaleFactor factor);
};
struct IPlugViewContentScaleSupport {
  const IPlugViewContentScaleSupportVtbl* lpVtbl;
};
static_assert(sizeof(IPlugViewContentScaleSupportVtbl) == 4 * sizeof(void*));

// Host side of a view.
struct IPlugFrameVtbl {
  // FUnknown. [main-thread]
  tresult (*queryInterface)(IPlugFrame* self, const TUID iid, void** obj);
  // FUnknown. [main-thread]
  uint32_t (*addRef)(IPlugFrame* self);
  // FUnknown. [main-thread]
  uint32_t (*release)(IPlugFrame* self);
  // Asks the host to resize view to *newSize; the host answers with onSize. [main-thread]
  tresult (*resizeView)(IPlugFrame* self, IPlugView* view, ViewRect* newSize);
};
struct IPlugFrame {
  const IPlugFrameVtbl* lpVtbl;
};
static_assert(sizeof(IPlugFrameVtbl) == 4 * sizeof(void*));

// Called by the host's run loop when a registered file descriptor is readable.
struct IEventHandler;
struct IEventHandlerVtbl {
  // FUnknown. [main-thread]
  tresult (*queryInterface)(IEventHandler* self, const TUID iid, void** obj);
  // FUnknown. [main-thread]
  uint32_t (*addRef)(IEventHandler* self);
  // FUnknown. [main-thread]
  uint32_t (*release)(IEventHandler* self);
  // fd has data. [main-thread]
  void (*onFDIsSet)(IEventHandler* self, FileDescriptor fd);
};
struct IEventHandler {
  const IEventHandlerVtbl* lpVtbl;
};
static_assert(sizeof(IEventHandlerVtbl) == 4 * sizeof(void*));

// Called by the host's run loop at the registered interval.
struct ITimerHandler;
struct ITimerHandlerVtbl {
  // FUnknown. [main-thread]
  tresult (*queryInterface)(ITimerHandler* self, const TUID iid, void** obj);
  // FUnknown. [main-thread]
  uint32_t (*addRef)(ITimerHandler* self);
  // FUnknown. [main-thread]
  uint32_t (*release)(ITimerHandler* self);
  // The interval has elapsed. [main-thread]
  void (*onTimer)(ITimerHandler* self);
};
struct ITimerHandler {
  const ITimerHandlerVtbl* lpVtbl;
};
static_assert(sizeof(ITimerHandlerVtbl) == 4 * sizeof(void*));

// The host's UI run loop on Linux, found by querying the plug frame.
struct IRunLoop;
struct IRunLoopVtbl {
  // FUnknown. [main-thread]
  tresult (*queryInterface)(IRunLoop* self, const TUID iid, void** obj);
  // FUnknown. [main-thread]
  uint32_t (*addRef)(IRunLoop* self);
  // FUnknown. [main-thread]
  uint32_t (*release)(IRunLoop* self);
  // Calls handler->onFDIsSet whenever fd is readable. [main-thread]
  tresult (*registerEventHandler)(IRunLoop* self, IEventHandler* handler, FileDescriptor fd);
  // Stops every fd watch of handler. [main-thread]
  tresult (*unregisterEventHandler)(IRunLoop* self, IEventHandler* handler);
  // Calls handler->onTimer every milliseconds. [main-thread]
  tresult (*registerTimer)(IRunLoop* self, ITimerHandler* handler, TimerInterval milliseconds);
  // Stops the timer of handler. [main-thread]
  tresult (*unregisterTimer)(IRunLoop* self, ITimerHandler* handler);
};
struct IRunLoop {
  const IRunLoopVtbl* lpVtbl;
};
static_assert(sizeof(IRunLoopVtbl) == 7 * sizeof(void*));

}  // namespace harmel::vst3abi
