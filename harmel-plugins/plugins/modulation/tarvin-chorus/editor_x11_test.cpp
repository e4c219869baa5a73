#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_x11.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "harmel/pkg/ui/native/xvfbtest/xvfb.hpp"
#include "support/error.hpp"

namespace tarvinchorus {
namespace {

using harmel::plugin::EditorContext;
using harmel::plugin::EditorParameters;
using harmel::plugin::EditorSize;

// Frame f of every dial is one flat colour, so a capture shows which frame each dial got.
uint32_t stripColour(int f) { return 0x200000u | (static_cast<uint32_t>(f) * 3u << 8) | 0x40u; }

const DialStrip& testStrip() {
  static const DialStrip strip = [] {
    DialStrip s(dialFrames);
    for (int f = 0; f < dialFrames; ++f) s[f].fill(stripColour(f));
    return s;
  }();
  return strip;
}

chorusFrame frameOf(std::array<int, 5> glyphs, std::array<const char*, 5> texts) {
  chorusFrame f;
  f.glyphs = glyphs;
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string_view t = texts[i];
    std::copy(t.begin(), t.end(), f.readouts[i].bytes.begin());
    f.readouts[i].length = static_cast<uint8_t>(t.size());
  }
  return f;
}

// Writes 0x00RRGGBB pixels as an RGB PNG; false on failure.
bool writePNG(const std::string& path, int w, int h, const std::vector<uint32_t>& px) {
  std::vector<uint8_t> rgb;
  for (uint32_t v : px) {
    rgb.push_back(static_cast<uint8_t>(v >> 16));
    rgb.push_back(static_cast<uint8_t>(v >> 8));
    rgb.push_back(static_cast<uint8_t>(v));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

uint32_t pixelAt(std::span<const uint8_t> rgba, int width, int x, int y) {
  const uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

TEST(ChorusPaint, ScalingDialsAndInk) {
  const chorusFrame f = frameOf({0, 10, 20, 40, 64}, {"0.2 Hz", "4", "5 %", "50 %", "8 %"});
  for (bool legacy : {false, true}) {
    chorusPanelBitmap art;
    const chorusFont& font = chorusFonts()[legacy ? 1 : 0];
    const std::vector<uint8_t> one(art.paint(testStrip(), font, legacy, {306, 89}, f).begin(),
                                   art.paint(testStrip(), font, legacy, {306, 89}, f).end());
    ASSERT_EQ(one.size(), 306u * 89 * 4);
    // 1x is the logical bitmap byte for byte, the fourth byte 0.
    std::size_t inked = 0;
    uint32_t brightest = 0;
    for (int y = 0; y < 89; ++y) {
      for (int x = 0; x < 306; ++x) {
        const uint32_t v = art.logical()[y * 306 + x];
        ASSERT_EQ(pixelAt(one, 306, x, y), v) << x << ", " << y;
        ASSERT_EQ(one[(y * 306 + x) * 4 + 3], 0);
        const bool inDial = y >= dialTop && y < dialTop + dialSize;
        if (!inDial && v != 0) ++inked;
        if (!inDial) brightest = std::max(brightest, v);
      }
    }
    EXPECT_GT(inked, 500u);  // headings and readouts have ink
    // Full coverage: ink (222, 219, 217) through each set's roundings.
    EXPECT_EQ(brightest, legacy ? 0xDEDBD9u : 0xDDDAD8u);
    // Each dial shows its frame where no caption reaches (rows 33..65).
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(art.logical()[50 * 306 + dialLeft[i] + 1], stripColour(f.glyphs[i])) << i;
      EXPECT_EQ(art.logical()[50 * 306 + dialLeft[i] - 1], 0u) << i;
    }
    // Outside the caption boxes and dials: black.
    EXPECT_EQ(art.logical()[2 * 306 + 150], 0u);
    EXPECT_EQ(art.logical()[88 * 306 + 150], 0u);

    // 2x: every logical pixel a 2 x 2 block; the buffer grows once and is then reused.
    const std::span<const uint8_t> two = art.paint(testStrip(), font, legacy, {612, 178}, f);
    const uint8_t* kept = two.data();
    for (int y = 0; y < 178; ++y) {
      for (int x = 0; x < 612; ++x) {
        ASSERT_EQ(pixelAt(two, 612, x, y), pixelAt(one, 306, x / 2, y / 2)) << x << ", " << y;
      }
    }
    EXPECT_EQ(art.paint(testStrip(), font, legacy, {612, 178}, f).data(), kept);
    EXPECT_EQ(art.paint(testStrip(), font, legacy, {459, 134}, f).data(), kept);
    EXPECT_TRUE(art.paint(testStrip(), font, legacy, {0, 89}, f).empty());
  }
}

// One recorded edit.
struct call {
  char kind;
  uint32_t id;
  double value;
};

// The host side of one editor: edits applied to the processor and recorded, timers and resize
// requests recorded, either refusable.
struct fakeHost : EditorParameters::Target {
  std::shared_ptr<processor> p;
  std::vector<call> calls;
  std::vector<std::chrono::nanoseconds> intervals;
  std::function<void()> tickFunc;
  int stops = 0;
  std::vector<EditorSize> resizes;
  bool refuseResize = false;
  bool refuseTimer = false;
  std::function<void()> duringTimer;
  std::function<void()> duringResize;

  support::Error BeginEdit(uint32_t id) override { return add({'b', id, 0}); }
  support::Error PerformEdit(uint32_t id, double v) override {
    p->Controls()[id]->SetNormalized(v);
    return add({'p', id, v});
  }
  support::Error EndEdit(uint32_t id) override { return add({'e', id, 0}); }
  support::Error add(call c) {
    calls.push_back(c);
    return {};
  }
  std::string kinds() const {
    std::string s;
    for (const call& c : calls) s += c.kind;
    return s;
  }
};

class ChorusEditor : public harmel::ui::native::xvfbtest::XvfbTest {
 protected:
  void open(edition e, chorusX11::StripFunc strip = testStrip) {
    p = newProcessor(e);
    host = std::make_shared<fakeHost>();
    host->p = p;
    std::weak_ptr<fakeHost> h = host;
    EditorContext ctx(
        EditorParameters(host),
        [h](EditorSize s) -> support::Error {
          auto host = h.lock();
          host->resizes.push_back(s);
          if (host->duringResize) host->duringResize();
          return host->refuseResize ? support::New("host resizeView returned 1") : support::Error();
        },
        [h](std::chrono::nanoseconds interval,
            EditorContext::TickFunc tick) -> support::Result<EditorContext::StopFunc> {
          auto host = h.lock();
          if (host->duringTimer) host->duringTimer();
          if (host->refuseTimer) return support::New("not implemented");
          host->intervals.push_back(interval);
          host->tickFunc = std::move(tick);
          return EditorContext::StopFunc([h] {
            auto host = h.lock();
            host->stops += 1;
            host->tickFunc = nullptr;
          });
        },
        nullptr);
    editor = newChorusEditor(*p, std::move(ctx), strip);
  }
  // One timer tick after the server has handled everything sent so far.
  void tick() {
    Sync();  // the panel's own round trip then collects what the server sent it
    ASSERT_TRUE(host->tickFunc);
    host->tickFunc();
  }
  xcb_window_t child() {
    const std::vector<xcb_window_t> c = Children(parent());
    return c.empty() ? 0 : c.back();
  }
  // The window's pixels as 0x00RRGGBB, after one more tick: its pump's round trip on the
  // editor's own connection makes sure the server has drawn what the editor presented.
  std::vector<uint32_t> capture(int w, int h) {
    tick();
    const harmel::ui::native::xvfbtest::Pixels px = GetImage(child(), 0, 0, w, h);
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) out.push_back(px.At(x, y) & 0xFFFFFF);
    }
    return out;
  }
  // Presses the left button on the dial at x and drags it 10 pixels up; the button stays down.
  void startDrag(int x) {
    FakeMotion(x, 50);
    FakeButton(1, true);
    tick();
    FakeMotion(x, 40);
    tick();
  }
  // Whether the host can grab the pointer (no editor holds it).
  bool pointerFree() {
    auto grab = xcb_grab_pointer_reply(
        conn(), xcb_grab_pointer(conn(), 0, parent(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                 XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool free = grab != nullptr && grab->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grab);
    xcb_ungrab_pointer(conn(), XCB_CURRENT_TIME);
    return free;
  }
  void clickDrag(int button, int x0, int y0, int x1, int y1) {
    FakeMotion(x0, y0);
    FakeButton(static_cast<uint8_t>(button), true);
    tick();
    FakeMotion(x1, y1);
    tick();
    FakeButton(static_cast<uint8_t>(button), false);
    tick();
  }

  std::shared_ptr<processor> p;
  std::shared_ptr<fakeHost> host;
  std::shared_ptr<chorusX11> editor;
};

TEST_F(ChorusEditor, CreationPlatformAndAttachRules) {
  open(edition::generic);
  EXPECT_EQ(editor, nullptr);
  open(edition::modern);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->InitialSize(), (EditorSize{306, 89}));
  EXPECT_TRUE(editor->SupportsPlatform("X11EmbedWindowID"));
  EXPECT_FALSE(editor->SupportsPlatform("X11EmbedWindowI"));
  EXPECT_FALSE(editor->SupportsPlatform("HWND"));
  EXPECT_EQ(editor->Attach("HWND", handle(parent())).Message(),
            "invalid Tarvin Chorus X11 attachment");
  EXPECT_EQ(editor->Attach("X11EmbedWindowID", 0).Message(),
            "invalid Tarvin Chorus X11 attachment");
  EXPECT_EQ(editor->Attach("X11EmbedWindowID", 0x7FFFFFF).Message(),
            "could not create Tarvin Chorus X11 child");
  EXPECT_TRUE(Children(parent()).empty());

  ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(parent())).ok());
  EXPECT_EQ(host->intervals, std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(32)});
  EXPECT_TRUE(host->resizes.empty());
  ASSERT_EQ(Children(parent()).size(), 1u);
  EXPECT_EQ(editor->Attach("X11EmbedWindowID", handle(parent())).Message(),
            "invalid Tarvin Chorus X11 attachment");
  EXPECT_EQ(Children(parent()).size(), 1u);
  EXPECT_TRUE(editor->window()->Alive());

  editor->Remove();
  editor->Remove();
  EXPECT_EQ(host->stops, 1);
  Sync();
  EXPECT_TRUE(Children(parent()).empty());

  // A host that refuses the timer: its error, and the window goes again.
  host->refuseTimer = true;
  EXPECT_EQ(editor->Attach("X11EmbedWindowID", handle(parent())).Message(), "not implemented");
  EXPECT_EQ(editor->window(), nullptr);
  // Removed by a host call inside the timer registration: that timer is stopped at once.
  host->refuseTimer = false;
  host->duringTimer = [this] { editor->Remove(); };
  EXPECT_EQ(editor->Attach("X11EmbedWindowID", handle(parent())).Message(),
            "Tarvin Chorus removed during X11 timer registration");
  EXPECT_EQ(host->stops, 2);
  EXPECT_EQ(editor->window(), nullptr);
}

// Strips whose first use fails: once (stripFailures times), or always, as a damaged strip does.
int stripFailures = 0;
const DialStrip& flakyStrip() {
  if (stripFailures > 0) {
    --stripFailures;
    throw std::runtime_error("strip unavailable");
  }
  return testStrip();
}
const DialStrip& brokenStrip() {
  throw std::runtime_error("invalid embedded Tarvin Chorus dial strip");
}

TEST_F(ChorusEditor, AFailedFirstRepaintLeavesNothingBehind) {
  struct row {
    const char* name;
    chorusX11::StripFunc strip;
    const char* first;  // what the failed first repaint throws
    const char* again;  // what a second Attach throws; none: it works
  };
  const row rows[] = {
      {"transient", flakyStrip, "strip unavailable", nullptr},
      {"permanent", brokenStrip, "invalid embedded Tarvin Chorus dial strip",
       "invalid embedded Tarvin Chorus dial strip"},
  };
  auto attachThrows = [&](const char* want) {
    try {
      (void)editor->Attach("X11EmbedWindowID", handle(parent()));
      ADD_FAILURE() << "attached";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), want);
    }
    EXPECT_EQ(editor->window(), nullptr);
    EXPECT_FALSE(editor->controls().attached);
    EXPECT_FALSE(host->tickFunc);
    Sync();
    EXPECT_TRUE(Children(parent()).empty());
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    open(edition::modern, r.strip);
    stripFailures = 1;
    attachThrows(r.first);
    EXPECT_EQ(host->stops, 1);
    if (r.again != nullptr) {
      attachThrows(r.again);
      EXPECT_EQ(host->stops, 2);
      continue;
    }
    ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(parent())).ok());
    EXPECT_EQ(Children(parent()).size(), 1u);
    const std::vector<uint32_t> got = capture(306, 89);
    EXPECT_EQ(got[50 * 306 + dialLeft[mixID] + 1],
              stripColour(editor->controls().frame().glyphs[mixID]));
    editor->Remove();
  }
}

TEST_F(ChorusEditor, RemovedByTheHostWhileAttaching) {
  open(edition::modern);
  ASSERT_TRUE(editor->SetScaleFactor(2).ok());
  host->duringResize = [this] { editor->Remove(); };
  EXPECT_EQ(editor->Attach("X11EmbedWindowID", handle(parent())).Message(),
            "Tarvin Chorus removed during X11 attachment");
  ASSERT_EQ(host->resizes.size(), 1u);
  EXPECT_EQ(host->resizes[0], (EditorSize{612, 178}));
  EXPECT_EQ(editor->window(), nullptr);
  EXPECT_EQ(host->stops, 1);
  Sync();
  EXPECT_TRUE(Children(parent()).empty());
}

TEST_F(ChorusEditor, ScaleFactorsAndTheCaptureAtTwice) {
  open(edition::modern);
  struct row {
    float f;
    bool ok;
    EditorSize target;
  };
  const row rows[] = {
      {1.5f, true, {459, 134}},   {0.49f, false, {459, 134}}, {8.01f, false, {459, 134}},
      {0.0f, false, {459, 134}},  {std::nanf(""), false, {459, 134}},
      {8.0f, true, {2448, 712}},  {0.5f, true, {153, 45}},     {2.0f, true, {612, 178}},
  };
  for (const row& r : rows) {
    const support::Error err = editor->SetScaleFactor(r.f);
    EXPECT_EQ(err.ok(), r.ok) << r.f;
    if (!r.ok) {
      EXPECT_EQ(err.Message(), "invalid Tarvin Chorus editor scale");
    }
    EXPECT_EQ(editor->InitialSize(), r.target) << r.f;
  }
  ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(parent())).ok());
  ASSERT_EQ(host->resizes.size(), 1u);
  EXPECT_EQ(host->resizes[0], (EditorSize{612, 178}));
  const std::vector<uint32_t> one = capture(306, 89);
  EXPECT_EQ(editor->Resize({306, 89}).Message(), "Tarvin Chorus has a fixed editor size");
  ASSERT_TRUE(editor->Resize({612, 178}).ok());
  Sync();
  EXPECT_EQ(Geometry(child())->width, 612);
  const std::vector<uint32_t> two = capture(612, 178);
  for (int y = 0; y < 178; ++y) {
    for (int x = 0; x < 612; ++x) {
      ASSERT_EQ(two[y * 612 + x], one[(y / 2) * 306 + x / 2]) << x << ", " << y;
    }
  }
  // A refused request restores the target.
  host->refuseResize = true;
  EXPECT_EQ(editor->SetScaleFactor(1).Message(), "host resizeView returned 1");
  EXPECT_EQ(editor->InitialSize(), (EditorSize{612, 178}));
  editor->Remove();
}

TEST_F(ChorusEditor, CaptureFollowsHostChangesAndMatchesThePainter) {
  for (edition e : {edition::modern, edition::legacyOrlen}) {
    open(e);
    ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(parent())).ok());
    tick();
    chorusPanelBitmap own;
    const bool legacy = e == edition::legacyOrlen;
    const chorusFont& font = chorusFonts()[legacy ? 1 : 0];
    auto expectShows = [&](const chorusFrame& f) {
      const std::span<const uint8_t> bytes = own.paint(testStrip(), font, legacy, {306, 89}, f);
      const std::vector<uint32_t> got = capture(306, 89);
      for (int y = 0; y < 89; ++y) {
        for (int x = 0; x < 306; ++x) {
          ASSERT_EQ(got[y * 306 + x], pixelAt(bytes, 306, x, y)) << x << ", " << y;
        }
      }
    };
    expectShows(editor->controls().frame());
    p->Controls()[mixID]->SetNormalized(0.7);  // the host sets Mix
    tick();
    const chorusFrame f = editor->controls().frame();
    EXPECT_EQ(f.glyphs[mixID], 45);
    EXPECT_EQ(f.readouts[mixID].view(), "70 %");
    expectShows(f);
    editor->Remove();
  }
}

TEST_F(ChorusEditor, PointerGesturesReachTheHost) {
  open(edition::modern);
  ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(parent())).ok());
  const int mixX = dialLeft[mixID] + 18;
  clickDrag(1, mixX, 50, mixX, 30);
  EXPECT_EQ(host->kinds(), "bpe");
  EXPECT_EQ(host->calls[0].id, mixID);
  EXPECT_NEAR(host->calls[1].value, 0.6, 1e-6);
  EXPECT_EQ(editor->grabbed(), 0);
  EXPECT_EQ(editor->hovered(), -1);  // the pointer ended above the dials

  // Wheel buttons on Depth: one complete gesture per step.
  host->calls.clear();
  const int depthX = dialLeft[depthID] + 18;
  FakeMotion(depthX, 50);
  FakeButton(4, true);
  FakeButton(4, false);
  FakeButton(5, true);
  FakeButton(5, false);
  tick();
  EXPECT_EQ(host->kinds(), "bpebpe");
  EXPECT_NEAR(p->Controls()[depthID]->GetPlain(), 5, 1e-5);
  // The host's wheel on the hovered dial.
  host->calls.clear();
  EXPECT_TRUE(editor->OnWheel(1));
  EXPECT_EQ(host->kinds(), "bpe");
  FakeMotion(5, 5);
  tick();
  EXPECT_FALSE(editor->OnWheel(1));

  // Removal during a drag ends the edit and lets go of the pointer.
  host->calls.clear();
  startDrag(mixX);
  ASSERT_EQ(editor->grabbed(), 1);
  editor->Remove();
  EXPECT_EQ(host->kinds(), "bpe");
  FakeButton(1, false);
  Sync();
  EXPECT_TRUE(pointerFree());
}

TEST_F(ChorusEditor, FocusLostDuringADragEndsTheGesture) {
  open(edition::modern);
  ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(parent())).ok());
  const int mixX = dialLeft[mixID] + 18;
  startDrag(mixX);
  ASSERT_EQ(editor->grabbed(), 1);
  ASSERT_EQ(host->kinds(), "bp");
  editor->OnFocus(false);
  EXPECT_EQ(host->kinds(), "bpe");
  EXPECT_EQ(editor->grabbed(), 0);
  EXPECT_EQ(editor->controls().dragID, -1);
  // The drag is over: further motion edits nothing, and the pointer is free.
  FakeMotion(mixX, 20);
  FakeButton(1, false);
  tick();
  EXPECT_EQ(host->kinds(), "bpe");
  EXPECT_TRUE(pointerFree());
  editor->Remove();
}

TEST_F(ChorusEditor, DestroyedParentRemovesAtTheNextTick) {
  open(edition::legacyOrlen);
  const xcb_window_t host = CreateWindow(parent(), 400, 200);
  ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(host)).ok());
  xcb_destroy_window(conn(), host);
  tick();
  EXPECT_EQ(editor->window(), nullptr);
  EXPECT_EQ(this->host->stops, 1);  // stopped from inside its own tick
  EXPECT_FALSE(this->host->tickFunc);
}

TEST_F(ChorusEditor, AtMost128EventsPerTick) {
  open(edition::modern);
  ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(parent())).ok());
  tick();  // the map's own events
  xcb_expose_event_t e{};
  e.response_type = XCB_EXPOSE;
  e.window = child();
  e.width = 10;
  e.height = 10;
  for (int i = 0; i < 200; ++i) Send(child(), e);
  tick();
  // The panel takes one X event per pump round, so what the tick left is still in the queue.
  int left = 0;
  while (std::optional<zuvpanel::Event> ev = editor->window()->Next()) {
    EXPECT_EQ(ev->Kind, zuvpanel::Expose);
    ++left;
  }
  EXPECT_EQ(left, 72);
  editor->Remove();
}

TEST_F(ChorusEditor, XServerKilledWhileOpen) {
  open(edition::modern);
  ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(parent())).ok());
  ASSERT_TRUE(host->tickFunc);
  server().Kill();
  host->tickFunc();  // nothing to read, nothing drawn, no crash
  p->Controls()[mixID]->SetNormalized(0.9);
  host->tickFunc();
  EXPECT_FALSE(editor->window()->Alive());
  EXPECT_FALSE(editor->OnWheel(1));  // no dial under a pointer it cannot see
  editor->OnFocus(false);
  EXPECT_EQ(editor->Resize({306, 89}).Message(), "could not resize Tarvin Chorus X11 child");
  editor->Remove();
  EXPECT_EQ(editor->window(), nullptr);
  EXPECT_EQ(host->stops, 1);
  EXPECT_EQ(editor->Attach("X11EmbedWindowID", handle(parent())).Message(),
            "could not create Tarvin Chorus X11 child");
}

// Screenshots with the real dial strip, written into the test's working folder (the build
// folder) as chorus-<edition>-<scale>x.png; each is the painter's own bitmap.
TEST_F(ChorusEditor, Screenshots) {
  for (edition e : {edition::modern, edition::legacyOrlen}) {
    const bool legacy = e == edition::legacyOrlen;
    for (int k : {1, 2}) {
      open(e, chorusDialStrip);
      ASSERT_TRUE(editor->SetScaleFactor(static_cast<float>(k)).ok());
      ASSERT_TRUE(editor->Attach("X11EmbedWindowID", handle(parent())).ok());
      const EditorSize size{306 * k, 89 * k};
      ASSERT_TRUE(editor->Resize(size).ok());
      const std::vector<uint32_t> got = capture(size.Width, size.Height);
      chorusPanelBitmap own;
      const std::span<const uint8_t> bytes =
          own.paint(chorusDialStrip(), chorusFonts()[legacy ? 1 : 0], legacy, size,
                    editor->controls().frame());
      for (int y = 0; y < size.Height; ++y) {
        for (int x = 0; x < size.Width; ++x) {
          ASSERT_EQ(got[y * size.Width + x], pixelAt(bytes, size.Width, x, y)) << x << ", " << y;
        }
      }
      const std::string name = std::string("chorus-") + (legacy ? "orlen" : "plain") + "-" +
                               std::to_string(k) + "x.png";
      EXPECT_TRUE(writePNG(name, size.Width, size.Height, got)) << name;
      editor->Remove();
    }
  }
}

}  // namespace
}  // namespace tarvinchorus
