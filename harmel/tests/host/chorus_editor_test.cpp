// The real module's editor under Xvfb, as a host opens it: views per class, size, platform,
// content scale, the run-loop timer, host changes shown at the next tick, and every reference
// given back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "harmel/include/vst3/vst3.hpp"
#include "harmel/pkg/ui/native/xvfbtest/xvfb.hpp"
#include "harmel/tests/host/fake_view_host.hpp"
#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/host_ref.hpp"

namespace harmel::tests::host {
namespace {

using vst3abi::kResultOk;

// Loads the built module and plays its host on an X server: create makes the controller, view
// hands the new editor the fake frame, and attach embeds it in the fixture's parent window. The
// editor's timer is registered with the fake run loop and fires through tick, so a test ticks
// before it captures pixels. A view goes through attach, tick, capture, removed and release in
// that order. TearDown then expects no references left on frame or loop, so views must be gone by
// then.
class ChorusEditorModule : public ui::native::xvfbtest::XvfbTest {
 protected:
  // An instance of class index (0 plain, 1 Orlen, 2 Generic) and its controller.
  void create(int index) {
    auto loaded = LoadModule(HARMEL_CHORUS_MODULE);
    ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
    factory = Ref<vst3abi::IPluginFactory>((*loaded)->GetPluginFactory());
    ASSERT_TRUE(factory);
    vst3abi::PClassInfo info{};
    ASSERT_EQ(factory->lpVtbl->getClassInfo(factory.get(), index, &info), kResultOk);
    void* obj = nullptr;
    ASSERT_EQ(factory->lpVtbl->createInstance(
                  factory.get(), reinterpret_cast<const char*>(info.cid),
                  reinterpret_cast<const char*>(vst3abi::IEditController_iid), &obj),
              kResultOk);
    controller = Ref<vst3abi::IEditController>(static_cast<vst3abi::IEditController*>(obj));
    ASSERT_EQ(controller->lpVtbl->initialize(controller.get(), nullptr), kResultOk);
  }
  void TearDown() override {
    // Null when the test body has already ended its controller, which keeps terminate from running
    // twice on one instance.
    if (controller) controller->lpVtbl->terminate(controller.get());
    controller.reset();
    factory.reset();
    EXPECT_EQ(frame.refs, 0);
    EXPECT_EQ(loop.refs, 0);
    EXPECT_TRUE(loop.timers.empty());
    XvfbTest::TearDown();
  }
  Ref<vst3abi::IPlugView> view() {
    Ref<vst3abi::IPlugView> v(controller->lpVtbl->createView(controller.get(), vst3abi::kEditor));
    if (v) {
      EXPECT_EQ(v->lpVtbl->setFrame(v.get(), frame.get()), kResultOk);
    }
    return v;
  }
  vst3abi::tresult attach(vst3abi::IPlugView* v) {
    // The window ID itself travels in the pointer argument; it is not the address of a variable
    // holding the ID.
    return v->lpVtbl->attached(v, reinterpret_cast<void*>(handle(parent())),
                               vst3abi::kPlatformTypeX11EmbedWindowID);
  }
  vst3abi::tresult scale(vst3abi::IPlugView* v, float f) {
    void* obj = nullptr;
    EXPECT_EQ(v->lpVtbl->queryInterface(v, vst3abi::IPlugViewContentScaleSupport_iid, &obj),
              kResultOk);
    auto* s = static_cast<vst3abi::IPlugViewContentScaleSupport*>(obj);
    const vst3abi::tresult r = s->lpVtbl->setContentScaleFactor(s, f);
    // Gives back the reference queryInterface added; without this the tests' final release would
    // not answer 0.
    s->lpVtbl->release(s);
    return r;
  }
  // One timer tick, then one more: its pump's round trip on the editor's own connection makes
  // sure the server has drawn what the first one presented.
  void tick() {
    Sync();
    loop.FireAll();
    loop.FireAll();
  }
  std::vector<uint32_t> capture(int w, int h) {
    const std::vector<xcb_window_t> c = Children(parent());
    EXPECT_EQ(c.size(), 1u);
    // The child count is only an EXPECT, so execution goes on after a failure and back() must not
    // be reached on an empty list.
    if (c.empty()) return {};
    const ui::native::xvfbtest::Pixels px = GetImage(c.back(), 0, 0, w, h);
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y) {
      // Rows are stored one after another, so pixel (x, y) is at y * w + x. The mask drops the top
      // byte, leaving 24 bits to compare.
      for (int x = 0; x < w; ++x) out.push_back(px.At(x, y) & 0xFFFFFF);
    }
    return out;
  }

  Ref<vst3abi::IPluginFactory> factory;
  Ref<vst3abi::IEditController> controller;
  FakeRunLoop loop;
  // Takes the address of loop, so it stays declared after it: members are built in this order and
  // destroyed in reverse.
  FakePlugFrame frame{&loop};
};

TEST_F(ChorusEditorModule, GenericClassHasNoView) {
  create(2);
  EXPECT_FALSE(Ref<vst3abi::IPlugView>(
      controller->lpVtbl->createView(controller.get(), vst3abi::kEditor)));
}

TEST_F(ChorusEditorModule, ViewSizeTimerAndHostChanges) {
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    create(index);
    Ref<vst3abi::IPlugView> v = view();
    ASSERT_TRUE(v);
    vst3abi::ViewRect r{};
    ASSERT_EQ(v->lpVtbl->getSize(v.get(), &r), kResultOk);
    EXPECT_EQ(r.right - r.left, 306);
    EXPECT_EQ(r.bottom - r.top, 89);
    EXPECT_EQ(v->lpVtbl->isPlatformTypeSupported(v.get(), "X11EmbedWindowID"), kResultOk);
    EXPECT_NE(v->lpVtbl->isPlatformTypeSupported(v.get(), "HWND"), kResultOk);
    EXPECT_NE(v->lpVtbl->canResize(v.get()), kResultOk);

    ASSERT_EQ(attach(v.get()), kResultOk);
    ASSERT_EQ(loop.timers.size(), 1u);
    EXPECT_EQ(loop.timers[0].milliseconds, 32u);
    EXPECT_TRUE(frame.resizeRequests.empty());
    tick();
    const std::vector<uint32_t> before = capture(306, 89);
    // The host sets Mix: the dial and its readout change at the next tick, without any event.
    ASSERT_EQ(controller->lpVtbl->setParamNormalized(controller.get(), 3, 0.7), kResultOk);
    tick();
    const std::vector<uint32_t> after = capture(306, 89);
    int changedInMix = 0;
    int changedElsewhere = 0;
    // Columns 183 to 242 count as Mix. More than 20 differing pixels there show a real repaint,
    // and none elsewhere shows that the other controls kept their pixels.
    for (int y = 0; y < 89; ++y) {
      for (int x = 0; x < 306; ++x) {
        if (before[y * 306 + x] == after[y * 306 + x]) continue;
        (x >= 183 && x < 243 ? changedInMix : changedElsewhere) += 1;
      }
    }
    EXPECT_GT(changedInMix, 20);
    EXPECT_EQ(changedElsewhere, 0);

    ASSERT_EQ(v->lpVtbl->removed(v.get()), kResultOk);
    EXPECT_TRUE(loop.timers.empty());
    Sync();
    EXPECT_TRUE(Children(parent()).empty());
    // take() empties v so that its destructor does not release again. The answer 0 proves this was
    // the last reference, so neither timer nor frame still holds the view.
    EXPECT_EQ(v->lpVtbl->release(v.take()), 0u);
    // Ended here because the next round's create overwrites controller.
    controller->lpVtbl->terminate(controller.get());
    controller.reset();
  }
}

TEST_F(ChorusEditorModule, ContentScale) {
  create(0);
  Ref<vst3abi::IPlugView> v = view();
  ASSERT_TRUE(v);
  ASSERT_EQ(attach(v.get()), kResultOk);
  tick();
  const std::vector<uint32_t> one = capture(306, 89);
  ASSERT_EQ(v->lpVtbl->removed(v.get()), kResultOk);

  // Values just outside each end of the range, plus NaN, which compares false with both limits and
  // would slip through a plain below-or-above test.
  for (float bad : {0.49f, 8.01f, 0.0f, std::nanf("")}) {
    EXPECT_NE(scale(v.get(), bad), kResultOk) << bad;
  }
  // Set while detached and then replaced by 2, so the single resize request expected after
  // attaching is for twice 306 by 89, which is 612 by 178.
  EXPECT_EQ(scale(v.get(), 1.5f), kResultOk);
  vst3abi::ViewRect r{};
  ASSERT_EQ(scale(v.get(), 2), kResultOk);
  ASSERT_EQ(attach(v.get()), kResultOk);
  ASSERT_EQ(frame.resizeRequests.size(), 1u);
  EXPECT_EQ(frame.resizeRequests[0].right - frame.resizeRequests[0].left, 612);
  EXPECT_EQ(frame.resizeRequests[0].bottom - frame.resizeRequests[0].top, 178);
  // The host's part of the exchange: it grants the requested size through onSize before the next
  // frame is drawn.
  r = {0, 0, 612, 178};
  ASSERT_EQ(v->lpVtbl->onSize(v.get(), &r), kResultOk);
  tick();
  const std::vector<uint32_t> two = capture(612, 178);
  // capture answers an empty vector on failure, so the size is checked before the loops index into
  // it.
  ASSERT_EQ(two.size(), 612u * 178);
  for (int y = 0; y < 178; ++y) {
    for (int x = 0; x < 612; ++x) {
      // Every pixel at scale 1 must become a 2 by 2 block: (611, 177) maps to (305, 88), the last
      // pixel of the small image. ASSERT stops at the first mismatch instead of reporting up to
      // 108936.
      ASSERT_EQ(two[y * 612 + x], one[(y / 2) * 306 + x / 2]) << x << ", " << y;
    }
  }
  ASSERT_EQ(v->lpVtbl->removed(v.get()), kResultOk);
  EXPECT_EQ(v->lpVtbl->release(v.take()), 0u);
}

}  // namespace
}  // namespace harmel::tests::host
