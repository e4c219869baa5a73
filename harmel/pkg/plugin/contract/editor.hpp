#pragma once
// The contract between the binding and a product's editor.
//
// A processor that offers an editor derives from EditorProvider (processor.hpp). The plug view
// creates the editor through it when the host asks for a view, then sizes, attaches, scales,
// feeds input to and removes it through EditorView and the optional interfaces below, which the
// binding finds with dynamic_cast on the editor. The contract knows nothing of windows or
// drawing: an editor gets a platform type and a parent window handle and does the rest itself.
//
// Threads: every call of this contract, every timer tick and every EditorParameters call runs
// on the host's UI thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "harmel/pkg/plugin/contract/processor.hpp"
#include "support/error.hpp"

namespace harmel::plugin {

// The platform type the host passes to the plug view ("X11EmbedWindowID" for X11 embedding);
// it points into the host's text and is valid only during the call it is given to.
using EditorPlatform = std::string_view;

// An editor size in pixels.
struct EditorSize {
  int32_t Width = 0;
  int32_t Height = 0;

  bool operator==(const EditorSize&) const = default;
};

// One key event as the host reports it.
struct EditorKey {
  uint16_t Character = 0;  // the UTF-16 code unit of the key
  int16_t Code = 0;        // the host's virtual key code
  int16_t Modifiers = 0;   // the host's modifier bits

  bool operator==(const EditorKey&) const = default;
};

// Required of every editor.
class EditorView {
 public:
  virtual ~EditorView() = default;
  // [main-thread] Opens the editor inside the host's parent window. Called only while detached,
  // after SupportsPlatform(platform) said yes, with a non-zero parent. An error leaves the view
  // detached (and stops the timers started meanwhile).
  virtual support::Error Attach(EditorPlatform platform, uintptr_t parent) = 0;
  // [main-thread] The size reported before the host sizes the view; called once, right after
  // CreateEditor. Both sides must be at least 1, else no view is created.
  virtual EditorSize InitialSize() = 0;
  // [main-thread] Closes the editor's window; once for each successful Attach, also when the last
  // reference to the view goes away while attached.
  virtual void Remove() = 0;
  // [main-thread] The host has set the view's size (both sides at least 1); an error refuses it.
  virtual support::Error Resize(EditorSize size) = 0;
  // [main-thread] Whether the editor can attach to a parent of that platform type.
  virtual bool SupportsPlatform(EditorPlatform platform) = 0;
};

// Optional: makes the view report itself resizable.
class ResizableEditor {
 public:
  virtual ~ResizableEditor() = default;
  // [main-thread] The nearest size the editor accepts for a proposal (which may be 0 or negative).
  virtual EditorSize ConstrainSize(EditorSize size) = 0;
};

// Optional: makes the view offer the host's content-scale interface.
class ScalableEditor {
 public:
  virtual ~ScalableEditor() = default;
  // [main-thread] The host's content-scale factor, always finite and above 0; an error refuses it.
  virtual support::Error SetScaleFactor(float factor) = 0;
};

// Optional: keyboard focus, keys and wheel; used only while the view is attached.
class EditorInput {
 public:
  virtual ~EditorInput() = default;
  // [main-thread] The host gave (true) or took the keyboard focus.
  virtual void OnFocus(bool focused) = 0;
  // [main-thread] A key went down (down true) or up; true when the editor handled it.
  virtual bool OnKey(EditorKey key, bool down) = 0;
  // [main-thread] A wheel movement by the host's distance; true when handled.
  virtual bool OnWheel(float distance) = 0;
};

// The handle through which an editor edits its component's parameters the way the host expects:
// begin before the first perform of a gesture, end after the last. No order is enforced.
class EditorParameters {
 public:
  // What carries the edits out: the binding's side of one component.
  class Target {
   public:
    virtual ~Target() = default;
    virtual support::Error BeginEdit(uint32_t id) = 0;
    virtual support::Error PerformEdit(uint32_t id, double normalized) = 0;
    virtual support::Error EndEdit(uint32_t id) = 0;
  };

  // Without a target every edit answers vst3 Error(-2).
  EditorParameters() = default;
  explicit EditorParameters(std::shared_ptr<Target> target) noexcept : target_(std::move(target)) {}

  // [main-thread] Unknown parameter: vst3 Error(-2). Else the host's beginEdit(id) (nothing when
  // the host gave no component handler; its answer is ignored); success.
  support::Error BeginEdit(uint32_t id) const;
  // [main-thread] Unknown parameter, or normalized NaN or infinite: vst3 Error(-2). Else the
  // value clamped to [0, 1] goes to the component's SetParamNormalized (the Program parameter
  // selects a program); its error is returned and the host is not told; else the host's
  // performEdit(id, value); success.
  support::Error PerformEdit(uint32_t id, double normalized) const;
  // [main-thread] Unknown parameter: vst3 Error(-2). Else the host's endEdit(id); success.
  support::Error EndEdit(uint32_t id) const;

 private:
  std::shared_ptr<Target> target_;
};

// What an editor receives when it is created, by value; it keeps it for its whole life.
class EditorContext {
 public:
  // Ends a timer; calling it again does nothing.
  using StopFunc = std::function<void()>;
  using TickFunc = std::function<void()>;
  using ResizeFunc = std::function<support::Error(EditorSize size)>;
  using StartTimerFunc =
      std::function<support::Result<StopFunc>(std::chrono::nanoseconds interval, TickFunc tick)>;
  using MarkDirtyFunc = std::function<support::Error()>;

  EditorContext() = default;
  EditorContext(EditorParameters parameters, ResizeFunc resize, StartTimerFunc startTimer,
                MarkDirtyFunc markDirty)
      : Parameters(std::move(parameters)),
        resize_(std::move(resize)),
        startTimer_(std::move(startTimer)),
        markDirty_(std::move(markDirty)) {}

  // [main-thread] Runs tick on the UI thread every interval (rounded up to whole milliseconds)
  // until the returned function is called or the view is removed. No timer function: vst3
  // Error(-1). Through a plug view: a missing tick or an interval of 0 or less gives Error(-2);
  // a destroyed view, a view neither attaching nor attached, or a host without a run loop or
  // that refuses the timer gives Error(-1).
  support::Result<StopFunc> StartTimer(std::chrono::nanoseconds interval, TickFunc tick) const;
  // [main-thread] Asks the host to resize the view; the host answers with its own Resize call. No
  // resize function: vst3 Error(-1). Through a plug view: a destroyed view gives Error(-1), a
  // size below 1 x 1 Error(-2), a host without a frame or that refuses "host resizeView
  // returned %d".
  support::Error RequestResize(EditorSize size) const;
  // [main-thread] Asks the host to mark the project as modified. No function, no component
  // handler, or a host without IComponentHandler2 or that refuses: vst3 Error(-1).
  support::Error MarkDirty() const;

  EditorParameters Parameters;

 private:
  ResizeFunc resize_;
  StartTimerFunc startTimer_;
  MarkDirtyFunc markDirty_;
};

}  // namespace harmel::plugin
