// What an editor asks of the host through its plug view: run-loop timers, resize requests and
// parameter edits; and the view's teardown, also while the editor's own call is under way.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "harmel/tests/host/plug_view_fixture.hpp"

namespace harmel::tests::host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vst3abi::IPlugView;
using vst3abi::ViewRect;
namespace testmodule = harmel::tests::host::testmodule;

// Drives plug views through their function tables as a host would, with a scripted editor inside
// them. A test fills the script's attach, tick or remove actions first, because they run when
// Attach, loop.FireAll or the removal reaches the editor. The fake loop, frame and handler record
// what the view asks of the host. The script's log records the same moment from the editor's side,
// and TakeLog also empties it, so each check covers what happened since the last one. Reference
// counts on the loop, the frame and the owner show whether a teardown gave everything back.
constexpr int64_t kMs = 1'000'000;  // nanoseconds

// Nothing starts here. The editor asks for the timer when the attach or tick that owns these
// actions runs, so this has to come before that call. The interval is stored unchecked, which lets
// the tests pass zero and negative values.
void StartTimerAt(testmodule::ScriptActions& a, int64_t nanoseconds) {
  a.startTimer = true;
  a.timerNanoseconds = nanoseconds;
}

// With times above 1 the editor repeats the same request within one call. The teardown test uses
// 2: the first request costs the view its last reference, and the second shows what the context
// answers afterwards.
void RequestResize(testmodule::ScriptActions& a, int32_t width, int32_t height, int32_t times = 1) {
  a.resizeRequests = times;
  a.resizeWidth = width;
  a.resizeHeight = height;
}

using PlugViewTimers = PlugViewFixture;

// The run loop counts in milliseconds and the editor in nanoseconds, so the view has to round. It
// rounds up, which keeps a very short positive interval from turning into 0.
TEST_F(PlugViewTimers, RegisteredInWholeMillisecondsUntilRemoved) {
  struct Case {
    int64_t nanoseconds;
    uint64_t registeredAs;
  };
  // 32.5 ms becomes 33, 1 ns becomes 1 and 1,000,001 ns becomes 2. The last two rule out both
  // truncation and rounding to the nearest millisecond, which would give 0 and 1.
  const Case cases[] = {{32 * kMs, 32}, {32 * kMs + kMs / 2, 33}, {1, 1}, {kMs + 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nanoseconds);
    // The list grows with each registration and the loop object is shared by the cases, so without
    // this the single-element check below would fail from the second case on.
    loop.registeredIntervals.clear();
    Ref<IPlugView> v = CreateFramedView();
    ASSERT_TRUE(v);
    StartTimerAt(script.attach, c.nanoseconds);
    ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
    EXPECT_THAT(loop.registeredIntervals, ElementsAre(c.registeredAs));
    ASSERT_EQ(loop.timers.size(), 1u);
    EXPECT_EQ(loop.refs, 1);  // the timer holds the loop

    // Fired twice because the timer repeats: it stays registered after a tick, and both rounds
    // must reach the editor.
    loop.FireAll();
    loop.FireAll();
    EXPECT_THAT(script.TakeLog(), ElementsAre("attach X11EmbedWindowID",
                                              "timer " + std::to_string(c.nanoseconds) + ": ok",
                                              "tick", "tick"));
    // Removal has to unregister the timer and drop its hold on the loop. The extra FireAll below
    // would otherwise add a tick to the log after "remove".
    EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
    EXPECT_TRUE(loop.timers.empty());
    EXPECT_EQ(loop.refs, 0);
    loop.FireAll();
    EXPECT_THAT(script.TakeLog(), ElementsAre("remove"));
    ReleaseLast(v);
  }
}

// A start that cannot be carried out is an error for the editor alone. Attach still succeeds, and
// neither a registration nor a reference to the loop may remain.
TEST_F(PlugViewTimers, RefusedStarts) {
  struct Case {
    const char* what;
    int64_t nanoseconds;
    bool framed, withLoop;
    vst3abi::tresult loopAnswer;
    const char* result;
  };
  // Each row spoils one thing. The bad intervals come with a frame and a willing loop, so that
  // nothing but the interval can cause the refusal, and the last three rows use a valid 32 ms.
  const Case cases[] = {
      {"zero interval", 0, true, true, 0, "invalid argument"},
      {"negative interval", -5, true, true, 0, "invalid argument"},
      {"no frame", 32 * kMs, false, true, 0, "not implemented"},
      {"frame without run loop", 32 * kMs, true, false, 0, "not implemented"},
      {"loop refuses", 32 * kMs, true, true, vst3abi::kResultFalse, "not implemented"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Called for its side effect: it throws away the "remove" entry that the case before left in
    // the log.
    script.TakeLog();
    frame.loop = c.withLoop ? &loop : nullptr;
    loop.registerAnswer = c.loopAnswer;
    Ref<IPlugView> v = c.framed ? CreateFramedView() : CreateView();
    ASSERT_TRUE(v);
    StartTimerAt(script.attach, c.nanoseconds);
    ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);  // the editor goes on without its timer
    EXPECT_THAT(script.TakeLog(),
                ElementsAre("attach X11EmbedWindowID", support::Sprintf("timer %d: %s",
                                                                        c.nanoseconds, c.result)));
    EXPECT_TRUE(loop.timers.empty());
    // This matters most for the loop that refuses: the view did reach it, and must not keep a
    // reference once the registration has failed.
    EXPECT_EQ(loop.refs, 0);
    EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
    ReleaseLast(v);
  }
  loop.registerAnswer = vst3abi::kResultOk;
  frame.loop = &loop;
}

// The editor starts its timer before it reports failure, as the recorded 32 shows. The test never
// calls removed after the failed Attach, so the unregistering has to come from the Attach itself.
TEST_F(PlugViewTimers, FailedAttachUnregistersTheTimersItStarted) {
  Ref<IPlugView> v = CreateFramedView();
  ASSERT_TRUE(v);
  StartTimerAt(script.attach, 32 * kMs);
  script.attach.fail = true;
  EXPECT_EQ(Attach(v.get()), vst3abi::kResultFalse);
  EXPECT_THAT(loop.registeredIntervals, ElementsAre(32u));
  EXPECT_EQ(loop.unregistered, 1);
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(loop.refs, 0);
  ReleaseLast(v);
}

// Here the handler is unregistered while the loop is still calling it. One tick is logged over two
// rounds, and the loop's reference is gone before removed is called.
TEST_F(PlugViewTimers, EditorStopsItsTimerFromItsTick) {
  Ref<IPlugView> v = CreateFramedView();
  ASSERT_TRUE(v);
  StartTimerAt(script.attach, 32 * kMs);
  script.tick.stopTimer = true;
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  loop.FireAll();
  loop.FireAll();  // nothing left to fire
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("attach X11EmbedWindowID", "timer 32000000: ok", "tick", "stop"));
  EXPECT_EQ(loop.unregistered, 1);
  EXPECT_EQ(loop.refs, 0);
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  ReleaseLast(v);
}

// A request travels from the editor's tick to the view, which turns a size into a rectangle, then
// to the frame's resizeView and back through the host's onSize. The editor states a width and
// height and the host needs edges: from origin 10,20 a size of 400x120 becomes right 410 and
// bottom 140.
TEST_F(PlugViewTimers, ResizeRequestsGoThroughTheFrame) {
  Ref<IPlugView> v = CreateFramedView();
  ASSERT_TRUE(v);
  StartTimerAt(script.attach, 32 * kMs);
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  ViewRect placed{10, 20, 316, 109};
  ASSERT_EQ(v->lpVtbl->onSize(v.get(), &placed), vst3abi::kResultOk);
  script.TakeLog();
  // The host answers as hosts do: with its own onSize.
  frame.onResize = [](IPlugView* view, ViewRect* rect) { return view->lpVtbl->onSize(view, rect); };
  RequestResize(script.tick, 400, 120);
  loop.FireAll();
  ASSERT_EQ(frame.resizeRequests.size(), 1u);
  const ViewRect& asked = frame.resizeRequests[0];
  EXPECT_EQ(asked.left, 10);  // the view's origin is kept
  EXPECT_EQ(asked.top, 20);
  EXPECT_EQ(asked.right, 410);
  EXPECT_EQ(asked.bottom, 140);
  // "size" comes before the result of "resize" because onSize runs nested inside the request,
  // while the editor's tick has not yet returned. An editor must therefore cope with a size change
  // in the middle of its own call.
  EXPECT_THAT(script.TakeLog(), ElementsAre("tick", "size 400x120", "resize 400x120: ok"));
  ViewRect got{};
  v->lpVtbl->getSize(v.get(), &got);
  EXPECT_EQ(got.right, 410);

  // A refusing host, and sizes that never reach it.
  frame.onResize = nullptr;
  // The tick script still asks for 400x120. The number in the error text is the host's own answer,
  // so kResultFalse shows as 1 and kInvalidArgument as 2.
  frame.resizeAnswer = vst3abi::kResultFalse;
  loop.FireAll();
  frame.resizeAnswer = vst3abi::kInvalidArgument;
  loop.FireAll();
  RequestResize(script.tick, 0, 100);
  loop.FireAll();
  RequestResize(script.tick, 100, -1);
  loop.FireAll();
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("tick", "resize 400x120: host resizeView returned 1", "tick",
                          "resize 400x120: host resizeView returned 2", "tick",
                          "resize 0x100: invalid argument", "tick",
                          "resize 100x-1: invalid argument"));
  // Three in all: the accepted request and the two the host refused. The sizes 0x100 and 100x-1
  // were turned down before the frame was called.
  EXPECT_EQ(frame.resizeRequests.size(), 3u);

  // Beyond the 32-bit range from the view's origin.
  ViewRect far{std::numeric_limits<int32_t>::max() - 100, 0, std::numeric_limits<int32_t>::max(),
               10};
  // The left edge is now 2147483547. A width of 100 ends exactly on the largest 32-bit value and
  // is accepted, while 101 would need 2147483648 and has to be refused before the addition can
  // overflow.
  ASSERT_EQ(v->lpVtbl->onSize(v.get(), &far), vst3abi::kResultOk);
  RequestResize(script.tick, 101, 10);
  loop.FireAll();
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("size 100x10", "tick", "resize 101x10: invalid argument"));
  EXPECT_EQ(frame.resizeRequests.size(), 3u);
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  ReleaseLast(v);
}

// Without a frame the editor gets the same text as from a host that answers kResultFalse. The
// request is tried on a view that never had a frame and again on one whose frame was taken away.
TEST_F(PlugViewTimers, ResizeWithoutAFrame) {
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  // The attach actions stay set, so both Attach calls below make this request.
  RequestResize(script.attach, 300, 100);
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  ASSERT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);

  // A frame set twice is held once; dropped again, the view has none.
  ASSERT_EQ(v->lpVtbl->setFrame(v.get(), frame.get()), vst3abi::kResultOk);
  ASSERT_EQ(v->lpVtbl->setFrame(v.get(), frame.get()), vst3abi::kResultOk);
  EXPECT_EQ(frame.refs, 1);
  ASSERT_EQ(v->lpVtbl->setFrame(v.get(), nullptr), vst3abi::kResultOk);
  EXPECT_EQ(frame.refs, 0);
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("attach X11EmbedWindowID", "resize 300x100: host resizeView returned 1",
                          "remove", "attach X11EmbedWindowID",
                          "resize 300x100: host resizeView returned 1"));
  EXPECT_TRUE(frame.resizeRequests.empty());
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  ReleaseLast(v);
}

// The host skips removed and just lets go. The last release then has to do the whole removal: tell
// the editor, unregister the timer, and drop the frame, the loop and the owner.
TEST_F(PlugViewTimers, FinalReleaseWhileAttachedRemovesTheEditor) {
  Ref<IPlugView> v = CreateFramedView();
  ASSERT_TRUE(v);
  StartTimerAt(script.attach, 32 * kMs);
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  ASSERT_EQ(loop.timers.size(), 1u);
  // The host keeps a reference to the timer past the view's end.
  vst3abi::ITimerHandler* timer = loop.timers[0].handler;
  // This reference keeps the handler's memory alive after the view has gone, which is what makes
  // the late onTimer call below possible.
  timer->lpVtbl->addRef(timer);
  EXPECT_EQ(OwnerRefsOfViews(), 1u);

  ReleaseLast(v);
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("attach X11EmbedWindowID", "timer 32000000: ok", "remove"));
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(frame.refs, 0);
  EXPECT_EQ(loop.refs, 0);
  EXPECT_EQ(OwnerRefsOfViews(), 0u);

  // A tick of the stopped timer does nothing.
  timer->lpVtbl->onTimer(timer);
  EXPECT_THAT(script.TakeLog(), IsEmpty());
  void* obj = nullptr;
  EXPECT_EQ(timer->lpVtbl->queryInterface(timer, vst3abi::ITimerHandler_iid, &obj),
            vst3abi::kResultOk);
  EXPECT_EQ(obj, timer);
  // Two references are left to give back, the addRef taken above and the one that queryInterface
  // added, so the counts go 1 and then 0.
  EXPECT_EQ(timer->lpVtbl->release(timer), 1u);
  EXPECT_EQ(timer->lpVtbl->release(timer), 0u);  // freed
}

// The host drops the view's last reference inside resizeView while the editor's tick (or its
// Attach) is still running: the editor is removed there and then, stays alive until its call
// returns, and its context answers as for a destroyed view from then on.
TEST_F(PlugViewTimers, LastReferenceDroppedDuringTheEditorsOwnCall) {
  Ref<IPlugView> v = CreateFramedView();
  ASSERT_TRUE(v);
  StartTimerAt(script.attach, 32 * kMs);
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  script.TakeLog();
  // The lambda captures v by reference and stays installed for the second half, where it drops the
  // new view in the same way.
  frame.onResize = [&](IPlugView*, ViewRect*) {
    v.reset();  // the host's own reference; the view is held by the request until it returns
    return vst3abi::kResultOk;
  };
  // The tick carries out its edits first, then the resizes, then the timer start. The first resize
  // loses the view, so the second resize and the timer start run on an editor already removed and
  // get "not implemented".
  RequestResize(script.tick, 300, 100, 2);
  StartTimerAt(script.tick, 32 * kMs);
  script.tick.editCount = 1;
  script.tick.edits[0] = {'b', testmodule::kGainParam, 0};  // parameters still answer
  loop.FireAll();
  // "remove" stands before the first "resize ... ok": the editor is told of its removal inside
  // resizeView, and the request that caused it still reports success.
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("tick", "begin 0: ok", "remove", "resize 300x100: ok",
                          "resize 300x100: not implemented", "timer 32000000: not implemented"));
  EXPECT_FALSE(v);
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(OwnerRefsOfViews(), 0u);

  // The same inside Attach: the editor is removed once its Attach has returned.
  v = CreateFramedView();
  ASSERT_TRUE(v);
  script.attach = testmodule::ScriptActions();
  StartTimerAt(script.attach, 32 * kMs);
  RequestResize(script.attach, 300, 100, 2);
  // v is emptied while Attach runs, so the call goes through a plain pointer that owns nothing.
  vst3abi::IPlugView* raw = v.get();
  EXPECT_EQ(Attach(raw), vst3abi::kResultOk);
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("attach X11EmbedWindowID", "resize 300x100: ok",
                          "resize 300x100: not implemented", "timer 32000000: not implemented",
                          "remove"));
  EXPECT_FALSE(v);
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(OwnerRefsOfViews(), 0u);
}

// A failing editor is contained: the host gets 1, the failure is logged under the entry's name,
// and the view is left detached with no timer behind.
TEST_F(PlugViewTimers, FailuresInsideTheEditorAreContained) {
  Ref<IPlugView> v = CreateFramedView();
  ASSERT_TRUE(v);
  // The log at the end shows this timer starting before the failure, so the single unregistering
  // counted below is the clean-up after a failed attach.
  StartTimerAt(script.attach, 32 * kMs);
  script.attach.raise = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Attach(v.get()), vst3abi::kResultFalse);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::StartsWith(
                  "harmel: panic in GoPlugViewAttach: test editor: attach failed\n"));
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(loop.unregistered, 1);
  // removed answers kResultFalse on a view that has no editor attached, which makes it the probe
  // for the detached state here and further down.
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultFalse);  // detached

  script.attach.raise = false;
  // This stays set to the end, so the explicit removal and the one made by the last release both
  // fail.
  script.remove.raise = true;
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultFalse);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::StartsWith(
                  "harmel: panic in GoPlugViewRemove: test editor: remove failed\n"));
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultFalse);  // detached all the same

  // Also when the view's last release removes it.
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  ::testing::internal::CaptureStderr();
  ReleaseLast(v);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::StartsWith(
                  "harmel: panic in GoPlugViewDestroy: test editor: remove failed\n"));
  // Three attaches but two removes: the editor whose attach failed is never asked to remove
  // itself.
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("attach X11EmbedWindowID", "timer 32000000: ok", "attach X11EmbedWindowID",
                          "timer 32000000: ok", "remove", "attach X11EmbedWindowID",
                          "timer 32000000: ok", "remove"));
  EXPECT_EQ(OwnerRefsOfViews(), 0u);
}

using PlugViewEdits = PlugViewFixture;

// Two records are compared. The editor's log shows the value it asked for and the answer, and the
// handler shows what reached the host. 1.7 arrives as 1 and -0.2 as 0, while NaN, minus infinity
// and the unknown parameter 99 are refused and leave no call.
TEST_F(PlugViewEdits, ReachTheHostInOrderWithClampAndChecks) {
  SetHandler();
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const testmodule::ScriptedEdit edits[] = {
      {'b', testmodule::kGainParam, 0},    {'p', testmodule::kGainParam, 0.25},
      {'p', testmodule::kGainParam, 1.7},  {'p', testmodule::kGainParam, -0.2},
      {'p', testmodule::kGainParam, nan},  {'p', testmodule::kGainParam, -inf},
      {'e', testmodule::kGainParam, 0},    {'b', 99, 0},
  };
  // The count must match the number of entries copied in. The dirty mark follows the edits, so it
  // is last in both records.
  script.attach.editCount = 8;
  std::copy(std::begin(edits), std::end(edits), script.attach.edits);
  script.attach.markDirty = true;
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("attach X11EmbedWindowID", "begin 0: ok", "perform 0 0.25: ok",
                          "perform 0 1.7: ok", "perform 0 -0.2: ok",
                          "perform 0 NaN: invalid argument", "perform 0 -Inf: invalid argument",
                          "end 0: ok", "begin 99: invalid argument", "dirty: ok"));
  EXPECT_THAT(handler.Calls(), ElementsAre("begin 0", "perform 0 0.25", "perform 0 1",
                                         "perform 0 0", "end 0", "dirty 1"));
  EXPECT_EQ(Parameter(testmodule::kGainParam), 0);

  // Unknown parameters are refused for perform and end too; nothing reaches the host.
  ASSERT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  handler.ClearCalls();
  script.TakeLog();
  // A fresh set of actions also clears markDirty, which would otherwise send a call to the handler
  // and break the check that it stays silent.
  script.attach = testmodule::ScriptActions();
  script.attach.editCount = 2;
  script.attach.edits[0] = {'p', 99, 0.5};
  script.attach.edits[1] = {'e', 99, 0};
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  EXPECT_THAT(script.TakeLog(), ElementsAre("attach X11EmbedWindowID",
                                            "perform 99 0.5: invalid argument",
                                            "end 99: invalid argument"));
  EXPECT_THAT(handler.Calls(), IsEmpty());
  ASSERT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  ReleaseLast(v);
}

// With no handler to tell, begin, perform and end still succeed and the view's edit sets the
// parameter itself, here to 0.75. The dirty mark has no such fallback and is answered with "not
// implemented".
TEST_F(PlugViewEdits, WithoutAHandlerTheValueStillChanges) {
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  script.attach.editCount = 3;
  script.attach.edits[0] = {'b', testmodule::kGainParam, 0};
  script.attach.edits[1] = {'p', testmodule::kGainParam, 0.75};
  script.attach.edits[2] = {'e', testmodule::kGainParam, 0};
  script.attach.markDirty = true;
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("attach X11EmbedWindowID", "begin 0: ok", "perform 0 0.75: ok",
                          "end 0: ok", "dirty: not implemented"));
  EXPECT_EQ(Parameter(testmodule::kGainParam), 0.75);
  ASSERT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  ReleaseLast(v);
}

}  // namespace
}  // namespace harmel::tests::host
