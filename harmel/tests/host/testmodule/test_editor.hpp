#pragma once
// The editor class of the test module, shared with the tests that drive it through a plug view.
//
// The tests reach the editor only as a host does. Before the view exists they shape it through
// parameters (its initial size and which kind of editor CreateEditor makes). At attach the parent
// window handle is the address of an EditorScript in the test's memory (both sides run in one
// process): the editor keeps it, carries out what it says at attach, at every timer tick and at
// remove, and appends one line per thing it did or was told to its log.
//
// Everything here is plain data, so the layout is the same on both sides of the module boundary.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harmel::tests::host::testmodule {

inline constexpr std::string_view kEditorClassID = "harmel.tests.editor";
inline constexpr std::string_view kEditorClassName = "Harmel Test Editor";

// Parameters of the editor class.
inline constexpr uint32_t kGainParam = 0;          // an ordinary parameter for edits; default 0.5
inline constexpr uint32_t kEditorWidthParam = 1;   // initial width = normalized x 1000; 0.306
inline constexpr uint32_t kEditorHeightParam = 2;  // initial height = normalized x 1000; 0.089
// Which editor CreateEditor makes: 0 one with every optional interface, 0.5 one with none, 1 none.
inline constexpr uint32_t kEditorKindParam = 3;
inline constexpr double kFullEditor = 0;
inline constexpr double kPlainEditor = 0.5;
inline constexpr double kNoEditor = 1;

// Sizes above this are refused by Resize and capped by ConstrainSize (nothing is raised: a
// proposal of 0 or less stays as it is).
inline constexpr int32_t kMaxEditorSide = 4000;
// Scale factors below this are refused.
inline constexpr float kMinScale = 0.5f;

// One parameter edit: 'b' begin, 'p' perform (with value), 'e' end.
struct ScriptedEdit {
  char kind = 0;
  uint32_t id = 0;
  double value = 0;
};

// What the editor does at one point (attach, tick, remove), in this order: the edits, the dirty
// mark, the resize requests, the timer start, then the timer stop. Each logs its result.
struct ScriptActions {
  int32_t editCount = 0;
  ScriptedEdit edits[8]{};
  bool markDirty = false;           // logs "dirty: <result>"
  int32_t resizeRequests = 0;       // this many RequestResize(resizeWidth x resizeHeight)
  int32_t resizeWidth = 0;          // logs "resize WxH: <result>" for each
  int32_t resizeHeight = 0;
  bool startTimer = false;          // StartTimer(timerNanoseconds); logs "timer N: <result>"
  int64_t timerNanoseconds = 0;
  bool stopTimer = false;           // calls the last timer's stop function twice; logs "stop"
  bool fail = false;                // attach only: Attach answers an error afterwards
  bool raise = false;               // attach and remove: the call fails by throwing afterwards
};

struct EditorScript {
  ScriptActions attach;
  ScriptActions tick;
  ScriptActions remove;

  // Written by the editor: "attach <platform>", "remove", "tick", "size WxH", "scale F",
  // "focus 0|1", "key down|up C K M", "wheel D" and the results of the actions above, where a
  // result is "ok" or the error's message. Lines end with '\n'.
  char log[8192]{};
  std::size_t logLength = 0;

  // The lines written so far; clears the log.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> lines;
    std::string_view rest(log, logLength);
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      lines.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    logLength = 0;
    return lines;
  }
};

}  // namespace harmel::tests::host::testmodule
