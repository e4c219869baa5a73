/*
 * Once attached, the editor runs on a host timer: each tick drains the X11 window's events into
 * dial gestures on controls_, then redraws if the frame or the window calls for it. A timer
 * registration, a resize request or an edit may let the host call Remove, or even attach again,
 * before it returns. Code that goes on to use window_ after such a call therefore notes
 * controls_.attachment first and asks current() afterwards. target_ is the size wanted and
 * controls_.size the one in use; they differ until the host answers with Resize.
 */
#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_x11.hpp"

#include <chrono>
#include <cmath>
#include <utility>

namespace tarvinchorus {
namespace {

using harmel::plugin::EditorSize;

constexpr std::string_view x11Platform = "X11EmbedWindowID";
constexpr auto tickInterval = std::chrono::milliseconds(32);
constexpr int eventsPerTick = 128;

}  // namespace

chorusX11::chorusX11(const processor& p, harmel::plugin::EditorContext context, StripFunc strip)
    : controls_(p, std::move(context)), strip_(strip) {}

bool chorusX11::SupportsPlatform(harmel::plugin::EditorPlatform platform) {
  return platform == x11Platform;
}

support::Error chorusX11::Attach(harmel::plugin::EditorPlatform platform, uintptr_t parent) {
  if (platform != x11Platform || parent == 0 || window_ != nullptr) {
    return support::New("invalid Tarvin Chorus X11 attachment");
  }
  std::unique_ptr<zuvpanel::Window> w =
      zuvpanel::OpenX11(parent, controls_.size, "Tarvin Chorus Editor");
  if (w == nullptr) return support::New("could not create Tarvin Chorus X11 child");
  window_ = std::move(w);
  dirty_ = true;
  controls_.attachControls();
  const uint64_t a = controls_.attachment;
  // All or nothing: whatever fails from here on (the first repaint's assets, an allocation, a
  // host call) takes the window, the controls and the timer down again before the failure goes
  // on to the caller, so a later Attach starts afresh.
  try {
    return attachOpened(a);
  } catch (...) {
    // A host call may have removed this window already, or attached another one that must survive.
    if (current(a)) Remove();
    throw;
  }
}

support::Error chorusX11::attachOpened(uint64_t a) {
  window_->WatchInput();

  // The weak pointer keeps the timer from owning the editor, and the captured a makes a late tick
  // of an earlier attachment do nothing.
  support::Result<harmel::plugin::EditorContext::StopFunc> timer =
      controls_.context.StartTimer(tickInterval, [self = weak_from_this(), a] {
        if (std::shared_ptr<chorusX11> editor = self.lock()) editor->tick(a);
      });
  if (!timer.ok()) {
    if (current(a)) Remove();
    return timer.error();
  }
  // Remove ran inside StartTimer and found stop_ still empty, so this timer has to be stopped
  // here.
  if (!current(a)) {
    if (*timer) (*timer)();
    return support::New("Tarvin Chorus removed during X11 timer registration");
  }
  stop_ = std::move(timer.value());

  // A scale set before attaching is requested only now that a window exists. If the host refuses,
  // the open size becomes the target and attaching goes on.
  if (target_ != controls_.size) {
    const EditorSize requested = target_;
    if (controls_.context.RequestResize(requested) && current(a) && target_ == requested) {
      target_ = controls_.size;
    }
  }
  if (!current(a)) return support::New("Tarvin Chorus removed during X11 attachment");
  if (!window_->Alive()) {
    Remove();
    return support::New("Tarvin Chorus X11 parent destroyed during attachment");
  }
  refresh();
  return {};
}

void chorusX11::Remove() {
  if (window_ == nullptr) return;
  // Both handles move to locals first, so that a nested Remove from the host calls below sees a
  // null window_ and returns. The timer stops last, perhaps from inside its own tick, where the
  // callback's shared pointer keeps the editor alive.
  harmel::plugin::EditorContext::StopFunc stop = std::move(stop_);
  stop_ = nullptr;
  std::unique_ptr<zuvpanel::Window> w = std::move(window_);
  grabbed_ = 0;
  hovered_ = -1;
  w->Close();  // the grab goes with the connection
  w.reset();
  controls_.detachControls();
  if (stop) stop();
}

support::Error chorusX11::Resize(EditorSize s) {
  if (s != target_) return support::New("Tarvin Chorus has a fixed editor size");
  if (window_ != nullptr && !window_->Resize(s)) {
    return support::New("could not resize Tarvin Chorus X11 child");
  }
  controls_.size = s;
  dirty_ = true;
  refresh();
  return {};
}

support::Error chorusX11::SetScaleFactor(float factor) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(factor >= 0.5f && factor <= 8.0f)) {
    return support::New("invalid Tarvin Chorus editor scale");
  }
  const EditorSize previous = target_;
  const double f = factor;
  // Set before the request because the host may call Resize from within it, and Resize accepts
  // target_ alone. lround takes halves away from zero: a factor of 1.5 gives 459 x 134, the height
  // coming from 133.5.
  target_ = {static_cast<int32_t>(std::lround(chorusWidth * f)),
             static_cast<int32_t>(std::lround(chorusHeight * f))};
  if (window_ != nullptr && target_ != controls_.size) {
    const uint64_t a = controls_.attachment;
    const EditorSize requested = target_;
    support::Error err = controls_.context.RequestResize(requested);
    if (err) {
      if (current(a) && target_ == requested) target_ = previous;
      return err;
    }
  }
  return {};
}

void chorusX11::OnFocus(bool focused) {
  if (focused || window_ == nullptr) return;
  if (grabbed_ != 0) {
    grabbed_ = 0;
    window_->EndCapture();
  }
  controls_.finish();
}

bool chorusX11::OnWheel(float distance) {
  if (window_ == nullptr) return false;
  const bool shift = (window_->Modifiers() & zuvpanel::ShiftMask) != 0;
  const uint64_t a = controls_.attachment;
  const bool handled = controls_.wheel(hovered_, shift, static_cast<double>(distance));
  if (handled && current(a)) refresh();
  return handled;
}

void chorusX11::tick(uint64_t a) {
  for (int i = 0; i < eventsPerTick; ++i) {
    // The previous event's handler may have ended the attachment and left window_ null.
    if (!current(a)) return;
    std::optional<zuvpanel::Event> e = window_->Next();
    if (!e) break;
    switch (e->Kind) {
      case zuvpanel::Expose:
        dirty_ = true;
        break;
      case zuvpanel::Press:
      case zuvpanel::Release:
      case zuvpanel::Motion:
        handlePointer(*e);
        break;
      case zuvpanel::Blur:
        OnFocus(false);
        break;
      case zuvpanel::Destroy:
        Remove();
        return;
      case zuvpanel::Enter:
        hovered_ = controls_.dialAt(e->X, e->Y);
        break;
      case zuvpanel::Leave:
        hovered_ = -1;
        break;
      default:
        break;
    }
  }
  if (current(a)) refresh();
}

void chorusX11::handlePointer(const zuvpanel::Event& e) {
  const uint64_t a = controls_.attachment;
  hovered_ = controls_.dialAt(e.X, e.Y);
  const bool fine = (e.Modifiers & zuvpanel::ShiftMask) != 0;
  const bool control = (e.Modifiers & zuvpanel::ControlMask) != 0;
  switch (e.Kind) {
    case zuvpanel::Press:
      if (grabbed_ != 0) return;
      if (e.Button == zuvpanel::Button1 || e.Button == zuvpanel::Button3) {
        const int r = controls_.press(e.Button == zuvpanel::Button3, e.X, e.Y, control);
        // Only a result of 2 goes on to take the pointer. If the capture fails, finish ends the
        // gesture at once, since with grabbed_ at 0 no release would end it.
        if (r != 2) return;
        if (current(a) && window_->Capture()) {
          grabbed_ = e.Button;
        } else {
          controls_.finish();
        }
      } else if (e.Button == zuvpanel::Button4) {
        controls_.wheel(hovered_, fine, 1);
      } else if (e.Button == zuvpanel::Button5) {
        controls_.wheel(hovered_, fine, -1);
      }
      return;
    case zuvpanel::Release:
      if (grabbed_ == 0 || e.Button != grabbed_) return;
      grabbed_ = 0;
      if (current(a)) window_->EndCapture();
      // finish may reach the host and lose the window, so the capture ends before it and the
      // attachment is checked again before taking focus.
      controls_.finish();
      if (current(a)) window_->Focus();
      return;
    case zuvpanel::Motion:
      if (grabbed_ != 0) controls_.move(e.X, e.Y, fine);
      return;
    default:
      return;
  }
}

void chorusX11::refresh() {
  if (window_ == nullptr) return;
  const chorusFrame f = controls_.frame();
  if (!dirty_ && f == painted_) return;
  const bool legacy = controls_.legacy();
  window_->Draw(art_.paint(strip_(), chorusFonts()[legacy ? 1 : 0], legacy, controls_.size, f));
  // Recorded only after Draw: if strip_ or the painting throws, the change stays pending and the
  // next refresh tries again.
  painted_ = f;
  dirty_ = false;
}

std::shared_ptr<chorusX11> newChorusEditor(const processor& p,
                                           harmel::plugin::EditorContext context,
                                           chorusX11::StripFunc strip) {
  if (p.Edition() == edition::generic) return nullptr;
  // Shared ownership is required: attachOpened uses weak_from_this, which would otherwise give an
  // empty pointer, and then no tick would reach the editor.
  return std::make_shared<chorusX11>(p, std::move(context), strip);
}

void InitEditorAssets() { (void)speedDialExp(); }

}  // namespace tarvinchorus
