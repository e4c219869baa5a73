// The panel window against a real X server: the queue and its one pump round, the translation
// of native events, drawing, resizing and closing.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "harmel-plugins/internal/zuvpanel/panel.hpp"
#include "harmel/pkg/ui/native/x11_window.hpp"
#include "harmel/pkg/ui/native/xvfbtest/xvfb.hpp"

namespace zuvpanel {
namespace {

namespace native = harmel::ui::native;
using access = detail::access;

std::string describe(const std::optional<Event>& e) {
  if (!e) return "none";
  return "kind " + std::to_string(e->Kind) + " at " + std::to_string(e->X) + "," +
         std::to_string(e->Y) + " button " + std::to_string(e->Button) + " mods " +
         std::to_string(e->Modifiers) + " key " + std::to_string(e->Key) + " keycode " +
         std::to_string(e->Keycode) + " text '" + e->Text + "' " + (e->HasText ? "ok" : "-");
}

// A panel event without text.
Event ev(int kind, int x = 0, int y = 0, int button = 0, uint32_t mods = 0, uint64_t key = 0,
         uint32_t keycode = 0) {
  Event e;
  e.Kind = kind;
  e.X = x;
  e.Y = y;
  e.Button = button;
  e.Modifiers = mods;
  e.Key = key;
  e.Keycode = keycode;
  return e;
}

// Every test starts with w open as the only child of parent() at 306 x 89 and with its queue
// drained, so the events and request counts a test sees are those it causes itself. The server is
// reached over more than one connection: conn() for the test's side and panelConn() for the
// panel's, and a step on one must be synced before the other relies on it.
class PanelTest : public native::xvfbtest::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    // Returning early from the base SetUp does not stop this one, so a skip or fatal failure there
    // has to be checked before a window is opened.
    if (IsSkipped() || HasFatalFailure()) return;
    w = OpenX11(handle(parent()), {306, 89}, "Panel");
    ASSERT_TRUE(w);
    // The panel's X id is read from the parent's child list. Requiring exactly one child makes
    // sure that kids[0] is the panel.
    const std::vector<xcb_window_t> kids = Children(parent());
    ASSERT_EQ(kids.size(), 1u);
    child = kids[0];
    drain();
  }
  // Takes every event the window has so far (the first map's Expose, say).
  void drain() {
    // The round trip comes first so that events caused by the panel's own requests have arrived
    // before the loop looks for them. An event of kind NoEvent still counts as a value, so the
    // loop ends only at nullopt.
    Sync(panelConn());
    while (w->Next()) {
    }
  }
  xcb_connection_t* panelConn() { return native::detail::backendOf(access::native(*w))->d.conn; }
  // The number of requests f sends on the panel's connection.
  template <class F>
  int requestsSentBy(F f) {
    // XCB numbers the requests of a connection in sequence, so the distance between two probes is
    // what f sent plus the second probe itself, hence the - 1. With the first probe at 40 and one
    // request from f at 41, the second probe is 42 and the answer is 1.
    xcb_connection_t* c = panelConn();
    const unsigned before = probe(c);
    f();
    return int(probe(c) - before) - 1;
  }
  static unsigned probe(xcb_connection_t* c) {
    const xcb_get_input_focus_cookie_t k = xcb_get_input_focus(c);
    // The reply is allocated by XCB and owned by the caller. Only the sequence number matters
    // here, and freeing a null reply is harmless.
    std::free(xcb_get_input_focus_reply(c, k, nullptr));
    return k.sequence;
  }
  // The fourth byte of each pixel keeps the zero it was created with, so the drawing tests expect
  // the colour to show with alpha 0.
  std::vector<uint8_t> solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(size_t(width) * height * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = r;
      px[i + 1] = g;
      px[i + 2] = b;
    }
    return px;
  }

  std::unique_ptr<Window> w;
  xcb_window_t child = 0;
};

TEST_F(PanelTest, AnEmptyQueueAnswersNothingAfterOneRoundTrip) {
  std::optional<Event> e;
  EXPECT_EQ(requestsSentBy([&] { e = w->Next(); }), 1);  // the pump's GetInputFocus
  EXPECT_FALSE(e) << describe(e);
}

TEST_F(PanelTest, AnXEventThatGivesNoPanelEventAnswersKindMinusOne) {
  // A keyboard MappingNotify is handled by the native layer (map reload) and reported to no one;
  // so is a key release while physical keys are off.
  xcb_mapping_notify_event_t m{};
  m.response_type = XCB_MAPPING_NOTIFY;
  m.request = XCB_MAPPING_KEYBOARD;
  m.first_keycode = 38;
  m.count = 1;
  xcb_key_release_event_t k{};
  k.response_type = XCB_KEY_RELEASE;
  k.detail = Keycode('a');
  k.event = child;
  // Pad brings both event types to one common type, which the braced list needs.
  for (const auto& raw : {native::xvfbtest::Pad(m), native::xvfbtest::Pad(k)}) {
    Send(child, raw);
    Sync();
    std::optional<Event> e = w->Next();
    ASSERT_TRUE(e);
    // A default Event has kind NoEvent and zero fields, so this also checks that nothing of the
    // raw event leaks through.
    EXPECT_EQ(*e, Event{}) << describe(e);
    EXPECT_FALSE(w->Next());
  }
}

TEST_F(PanelTest, AWheelClickGivesPressThenReleaseWithoutPumpingAgain) {
  FakeMotion(20, 30);
  FakeButton(5, true);
  FakeButton(5, false);
  Sync();
  std::optional<Event> press, release, dropped;
  EXPECT_EQ(requestsSentBy([&] { press = w->Next(); }), 1);
  // One native wheel event queues both halves of the click, so the release comes from the queue
  // and no request is sent.
  EXPECT_EQ(requestsSentBy([&] { release = w->Next(); }), 0);
  ASSERT_TRUE(press && release);
  EXPECT_EQ(press->Kind, Press);
  EXPECT_EQ(release->Kind, Release);
  for (const Event& e : {*press, *release}) {
    EXPECT_EQ(e.Button, Button5);
    EXPECT_EQ(e.X, 20);
    EXPECT_EQ(e.Y, 30);
  }
  // The X release of the wheel button is taken by the next round and reported as nothing.
  dropped = w->Next();
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->Kind, NoEvent);
}

TEST_F(PanelTest, NativeEventsBecomePanelEvents) {
  struct Case {
    const char* name;
    native::Event in;
    bool answer;
    std::vector<Event> out;
  };
  auto pointer = [](native::EventKind kind, double x, double y, uint32_t button, uint32_t state) {
    native::Event e;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    e.RawButton = button;
    e.RawState = state;
    e.Mods = native::ModShift;  // the panel passes the raw state word, not these
    return e;
  };
  auto kind = [](native::EventKind k) {
    native::Event e;
    e.Kind = k;
    return e;
  };
  // RawKey 0xFF51 is 65361, KeyLeft. The rune is set only to show that it does not reach the panel
  // event, whose text stays empty.
  native::Event key = kind(native::EventKeyDown);
  key.RawKey = 0xFF51;
  key.RawState = 0x14;
  key.Rune = 'x';
  native::Event clip = kind(native::EventClipboard);
  clip.Text = "\xC3\xA9";
  clip.Ok = true;
  Event clipped = ev(Clipboard);
  clipped.Text = "\xC3\xA9";
  clipped.HasText = true;
  // Coordinates are cut toward zero: -0.5 gives 0 and -3.9 gives -3, where rounding down would
  // give -1 and -4. The motion row passes button 2 in and expects 0 out.
  const Case cases[] = {
      {"expose", kind(native::EventExpose), true, {ev(Expose)}},
      {"press truncates toward zero", pointer(native::EventPointerDown, 10.7, -0.5, 3, 0x105),
       true, {ev(Press, 10, 0, 3, 0x105)}},
      {"release", pointer(native::EventPointerUp, 305.9, 88.2, 1, 0x100), true,
       {ev(Release, 305, 88, 1, 0x100)}},
      {"motion", pointer(native::EventPointerMove, 10.7, -0.5, 2, 0x101), true,
       {ev(Motion, 10, 0, 0, 0x101)}},
      {"enter", pointer(native::EventPointerEnter, -3.9, 4, 0, 4), true,
       {ev(Enter, -3, 4, 0, 4)}},
      {"leave", pointer(native::EventPointerLeave, 7, 8, 0, 1), true,
       {ev(Leave, 7, 8, 0, 1)}},
      {"wheel right", pointer(native::EventWheel, 1, 2, 7, 4), true,
       {ev(Press, 1, 2, 7, 4), ev(Release, 1, 2, 7, 4)}},
      {"key down", key, true, {ev(KeyDown, 0, 0, 0, 0x14, 0xFF51)}},
      {"key up", kind(native::EventKeyUp), false, {}},
      {"focus in", kind(native::EventFocusIn), true, {ev(FocusIn)}},
      {"focus out", kind(native::EventFocusOut), true, {ev(Blur)}},
      {"destroyed", kind(native::EventDestroyed), true, {ev(Destroy)}},
      {"clipboard", clip, true, {clipped}},
      {"capture lost", kind(native::EventCaptureLost), false, {}},
      {"none", kind(native::EventNone), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(access::handle(*w, c.in), c.answer);
    // The exact count is asserted before anything is taken, so each Next below is served from the
    // queue without pumping, and the next case starts with an empty one.
    ASSERT_EQ(access::queued(*w), c.out.size());
    for (const Event& want : c.out) {
      std::optional<Event> got = w->Next();
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, want) << describe(got);
    }
  }
}

TEST_F(PanelTest, PhysicalKeysDeliverReleasesAndKeycodes) {
  access::setPhysicalKeys(*w, true);
  const uint8_t code = Keycode('a');
  ASSERT_NE(code, 0);
  for (uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
    xcb_key_press_event_t k{};
    k.response_type = type;
    k.detail = code;
    k.event = child;
    k.state = 1;
    Send(child, k);
  }
  Sync();
  // State 1 is Shift, so the key that carries 'a' is reported with keysym 'A', while the keycode
  // stays the same.
  const Event down = ev(KeyDown, 0, 0, 0, 1, 'A', code);
  Event up = down;
  up.Kind = KeyUp;
  std::optional<Event> e = w->Next();
  // An empty optional compares unequal to an Event, so a missing event fails here without a
  // separate check.
  EXPECT_EQ(e, down) << describe(e);
  e = w->Next();
  EXPECT_EQ(e, up) << describe(e);
}

TEST_F(PanelTest, DrawShowsAWholeFrameAndIgnoresAShortOne) {
  std::vector<uint8_t> red = solid(306, 89, 255, 0, 0);
  w->Draw(red);
  Sync(panelConn());
  // The bottom right pixel shows that the frame reached the far corner. The mask drops the byte
  // above the 24 colour bits.
  EXPECT_EQ(GetImage(child, 305, 88, 1, 1).At(0, 0) & 0xFFFFFF, 0xFF0000u);
  std::vector<uint8_t> blue = solid(306, 89, 0, 0, 255);
  // A full frame is 306 x 89 x 4 = 108936 bytes; this one has 108935. It must be refused before
  // any request is sent, which leaves the red frame in place.
  blue.pop_back();
  EXPECT_EQ(requestsSentBy([&] { w->Draw(blue); }), 0);
  EXPECT_EQ(GetImage(child, 0, 0, 1, 1).At(0, 0) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(PanelTest, ResizeStoresTheSizeOnlyWhenTheWindowTakesIt) {
  EXPECT_FALSE(w->Resize({0, 0}));
  EXPECT_FALSE(w->Resize({306, -1}));
  EXPECT_EQ(access::size(*w), (EditorSize{306, 89}));
  EXPECT_TRUE(w->Resize({612, 178}));
  EXPECT_EQ(access::size(*w), (EditorSize{612, 178}));
  Sync(panelConn());
  auto g = Geometry(child);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 612);
  EXPECT_EQ(g->height, 178);
  // Frames now need the new size; one of the old size is too short.
  EXPECT_EQ(requestsSentBy([&] { w->Draw(solid(306, 89, 0, 255, 0)); }), 0);
  w->Draw(solid(612, 178, 0, 255, 0));
  Sync(panelConn());
  EXPECT_EQ(GetImage(child, 611, 177, 1, 1).At(0, 0) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(PanelTest, CloseTwiceClosesOnceAndEverythingAfterDoesNothing) {
  native::Event expose;
  expose.Kind = native::EventExpose;
  // Puts an event in the queue so that Close has something to drop.
  ASSERT_TRUE(access::handle(*w, expose));
  w->Close();
  Sync();
  EXPECT_TRUE(Children(parent()).empty());
  w->Close();
  EXPECT_FALSE(w->Next());  // the queued Expose is not delivered
  EXPECT_FALSE(w->Resize({400, 100}));
  EXPECT_FALSE(w->Alive());
  EXPECT_FALSE(w->Capture());
  EXPECT_EQ(w->Modifiers(), 0u);
  w->Draw(solid(306, 89, 1, 2, 3));
  w->WatchInput();
  w->Focus();
  w->EndCapture();
}

TEST_F(PanelTest, ForwardersReachTheNativeWindow) {
  EXPECT_TRUE(w->Alive());
  w->WatchInput();
  Sync(panelConn());
  auto a = Attributes(child);
  ASSERT_TRUE(a);
  // all_event_masks joins the selections of all clients, so the panel's choice shows whichever
  // connection asks.
  EXPECT_EQ(a->all_event_masks & 0x73u, 0x73u);  // keys, enter, leave, motion
  FakeMotion(10, 10);
  Sync();
  EXPECT_TRUE(w->Capture());
  w->EndCapture();
  FakeButton(1, true);
  Sync();
  EXPECT_EQ(w->Modifiers() & 0x100u, 0x100u);  // Button1Mask
  FakeButton(1, false);
}

TEST_F(PanelTest, TheHostDestroyingTheParentReachesTheEditorAsDestroy) {
  // Destroying an X window destroys its children too, so the panel's window goes without a call to
  // Close. Other events may come first, but Destroy has to be the last one reported.
  xcb_destroy_window(conn(), parent());
  Sync();
  std::vector<int> kinds;
  while (std::optional<Event> e = w->Next()) kinds.push_back(e->Kind);
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.back(), Destroy);
  EXPECT_FALSE(w->Alive());
  EXPECT_FALSE(w->Resize({400, 100}));
}

TEST_F(PanelTest, OpenFailuresAnswerNull) {
  EXPECT_FALSE(OpenX11(0, {306, 89}, "x"));
  EXPECT_FALSE(OpenX11(handle(parent()), {0, 89}, "x"));
  const xcb_window_t gone = CreateWindow(parent(), 10, 10);
  xcb_destroy_window(conn(), gone);
  // The destroy request must have been carried out before OpenX11 names the dead window as its
  // parent.
  Sync();
  EXPECT_FALSE(OpenX11(handle(gone), {306, 89}, "x"));
  // Only the fixture's own panel remains, so the failed attempts left no window behind.
  EXPECT_EQ(Children(parent()).size(), 1u);
}

}  // namespace
}  // namespace zuvpanel
