// The editor class of the test module: a processor that offers an editor, and an editor that
// does what the test's EditorScript says and logs what happened to it (test_editor.hpp).

#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/tests/host/testmodule/test_editor.hpp"

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/framework/plugin/base_processor.hpp"
#include "harmel/pkg/plugin/contract/editor.hpp"
#include "harmel/pkg/plugin/contract/plugin.hpp"
#include "harmel/tests/host/testmodule/test_editor_plugin.hpp"
#include "support/format.hpp"

namespace harmel::tests::host::testmodule {
namespace {

using plugin::EditorContext;
using plugin::EditorKey;
using plugin::EditorPlatform;
using plugin::EditorSize;

// A support::Error tests true when it holds an error, so the empty one that a success returns
// reads as "ok".
std::string resultText(const support::Error& err) { return err ? err.Message() : "ok"; }

// Keeps a raw pointer to the test's script from Attach on and never clears it, so the script must
// outlive every later call and timer tick. Calls made before Attach leave no log line.
class ScriptedEditor : public plugin::EditorView {
 public:
  ScriptedEditor(EditorContext context, EditorSize initial)
      : context_(std::move(context)), initial_(initial) {}

  // The parent must be the address of a live EditorScript, as it is used without a null check. The
  // attach actions run before either failure, so a timer they start is still running when Attach
  // fails; raise wins over fail when both are set.
  support::Error Attach(EditorPlatform platform, uintptr_t parent) override {
    script_ = reinterpret_cast<EditorScript*>(parent);
    log(support::Sprintf("attach %s", platform));
    run(script_->attach);
    if (script_->attach.raise) throw std::runtime_error("test editor: attach failed");
    if (script_->attach.fail) return support::New("test editor: attach refused");
    return {};
  }

  EditorSize InitialSize() override { return initial_; }

  // Remove leaves a running timer alone unless the script's remove actions set stopTimer.
  void Remove() override {
    log("remove");
    if (script_ == nullptr) return;
    run(script_->remove);
    if (script_->remove.raise) throw std::runtime_error("test editor: remove failed");
  }

  // Only the upper bound is tested: a side of 4000 passes and 4001 is refused. The accepted size
  // is not stored, so InitialSize keeps its answer.
  support::Error Resize(EditorSize size) override {
    log(support::Sprintf("size %dx%d", size.Width, size.Height));
    if (size.Width > kMaxEditorSide || size.Height > kMaxEditorSide) {
      return support::New("test editor: size too large");
    }
    return {};
  }

  bool SupportsPlatform(EditorPlatform platform) override {
    return platform == "X11EmbedWindowID";
  }

 protected:
  void log(const std::string& line) {
    if (script_ == nullptr) return;
    // The line and its newline must both fit: with 2 bytes left a one-character line is written
    // and a two-character one is dropped. No terminating zero is added; logLength alone marks the
    // end.
    const std::size_t room = sizeof script_->log - script_->logLength;
    if (line.size() + 1 > room) return;  // a full log drops the line; the test sees it missing
    std::memcpy(script_->log + script_->logLength, line.data(), line.size());
    script_->log[script_->logLength + line.size()] = '\n';
    script_->logLength += line.size() + 1;
  }

 private:
  // Timer callback. Its actions may themselves start or stop a timer, so stop_ can be called from
  // inside the tick it belongs to.
  void tick() {
    log("tick");
    if (script_ != nullptr) run(script_->tick);
  }

  void run(const ScriptActions& a) {
    // The bound of 8 is the size of the edits array, so a larger editCount cannot read past it.
    for (int32_t i = 0; i < a.editCount && i < 8; ++i) {
      const ScriptedEdit& e = a.edits[i];
      const plugin::EditorParameters& p = context_.Parameters;
      switch (e.kind) {
        case 'b':
          log(support::Sprintf("begin %d: %s", e.id, resultText(p.BeginEdit(e.id))));
          break;
        case 'p':
          log(support::Sprintf("perform %d %v: %s", e.id, e.value,
                               resultText(p.PerformEdit(e.id, e.value))));
          break;
        case 'e':
          log(support::Sprintf("end %d: %s", e.id, resultText(p.EndEdit(e.id))));
          break;
        // An unknown kind, including the default 0, is skipped without a log line.
        default:
          break;
      }
    }
    if (a.markDirty) log("dirty: " + resultText(context_.MarkDirty()));
    for (int32_t i = 0; i < a.resizeRequests; ++i) {
      const EditorSize size{a.resizeWidth, a.resizeHeight};
      // The request runs while the arguments are built, before this line is appended. If the host
      // calls Resize from within it, "size 500x400" therefore comes before "resize 500x400: ok".
      log(support::Sprintf("resize %dx%d: %s", size.Width, size.Height,
                           resultText(context_.RequestResize(size))));
    }
    if (a.startTimer) {
      // The callback holds a bare this, so the timer must be stopped before the editor is
      // destroyed. A failed start leaves stop_ on the previous timer; a successful one replaces
      // it.
      auto started = context_.StartTimer(std::chrono::nanoseconds(a.timerNanoseconds),
                                         [this] { tick(); });
      if (started.ok()) stop_ = *started;
      log(support::Sprintf("timer %d: %s", a.timerNanoseconds, resultText(started.error())));
    }
    // Tested after the start, so a script that sets both flags stops the timer it has just
    // started. Without a successful start so far, stop_ is empty and nothing is logged.
    if (a.stopTimer && stop_) {
      stop_();
      stop_();  // a second stop does nothing
      log("stop");
    }
  }

  EditorContext context_;
  EditorSize initial_;
  EditorScript* script_ = nullptr;
  EditorContext::StopFunc stop_;
};

// Adds the optional interfaces to the scripted behaviour; they share its log, so their lines
// appear in call order with the others.
class FullEditor final : public ScriptedEditor,
                         public plugin::ResizableEditor,
                         public plugin::ScalableEditor,
                         public plugin::EditorInput {
 public:
  using ScriptedEditor::ScriptedEditor;

  // Caps each side on its own, so the aspect ratio may change: 5000x300 becomes 4000x300, which
  // Resize then accepts.
  EditorSize ConstrainSize(EditorSize size) override {
    return {size.Width > kMaxEditorSide ? kMaxEditorSide : size.Width,
            size.Height > kMaxEditorSide ? kMaxEditorSide : size.Height};
  }

  support::Error SetScaleFactor(float factor) override {
    log(support::Sprintf("scale %v", factor));
    if (factor < kMinScale) return support::New("test editor: scale too small");
    return {};
  }

  void OnFocus(bool focused) override { log(support::Sprintf("focus %d", focused ? 1 : 0)); }

  bool OnKey(EditorKey key, bool down) override {
    log(support::Sprintf("key %s %d %d %d", down ? "down" : "up", key.Character, key.Code,
                         key.Modifiers));
    return true;
  }

  bool OnWheel(float distance) override {
    log(support::Sprintf("wheel %v", distance));
    return true;
  }
};

class EditorProcessor final : public framework::plugin::BaseProcessor,
                              public plugin::EditorProvider {
 public:
  EditorProcessor() {
    namespace param = framework::param;
    // A constructor cannot return the error, so a failed Add is thrown. The kind's range 0 to 2 in
    // two steps normalizes to 0, 0.5 and 1, the values CreateEditor compares with.
    support::Error err = Parameters()->Add({
        param::New(kGainParam, "Gain").Default(0.5).Build(),
        param::New(kEditorWidthParam, "Editor Width").Default(0.306).Build(),
        param::New(kEditorHeightParam, "Editor Height").Default(0.089).Build(),
        param::New(kEditorKindParam, "Editor Kind").Range(0, 2).Steps(2).Build(),
    });
    if (err) throw std::runtime_error(err.Message());
  }

  void ProcessAudio(framework::process::Context&) override {}

  // Parameters are read once, here: changing them later affects the next editor, not one already
  // made.
  std::shared_ptr<plugin::EditorView> CreateEditor(EditorContext context) override {
    const auto value = [&](uint32_t id) { return Parameters()->GetNormalized(id).first; };
    const double kind = value(kEditorKindParam);
    // Rounds instead of truncating, since a product such as 0.306 x 1000 may land just below the
    // whole number and lose a unit.
    const EditorSize initial{static_cast<int32_t>(std::lround(value(kEditorWidthParam) * 1000)),
                             static_cast<int32_t>(std::lround(value(kEditorHeightParam) * 1000))};
    // Exact comparison works because 0.5 and 1 have exact double forms. A value equal to neither
    // falls through to the full editor.
    if (kind == kNoEditor) return nullptr;
    if (kind == kPlainEditor) return std::make_shared<ScriptedEditor>(std::move(context), initial);
    return std::make_shared<FullEditor>(std::move(context), initial);
  }
};

class EditorPlugin final : public plugin::Plugin {
 public:
  // Each processor is a new object that registers its own parameters, so editor settings made on
  // one do not reach another.
  std::shared_ptr<plugin::Processor> CreateProcessor() override {
    return std::make_shared<EditorProcessor>();
  }
  framework::plugin::Info GetInfo() override {
    framework::plugin::Info info;
    info.ID = std::string(kEditorClassID);
    info.Name = std::string(kEditorClassName);
    info.Version = "1.0.0";
    info.Vendor = "Harmel Test Vendor";
    info.Category = "Fx";
    return info;
  }
};

}  // namespace

// The classes above have internal linkage, so other source files obtain the plugin through this
// function.
std::shared_ptr<plugin::Plugin> NewEditorPlugin() { return std::make_shared<EditorPlugin>(); }

}  // namespace harmel::tests::host::testmodule
