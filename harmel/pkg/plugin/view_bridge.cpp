#include "harmel/pkg/plugin/view_bridge.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/contract/editor.hpp"
#include "harmel/pkg/plugin/editor_parameters.hpp"
#include "harmel/pkg/plugin/handle_table.hpp"
#include "harmel/pkg/plugin/contract/host_call.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"
#include "harmel/pkg/vst3/error.hpp"
#include "support/format.hpp"

namespace harmel::plugin {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

enum editorAttachment : uint8_t {
  attachmentDetached = 0,   // no parent window; the initial state
  attachmentAttaching = 1,  // inside the editor's Attach
  attachmentAttached = 2,   // attached: input, timers and removal allowed
  attachmentRemoving = 3,   // inside the editor's Remove; detached right after
};

// One running host timer of the editor.
struct editorTimer {
  std::function<void()> stop;  // stops the host timer and deletes the tick handle
};

class editorViewBridge;

// What a tick handle names: the editor's tick and the bridge it belongs to.
struct tickEntry {
  EditorContext::TickFunc tick;
  std::weak_ptr<editorViewBridge> bridge;
};

// Runs undo when the scope is left, unless dismissed first: a failing editor still leaves the
// view in a defined state before the failure is contained.
template <class F>
class scopeGuard {
 public:
  explicit scopeGuard(F undo) : undo_(std::move(undo)) {}
  scopeGuard(const scopeGuard&) = delete;
  scopeGuard& operator=(const scopeGuard&) = delete;
  ~scopeGuard() {
    if (armed_) undo_();
  }
  void dismiss() noexcept { armed_ = false; }

 private:
  F undo_;
  bool armed_ = true;
};

class editorViewBridge : public std::enable_shared_from_this<editorViewBridge> {
 public:
  explicit editorViewBridge(std::shared_ptr<componentWrapper> c) noexcept
      : component(std::move(c)) {}
  editorViewBridge(const editorViewBridge&) = delete;
  editorViewBridge& operator=(const editorViewBridge&) = delete;
  // A timer never outlives its bridge.
  ~editorViewBridge() { stopTimers(); }

  std::shared_ptr<EditorView> view;
  std::shared_ptr<componentWrapper> component;
  void* native = nullptr;  // the host-facing PlugView; cleared when it is destroyed
  const PlugViewCalls* calls = nullptr;
  vst3abi::ViewRect rect{};
  editorAttachment attachment = attachmentDetached;
  std::map<uintptr_t, editorTimer> timers;  // running timers by tick handle

  template <class T>
  T* as() const noexcept {
    return dynamic_cast<T*>(view.get());
  }

  void report(std::string_view method) const {
    if (component != nullptr && component->impl != nullptr) component->impl->reportHostCall(method);
  }

  bool attach(EditorPlatform platform, uintptr_t parent) {
    report(hostcall::PlugViewAttached);
    if (attachment != attachmentDetached || !view->SupportsPlatform(platform)) return false;
    attachment = attachmentAttaching;
    scopeGuard undo([this] {
      stopTimers();
      attachment = attachmentDetached;
    });
    support::Error err = view->Attach(platform, parent);
    undo.dismiss();
    if (err) {
      stopTimers();
      attachment = attachmentDetached;
      return false;
    }
    attachment = attachmentAttached;
    // The host dropped the view's last reference during Attach (through a resize request):
    // destruction found the editor still attaching, so close it now rather than leave its
    // window open with nobody to remove it.
    if (native == nullptr) remove();
    return true;
  }

  bool remove() {
    report(hostcall::PlugViewRemoved);
    if (attachment != attachmentAttached) return false;
    attachment = attachmentRemoving;
    scopeGuard undo([this] { attachment = attachmentDetached; });
    stopTimers();
    view->Remove();
    undo.dismiss();
    attachment = attachmentDetached;
    return true;
  }

  support::Error requestResize(EditorSize size) {
    if (native == nullptr) return vst3::NewError(vst3::ErrNotImplemented);
    const int64_t right = int64_t{rect.left} + size.Width;
    const int64_t bottom = int64_t{rect.top} + size.Height;
    if (size.Width < 1 || size.Height < 1 || right > kInt32Max || bottom > kInt32Max) {
      return vst3::NewError(vst3::ErrInvalidArgument);
    }
    const vst3abi::ViewRect target{rect.left, rect.top, static_cast<int32_t>(right),
                                   static_cast<int32_t>(bottom)};
    // May destroy the view: native must not be used after this call.
    const int32_t result = calls->requestResize(native, &target);
    if (result != 0) return support::Errorf("host resizeView returned %d", result);
    return {};
  }

  support::Result<EditorContext::StopFunc> startTimer(std::chrono::nanoseconds interval,
                                                      EditorContext::TickFunc tick) {
    if (!tick || interval.count() <= 0) return vst3::NewError(vst3::ErrInvalidArgument);
    if (native == nullptr ||
        (attachment != attachmentAttaching && attachment != attachmentAttached)) {
      return vst3::NewError(vst3::ErrNotImplemented);
    }
    const int64_t ns = interval.count();
    const uint64_t ms = static_cast<uint64_t>(ns / 1000000) + (ns % 1000000 != 0 ? 1 : 0);
    const uintptr_t tickHandle =
        newHandle(std::make_shared<tickEntry>(tickEntry{std::move(tick), weak_from_this()}));
    void* timer = calls->startTimer(native, tickHandle, ms);
    if (timer == nullptr) {
      deleteHandle(tickHandle);
      return vst3::NewError(vst3::ErrNotImplemented);
    }
    const PlugViewCalls* c = calls;
    timers.emplace(tickHandle, editorTimer{[c, timer, tickHandle] {
                     c->stopTimer(timer);
                     deleteHandle(tickHandle);
                   }});
    std::weak_ptr<editorViewBridge> self = weak_from_this();
    return EditorContext::StopFunc([self, tickHandle] {
      if (auto b = self.lock()) b->stopTimer(tickHandle);
    });
  }

  // Stops the timer of tickHandle when it still runs; nothing otherwise.
  void stopTimer(uintptr_t tickHandle) {
    auto it = timers.find(tickHandle);
    if (it == timers.end()) return;
    editorTimer t = std::move(it->second);
    timers.erase(it);
    t.stop();
  }

  void stopTimers() noexcept {
    while (!timers.empty()) {
      auto it = timers.begin();
      editorTimer t = std::move(it->second);
      timers.erase(it);
      t.stop();
    }
  }
};

// The bridge of a view handle; a stale handle raises a Panic.
std::shared_ptr<editorViewBridge> bridgeOf(uintptr_t view) {
  return handleValue<editorViewBridge>(view);
}

// The end of a view call on the UI thread: a restartComponent the instance owes the host.
void tellHost(const editorViewBridge& b) noexcept {
  if (b.component) b.component->sendPendingRestart();
}

// The common frame of the view entries that answer a result code: wait for the module, find the
// bridge of view and hold it (and its editor) until body returns, contain every failure (a stale
// handle among them) as 1. The host-facing view has checked the arguments already.
template <class F>
int32_t withView(std::string_view operation, uintptr_t view, F&& body) noexcept {
  WaitForModuleInit();
  const int32_t result = recoverPanicResult(operation, [&]() -> int32_t {
    const std::shared_ptr<editorViewBridge> b = bridgeOf(view);
    const int32_t answer = body(*b);
    tellHost(*b);
    return answer;
  });
  CollectRetiredComponents();
  return result;
}

}  // namespace

uintptr_t GoEditControllerCreateView(uintptr_t componentId, void* native,
                                     const PlugViewCalls* calls, uint8_t* scalable) noexcept {
  WaitForModuleInit();
  const auto create = [&]() -> uintptr_t {
    std::shared_ptr<componentWrapper> entry = getComponent(componentId);
    if (entry == nullptr || entry->impl == nullptr) return 0;
    scopeGuard tell([&] { entry->sendPendingRestart(); });
    componentImpl* impl = entry->impl;
    impl->reportHostCall(hostcall::ControllerCreateView);
    auto* provider = dynamic_cast<EditorProvider*>(impl->processor.get());
    if (provider == nullptr || native == nullptr || calls == nullptr) return 0;

    auto bridge = std::make_shared<editorViewBridge>(entry);
    std::weak_ptr<editorViewBridge> weak = bridge;
    // The context reaches the bridge weakly: the editor it is given must not keep its own view
    // alive, and each call holds the bridge only while it runs. Once the bridge is gone the
    // calls answer as for a destroyed view.
    EditorContext context(
        editorParametersOf(entry),
        [weak](EditorSize size) -> support::Error {
          auto b = weak.lock();
          if (b == nullptr) return vst3::NewError(vst3::ErrNotImplemented);
          return b->requestResize(size);
        },
        [weak](std::chrono::nanoseconds interval,
               EditorContext::TickFunc tick) -> support::Result<EditorContext::StopFunc> {
          auto b = weak.lock();
          if (b == nullptr) {
            if (!tick || interval.count() <= 0) return vst3::NewError(vst3::ErrInvalidArgument);
            return vst3::NewError(vst3::ErrNotImplemented);
          }
          return b->startTimer(interval, std::move(tick));
        },
        [entry]() -> support::Error { return entry->markEditorDirty(); });

    std::shared_ptr<EditorView> editor = provider->CreateEditor(std::move(context));
    if (editor == nullptr) return 0;
    const EditorSize size = editor->InitialSize();
    if (size.Width < 1 || size.Height < 1) return 0;
    bridge->view = std::move(editor);
    bridge->rect = {0, 0, size.Width, size.Height};
    if (scalable != nullptr) *scalable = bridge->as<ScalableEditor>() != nullptr ? 1 : 0;
    bridge->native = native;
    bridge->calls = calls;
    return newHandle(std::move(bridge));
  };
  const uintptr_t result = recoverPanicValue<uintptr_t>("GoEditControllerCreateView", 0, create);
  CollectRetiredComponents();
  return result;
}

int32_t GoPlugViewSupportsPlatform(uintptr_t view, const char* type) noexcept {
  return withView("GoPlugViewSupportsPlatform", view, [&](editorViewBridge& b) -> int32_t {
    return b.view->SupportsPlatform(type) ? 0 : 1;
  });
}

int32_t GoPlugViewAttach(uintptr_t view, uintptr_t parent, const char* type) noexcept {
  return withView("GoPlugViewAttach", view, [&](editorViewBridge& b) -> int32_t {
    return b.attach(type, parent) ? 0 : 1;
  });
}

int32_t GoPlugViewRemove(uintptr_t view) noexcept {
  return withView("GoPlugViewRemove", view,
                  [&](editorViewBridge& b) -> int32_t { return b.remove() ? 0 : 1; });
}

int32_t GoPlugViewGetSize(uintptr_t view, vst3abi::ViewRect* rect) noexcept {
  return withView("GoPlugViewGetSize", view, [&](editorViewBridge& b) -> int32_t {
    *rect = b.rect;
    return 0;
  });
}

int32_t GoPlugViewResize(uintptr_t view, const vst3abi::ViewRect* rect) noexcept {
  return withView("GoPlugViewResize", view, [&](editorViewBridge& b) -> int32_t {
    const vst3abi::ViewRect r = *rect;
    const EditorSize size{static_cast<int32_t>(int64_t{r.right} - r.left),
                          static_cast<int32_t>(int64_t{r.bottom} - r.top)};
    if (b.view->Resize(size)) return 1;
    b.rect = r;
    return 0;
  });
}

int32_t GoPlugViewCanResize(uintptr_t view) noexcept {
  return withView("GoPlugViewCanResize", view, [&](editorViewBridge& b) -> int32_t {
    return b.as<ResizableEditor>() != nullptr ? 0 : 1;
  });
}

int32_t GoPlugViewConstrainSize(uintptr_t view, vst3abi::ViewRect* rect) noexcept {
  return withView("GoPlugViewConstrainSize", view, [&](editorViewBridge& b) -> int32_t {
    const vst3abi::ViewRect r = *rect;
    auto* resizable = b.as<ResizableEditor>();
    if (resizable == nullptr) return 1;
    const EditorSize c =
        resizable->ConstrainSize({static_cast<int32_t>(int64_t{r.right} - r.left),
                                  static_cast<int32_t>(int64_t{r.bottom} - r.top)});
    const int64_t right = int64_t{r.left} + c.Width;
    const int64_t bottom = int64_t{r.top} + c.Height;
    if (c.Width < 1 || c.Height < 1 || right > kInt32Max || bottom > kInt32Max) return 1;
    rect->right = static_cast<int32_t>(right);
    rect->bottom = static_cast<int32_t>(bottom);
    return 0;
  });
}

int32_t GoPlugViewWheel(uintptr_t view, float distance) noexcept {
  return withView("GoPlugViewWheel", view, [&](editorViewBridge& b) -> int32_t {
    auto* input = b.as<EditorInput>();
    if (b.attachment != attachmentAttached || input == nullptr) return 1;
    return input->OnWheel(distance) ? 0 : 1;
  });
}

int32_t GoPlugViewKey(uintptr_t view, uint16_t key, int16_t keyCode, int16_t modifiers,
                      uint8_t down) noexcept {
  return withView("GoPlugViewKey", view, [&](editorViewBridge& b) -> int32_t {
    auto* input = b.as<EditorInput>();
    if (b.attachment != attachmentAttached || input == nullptr) return 1;
    return input->OnKey(EditorKey{key, keyCode, modifiers}, down != 0) ? 0 : 1;
  });
}

int32_t GoPlugViewFocus(uintptr_t view, uint8_t state) noexcept {
  return withView("GoPlugViewFocus", view, [&](editorViewBridge& b) -> int32_t {
    auto* input = b.as<EditorInput>();
    if (b.attachment != attachmentAttached || input == nullptr) return 1;
    input->OnFocus(state != 0);
    return 0;
  });
}

int32_t GoPlugViewScale(uintptr_t view, float factor) noexcept {
  return withView("GoPlugViewScale", view, [&](editorViewBridge& b) -> int32_t {
    auto* scalable = b.as<ScalableEditor>();
    if (scalable == nullptr) return 1;
    return scalable->SetScaleFactor(factor) ? 1 : 0;
  });
}

void GoPlugViewDestroy(uintptr_t view) noexcept {
  WaitForModuleInit();
  recoverPanic("GoPlugViewDestroy", [&] {
    auto b = bridgeOf(view);
    b->native = nullptr;
    // The handle goes and no timer is left behind even when the editor's Remove fails.
    scopeGuard cleanup([&] {
      b->stopTimers();
      deleteHandle(view);
    });
    b->remove();
    tellHost(*b);
  });
  CollectRetiredComponents();
}

void GoPlugViewTimerTick(uintptr_t tick) noexcept {
  WaitForModuleInit();
  recoverPanic("GoPlugViewTimerTick", [&] {
    std::shared_ptr<tickEntry> entry = handleValue<tickEntry>(tick);
    // Held for the whole tick: the editor may stop this timer or lose its view meanwhile.
    std::shared_ptr<editorViewBridge> bridge = entry->bridge.lock();
    if (bridge == nullptr) return;
    entry->tick();
    tellHost(*bridge);
  });
  CollectRetiredComponents();
}

}  // namespace harmel::plugin
