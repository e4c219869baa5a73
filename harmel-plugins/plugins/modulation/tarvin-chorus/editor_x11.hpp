#pragma once
// The chorus editor view: the panel window as an X11 child of the host's window, drained and
// repainted on a 32 ms host timer, a fixed 306 x 89 logical size scaled by the host's content
// scale, pointer events turned into dial gestures.
//
// Threads: every operation runs on the host's UI thread (plug-view calls and the host timer).

#include <cstdint>
#include <memory>

#include "harmel-plugins/internal/zuvpanel/panel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_controls.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_paint.hpp"
#include "harmel/pkg/plugin/contract/editor.hpp"

namespace tarvinchorus {

class chorusX11 final : public harmel::plugin::EditorView,
                        public harmel::plugin::ScalableEditor,
                        public harmel::plugin::EditorInput,
                        public std::enable_shared_from_this<chorusX11> {
 public:
  using StripFunc = const DialStrip& (*)();

  // Use newChorusEditor.
  chorusX11(const processor& p, harmel::plugin::EditorContext context, StripFunc strip);

  support::Error Attach(harmel::plugin::EditorPlatform platform, uintptr_t parent) override;
  harmel::plugin::EditorSize InitialSize() override { return target_; }
  void Remove() override;
  support::Error Resize(harmel::plugin::EditorSize size) override;
  bool SupportsPlatform(harmel::plugin::EditorPlatform platform) override;
  support::Error SetScaleFactor(float factor) override;
  void OnFocus(bool focused) override;
  bool OnKey(harmel::plugin::EditorKey, bool) override { return false; }
  bool OnWheel(float distance) override;

  // [main-thread] The timer's work for the attachment it was started for: at most 128 events,
  // then a repaint when needed.
  void tick(uint64_t attachment);
  // [main-thread] Repaints when the frame changed or the window needs it.
  void refresh();

  // For tests.
  chorusControls& controls() noexcept { return controls_; }
  zuvpanel::Window* window() noexcept { return window_.get(); }
  int grabbed() const noexcept { return grabbed_; }
  int hovered() const noexcept { return hovered_; }
  const chorusPanelBitmap& art() const noexcept { return art_; }

 private:
  // Attach's steps after the window of attachment a was opened.
  support::Error attachOpened(uint64_t a);
  void handlePointer(const zuvpanel::Event& e);
  // True while the window opened by attachment a is still the open one. Compares attachment
  // generations, not addresses: a Remove and a new Attach inside one host call may reuse the
  // window's address.
  bool current(uint64_t a) const noexcept { return window_ != nullptr && controls_.attachment == a; }

  chorusControls controls_;
  StripFunc strip_;
  std::unique_ptr<zuvpanel::Window> window_;
  harmel::plugin::EditorContext::StopFunc stop_;
  harmel::plugin::EditorSize target_{chorusWidth, chorusHeight};
  chorusFrame painted_;
  bool dirty_ = false;
  int grabbed_ = 0;
  int hovered_ = -1;
  chorusPanelBitmap art_;
};

// The editor of p's edition, or nullptr for the Generic edition.
std::shared_ptr<chorusX11> newChorusEditor(const processor& p,
                                           harmel::plugin::EditorContext context,
                                           chorusX11::StripFunc strip);

// The module's load-time step for the editor: computes the Speed dial exponent. The dial strip
// and the caption sets are once-values built at the first repaint; xcb writes no log of its own,
// so there is nothing to silence.
void InitEditorAssets();

}  // namespace tarvinchorus
