// A component's plug view driven as a host drives it: creation, interfaces, sizes, attachment
// states, input and content scaling.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "harmel/tests/host/plug_view_fixture.hpp"

namespace harmel::tests::host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vst3abi::IPlugView;
using vst3abi::IPlugViewContentScaleSupport;
using vst3abi::ViewRect;
namespace testmodule = harmel::tests::host::testmodule;

// The distance from kMin to kMax is 4294967295, more than int32_t can hold, so a rect spanning
// them tests that a side is not computed by a wrapping 32-bit subtraction.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Compares edges rather than sizes, so a rect that was moved but kept its width and height counts
// as different.
bool SameRect(const ViewRect& a, const ViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using PlugView = PlugViewFixture;

TEST_F(PlugView, CreatedOnlyByNameForAnEditorWithASize) {
  // Near misses in case, a trailing space and a missing letter, then empty and null: the name has
  // to match exactly.
  const char* const refused[] = {"Editor", "", "editor ", "edito", nullptr};
  for (const char* name : refused) {
    SCOPED_TRACE(name != nullptr ? name : "(none)");
    EXPECT_FALSE(CreateView(name));
  }

  struct Case {
    const char* what;
    double kind, width, height;
  };
  // Each row spoils one condition and leaves the other two usable, so a refusal can be traced to
  // that condition. The sides are normalized values: 0.306 and 0.089 give the 306 by 89 view
  // expected further down.
  const Case noView[] = {
      {"no editor", testmodule::kNoEditor, 0.306, 0.089},
      {"zero width", testmodule::kFullEditor, 0, 0.089},
      {"zero height", testmodule::kPlainEditor, 0.306, 0},
  };
  for (const Case& c : noView) {
    SCOPED_TRACE(c.what);
    SetParameter(testmodule::kEditorKindParam, c.kind);
    SetParameter(testmodule::kEditorWidthParam, c.width);
    SetParameter(testmodule::kEditorHeightParam, c.height);
    EXPECT_FALSE(CreateView());
  }
  EXPECT_EQ(OwnerRefsOfViews(), 0u);  // nothing kept of the refused views

  // Parameters belong to the instance and outlive the refused views. The last row left a plain
  // editor of zero height, so all three are set again.
  SetParameter(testmodule::kEditorKindParam, testmodule::kFullEditor);
  SetParameter(testmodule::kEditorWidthParam, 0.306);
  SetParameter(testmodule::kEditorHeightParam, 0.089);
  Ref<IPlugView> a = CreateView();
  ASSERT_TRUE(a);
  // One reference is the one createView handed over, which the Ref adopted; RefCount takes its own
  // temporary reference back out.
  EXPECT_EQ(RefCount(a.get()), 1u);
  EXPECT_EQ(OwnerRefsOfViews(), 1u);  // the view holds its owner
  // Starts at -1 so that a getSize that answers ok without writing the rect fails the comparison.
  ViewRect rect{-1, -1, -1, -1};
  EXPECT_EQ(a->lpVtbl->getSize(a.get(), &rect), vst3abi::kResultOk);
  EXPECT_TRUE(SameRect(rect, {0, 0, 306, 89}));

  Ref<IPlugView> b = CreateView();  // every call makes a new view
  ASSERT_TRUE(b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(OwnerRefsOfViews(), 2u);
  // Must answer 0 while b is still alive, which shows that the two views are counted separately
  // although they share an owner.
  ReleaseLast(a);
  ReleaseLast(b);
  EXPECT_EQ(OwnerRefsOfViews(), 0u);
}

TEST_F(PlugView, AnswersItsInterfacesOnOneCount) {
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  // Points at itself merely to be non-null, so a query that leaves the output untouched is
  // noticed.
  void* obj = &obj;
  for (const vst3abi::TUID* iid : {&vst3abi::FUnknown_iid, &vst3abi::IPlugView_iid}) {
    ASSERT_EQ(v->lpVtbl->queryInterface(v.get(), *iid, &obj), vst3abi::kResultOk);
    EXPECT_EQ(obj, v.get());
    EXPECT_EQ(RefCount(v.get()), 2u);
    // obj is a raw pointer, so the reference the query added is given back by hand before the next
    // round.
    v->lpVtbl->release(v.get());
  }

  // The full editor scales: the content-scale part is a second interface on the same count.
  ASSERT_EQ(v->lpVtbl->queryInterface(v.get(), vst3abi::IPlugViewContentScaleSupport_iid, &obj),
            vst3abi::kResultOk);
  // The count from here: 1 for v and 1 for this query make 2, addRef makes 3, and a release
  // through v brings it to 2. Querying back makes 3, the next release 2, and the release through
  // scale leaves v's own 1. Mixing the two pointers proves that they share one count.
  auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
  EXPECT_NE(obj, v.get());
  EXPECT_EQ(scale->lpVtbl->addRef(scale), 3u);
  EXPECT_EQ(v->lpVtbl->release(v.get()), 2u);
  void* back = nullptr;
  ASSERT_EQ(scale->lpVtbl->queryInterface(scale, vst3abi::IPlugView_iid, &back),
            vst3abi::kResultOk);
  // Querying back from the second interface must give the very same pointer, not another object
  // for the same view.
  EXPECT_EQ(back, v.get());
  EXPECT_EQ(v->lpVtbl->release(v.get()), 2u);
  EXPECT_EQ(scale->lpVtbl->release(scale), 1u);

  // Made non-null again before each failing query, because a failure has to clear the output as
  // well as return an error.
  obj = &obj;
  EXPECT_EQ(v->lpVtbl->queryInterface(v.get(), vst3abi::IPlugFrame_iid, &obj),
            vst3abi::kNoInterface);
  EXPECT_EQ(obj, nullptr);
  obj = &obj;
  EXPECT_EQ(v->lpVtbl->queryInterface(v.get(), nullptr, &obj), vst3abi::kInvalidArgument);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(v->lpVtbl->queryInterface(v.get(), vst3abi::IPlugView_iid, nullptr),
            vst3abi::kInvalidArgument);
  // None of the failed queries may have left a reference behind.
  EXPECT_EQ(RefCount(v.get()), 1u);
  ReleaseLast(v);

  // An editor that cannot scale offers no content-scale interface.
  SetParameter(testmodule::kEditorKindParam, testmodule::kPlainEditor);
  Ref<IPlugView> plain = CreateView();
  ASSERT_TRUE(plain);
  obj = &obj;
  EXPECT_EQ(plain->lpVtbl->queryInterface(plain.get(), vst3abi::IPlugViewContentScaleSupport_iid,
                                          &obj),
            vst3abi::kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(RefCount(plain.get()), 1u);
  ReleaseLast(plain);
}

TEST_F(PlugView, PlatformType) {
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->lpVtbl->isPlatformTypeSupported(v.get(), "X11EmbedWindowID"), vst3abi::kResultTrue);
  EXPECT_EQ(v->lpVtbl->isPlatformTypeSupported(v.get(), "HWND"), vst3abi::kResultFalse);
  EXPECT_EQ(v->lpVtbl->isPlatformTypeSupported(v.get(), ""), vst3abi::kResultFalse);
  // A null type is simply unsupported here, whereas attached treats a null type as an invalid
  // argument.
  EXPECT_EQ(v->lpVtbl->isPlatformTypeSupported(v.get(), nullptr), vst3abi::kResultFalse);
  ReleaseLast(v);
}

TEST_F(PlugView, HostSizesTheView) {
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  // 306 by 89 at an origin other than zero, so storing just the size would lose 10 and 20.
  ViewRect rect{10, 20, 316, 109};
  EXPECT_EQ(v->lpVtbl->onSize(v.get(), &rect), vst3abi::kResultOk);
  ViewRect got{};
  EXPECT_EQ(v->lpVtbl->getSize(v.get(), &got), vst3abi::kResultOk);
  EXPECT_TRUE(SameRect(got, {10, 20, 316, 109}));  // the origin is kept too

  struct Case {
    const char* what;
    ViewRect rect;
    vst3abi::tresult result;
  };
  // The first three rects are invalid in themselves: width 5 - 5 = 0, height 10 - 50 = -40, and a
  // width of 4294967295. The last is well formed but one unit too wide for the editor, which gives
  // kResultFalse instead of kInvalidArgument.
  const Case refused[] = {
      {"no width", {5, 5, 5, 50}, vst3abi::kInvalidArgument},
      {"negative height", {0, 50, 100, 10}, vst3abi::kInvalidArgument},
      {"width beyond 32 bits", {kMin, 0, kMax, 10}, vst3abi::kInvalidArgument},
      {"refused by the editor", {0, 0, testmodule::kMaxEditorSide + 1, 10},
       vst3abi::kResultFalse},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    ViewRect r = c.rect;
    EXPECT_EQ(v->lpVtbl->onSize(v.get(), &r), c.result);
    // A refused size must leave the last accepted rect in force, whichever side refused it.
    EXPECT_EQ(v->lpVtbl->getSize(v.get(), &got), vst3abi::kResultOk);
    EXPECT_TRUE(SameRect(got, {10, 20, 316, 109}));
  }
  EXPECT_EQ(v->lpVtbl->onSize(v.get(), nullptr), vst3abi::kInvalidArgument);
  EXPECT_EQ(v->lpVtbl->getSize(v.get(), nullptr), vst3abi::kInvalidArgument);
  ReleaseLast(v);
}

TEST_F(PlugView, SizeConstraintOfAResizableEditor) {
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->lpVtbl->canResize(v.get()), vst3abi::kResultTrue);

  struct Case {
    const char* what;
    ViewRect proposed;
    vst3abi::tresult result;
    ViewRect after;
  };
  // The rect is corrected in place by moving the right and bottom edges while the origin stays. In
  // the capped row the width 5010 - 10 = 5000 becomes 4000, so right is 10 + 4000 = 4010. Refused
  // rows must come back unchanged. A negative side is kResultFalse here, though onSize calls it an
  // invalid argument.
  const Case cases[] = {
      {"accepted as proposed", {10, 20, 410, 220}, vst3abi::kResultTrue, {10, 20, 410, 220}},
      {"capped", {10, 20, 5010, 120}, vst3abi::kResultTrue, {10, 20, 4010, 120}},
      {"constrained to nothing", {10, 20, 10, 120}, vst3abi::kResultFalse, {10, 20, 10, 120}},
      {"negative proposal", {100, 0, 50, 10}, vst3abi::kResultFalse, {100, 0, 50, 10}},
      {"width beyond 32 bits", {kMin, 0, kMax, 10}, vst3abi::kInvalidArgument, {kMin, 0, kMax, 10}},
      {"height beyond 32 bits", {0, kMax, 10, kMin}, vst3abi::kInvalidArgument, {0, kMax, 10, kMin}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewRect r = c.proposed;
    EXPECT_EQ(v->lpVtbl->checkSizeConstraint(v.get(), &r), c.result);
    EXPECT_TRUE(SameRect(r, c.after));
  }
  EXPECT_EQ(v->lpVtbl->checkSizeConstraint(v.get(), nullptr), vst3abi::kInvalidArgument);
  ReleaseLast(v);

  SetParameter(testmodule::kEditorKindParam, testmodule::kPlainEditor);
  Ref<IPlugView> plain = CreateView();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->lpVtbl->canResize(plain.get()), vst3abi::kResultFalse);
  // The full editor would cap this width, but a fixed-size editor gets a plain refusal and the
  // rect stays as proposed.
  ViewRect r{0, 0, 5000, 100};
  EXPECT_EQ(plain->lpVtbl->checkSizeConstraint(plain.get(), &r), vst3abi::kResultFalse);
  EXPECT_TRUE(SameRect(r, {0, 0, 5000, 100}));
  ReleaseLast(plain);
}

TEST_F(PlugView, AttachAndRemoveFromDetached) {
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultFalse);
  // A missing parent or type is an invalid argument; a well-formed type of another platform is
  // just refused.
  EXPECT_EQ(v->lpVtbl->attached(v.get(), nullptr, "X11EmbedWindowID"), vst3abi::kInvalidArgument);
  EXPECT_EQ(v->lpVtbl->attached(v.get(), &script, nullptr), vst3abi::kInvalidArgument);
  EXPECT_EQ(v->lpVtbl->attached(v.get(), &script, "HWND"), vst3abi::kResultFalse);
  EXPECT_THAT(script.TakeLog(), IsEmpty());  // the editor was not asked to attach

  for (int round = 0; round < 2; ++round) {  // attach and remove any number of times
    SCOPED_TRACE(round);
    EXPECT_EQ(Attach(v.get()), vst3abi::kResultOk);
    // The log below holds a single attach and a single remove per round, so the repeated calls are
    // answered by the view without reaching the editor.
    EXPECT_EQ(Attach(v.get()), vst3abi::kResultFalse);  // already attached
    EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
    EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultFalse);
    EXPECT_THAT(script.TakeLog(), ElementsAre("attach X11EmbedWindowID", "remove"));
  }

  // A refused Attach leaves the view detached: nothing to remove, and it can attach again.
  script.attach.fail = true;
  // The editor is asked and declines, which accounts for the first of the two attach entries
  // below. The removed call after it adds no entry.
  EXPECT_EQ(Attach(v.get()), vst3abi::kResultFalse);
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultFalse);
  script.attach.fail = false;
  EXPECT_EQ(Attach(v.get()), vst3abi::kResultOk);
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("attach X11EmbedWindowID", "attach X11EmbedWindowID", "remove"));
  ReleaseLast(v);
}

// What the host gets from the view's calls while the editor is inside Attach or Remove: the
// editor asks for a resize there, and the fake frame makes the calls from within resizeView.
TEST_F(PlugView, AttachRemoveAndInputInsideTheEditorsOwnCalls) {
  // The frame is needed because the editor's resize request travels through it to the callback
  // below.
  Ref<IPlugView> v = CreateFramedView();
  ASSERT_TRUE(v);
  std::vector<vst3abi::tresult> inside;
  // Runs inside the editor's own Attach or Remove and records six answers in call order, for
  // comparison with refusedButServed.
  frame.onResize = [&](IPlugView* view, ViewRect*) {
    inside.push_back(view->lpVtbl->attached(view, &script, "X11EmbedWindowID"));
    inside.push_back(view->lpVtbl->removed(view));
    inside.push_back(view->lpVtbl->onFocus(view, 1));
    inside.push_back(view->lpVtbl->onKeyDown(view, u'a', 65, 0));
    inside.push_back(view->lpVtbl->onWheel(view, 1));
    ViewRect size{};
    inside.push_back(view->lpVtbl->getSize(view, &size));  // other calls are served
    return vst3abi::kResultOk;
  };
  // 1 is kResultFalse and 0 is kResultOk: attaching, removing and the three input calls are
  // refused, while getSize is answered.
  const std::vector<vst3abi::tresult> refusedButServed = {1, 1, 1, 1, 1, 0};

  // One request means one run of the callback, so inside gets exactly six entries.
  script.attach.resizeRequests = 1;
  script.attach.resizeWidth = 300;
  script.attach.resizeHeight = 100;
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  EXPECT_EQ(inside, refusedButServed);
  EXPECT_THAT(script.TakeLog(), ElementsAre("attach X11EmbedWindowID", "resize 300x100: ok"));

  // The callback appends, so the answers from attaching must go before the same list is compared
  // again.
  inside.clear();
  // Copies the scripted 300 by 100 request, so removing goes through the same nested calls; the
  // timer is then added to the removal alone.
  script.remove = script.attach;
  script.remove.startTimer = true;  // refused while removing
  script.remove.timerNanoseconds = 32'000'000;
  EXPECT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  EXPECT_EQ(inside, refusedButServed);
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("remove", "resize 300x100: ok", "timer 32000000: not implemented"));
  // The refusal must happen before the run loop is involved, not by registering a timer and
  // dropping it.
  EXPECT_THAT(loop.registeredIntervals, IsEmpty());
  ReleaseLast(v);
}

TEST_F(PlugView, InputOnlyWhileAttached) {
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  // Captures v by reference, so the same lambda drives the plain view assigned to v later. A
  // braced list is evaluated left to right, which fixes the order of the log entries.
  auto sendInput = [&] {
    return std::vector<vst3abi::tresult>{
        v->lpVtbl->onWheel(v.get(), 1.5f),
        v->lpVtbl->onKeyDown(v.get(), u'A', 30, 4),
        v->lpVtbl->onKeyUp(v.get(), u'A', 30, 4),
        v->lpVtbl->onFocus(v.get(), 1),
        v->lpVtbl->onFocus(v.get(), 0),
    };
  };
  const std::vector<vst3abi::tresult> refused(5, vst3abi::kResultFalse);
  const std::vector<vst3abi::tresult> handled(5, vst3abi::kResultOk);

  EXPECT_EQ(sendInput(), refused);  // the editor would have handled each
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  // Discards the attach entry so that the next check sees input alone.
  script.TakeLog();
  EXPECT_EQ(sendInput(), handled);
  // The character is logged as its number, so u'A' appears as 65, followed by the key code 30 and
  // the modifiers 4.
  EXPECT_THAT(script.TakeLog(),
              ElementsAre("wheel 1.5", "key down 65 30 4", "key up 65 30 4", "focus 1", "focus 0"));
  ASSERT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  script.TakeLog();
  EXPECT_EQ(sendInput(), refused);
  EXPECT_THAT(script.TakeLog(), IsEmpty());
  ReleaseLast(v);

  // An editor without input interfaces refuses input even while attached.
  SetParameter(testmodule::kEditorKindParam, testmodule::kPlainEditor);
  // ReleaseLast emptied v, so this assignment has no old reference to release.
  v = CreateView();
  ASSERT_TRUE(v);
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  EXPECT_EQ(sendInput(), refused);
  ASSERT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  ReleaseLast(v);
}

TEST_F(PlugView, ContentScaleFactors) {
  Ref<IPlugView> v = CreateView();
  ASSERT_TRUE(v);
  void* obj = nullptr;
  ASSERT_EQ(v->lpVtbl->queryInterface(v.get(), vst3abi::IPlugViewContentScaleSupport_iid, &obj),
            vst3abi::kResultOk);
  // Adopts the reference the query added, so no extra addRef is needed.
  Ref<IPlugViewContentScaleSupport> scale(static_cast<IPlugViewContentScaleSupport*>(obj));
  // Scaling works in every state; detached, only the answer shows it.
  EXPECT_EQ(scale->lpVtbl->setContentScaleFactor(scale.get(), 1.5f), vst3abi::kResultOk);
  ASSERT_EQ(Attach(v.get()), vst3abi::kResultOk);
  script.TakeLog();

  struct Case {
    float factor;
    vst3abi::tresult result;
  };
  // NaN needs its own row because it compares false with everything, so a test for factor <= 0
  // would let it through. 0.49 is a valid number that the editor itself turns down, hence
  // kResultFalse and an entry in the log.
  const Case cases[] = {
      {0.0f, vst3abi::kInvalidArgument},
      {-1.0f, vst3abi::kInvalidArgument},
      {std::nanf(""), vst3abi::kInvalidArgument},
      {std::numeric_limits<float>::infinity(), vst3abi::kInvalidArgument},
      {0.49f, vst3abi::kResultFalse},  // refused by the editor
      {2.0f, vst3abi::kResultOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(scale->lpVtbl->setContentScaleFactor(scale.get(), c.factor), c.result);
  }
  // Only the valid factors reached the editor.
  EXPECT_THAT(script.TakeLog(), ElementsAre("scale 0.49", "scale 2"));
  ASSERT_EQ(v->lpVtbl->removed(v.get()), vst3abi::kResultOk);
  // This reference is on the view's own count, so it must go first or ReleaseLast would see 1
  // instead of 0.
  scale.reset();
  ReleaseLast(v);
}

}  // namespace
}  // namespace harmel::tests::host
