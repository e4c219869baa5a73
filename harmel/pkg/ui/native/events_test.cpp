// Event translation, XEmbed focus, keys and the pump, against a real X server.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <cstring>
#include <optional>
#include <sstream>

#include "harmel/pkg/ui/native/window_fixture.hpp"

namespace harmel::ui::native {
namespace {

using testing::WindowTest;
using Raw = xvfbtest::Event32;
using detail::modifiersOf;

template <class E>
Raw raw(const E& e) {
  return xvfbtest::Pad(e);
}

// Event has no equality operator, so the tests compare these texts, and a failure prints both
// sides in full. The key and state words are in hex. The flags add text only when one is set, so
// an expected event, which sets neither, also checks that the backend leaves them clear.
std::string describe(const Event& e) {
  std::ostringstream s;
  s << "kind " << int(e.Kind) << " at " << e.X << "," << e.Y << " button " << int(e.Button)
    << " buttons " << int(e.Buttons) << " mods " << int(e.Mods) << " clicks " << e.Clicks
    << " wheel " << e.WheelX << "," << e.WheelY << " key " << int(e.Key) << " rune "
    << uint32_t(e.Rune) << " raw " << e.RawButton << "/" << std::hex << e.RawKey << "/"
    << e.RawState << std::dec << " keycode " << e.X11Keycode() << " text '" << e.Text << "' ok "
    << e.Ok << (e.Precise || e.Repeat ? " precise/repeat" : "");
  return s.str();
}

// Each test gets one open window, w, and its X id, child. A test builds a raw X event with the
// helpers below, passes it to deliver, and compares what the handler recorded with an event built
// by expect, pointer, click or wheel.
class EventsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before the window is opened.
    if (IsSkipped() || HasFatalFailure()) return;
    w = OpenWindow(3);
    ASSERT_TRUE(w);
    child = Child(*w);
    Drain(*w);
  }
  // Sends e to the child and returns what its handler received for it.
  std::vector<Event> deliver(const Raw& e) {
    Send(child, e);
    // Whatever the handler recorded earlier is dropped before the pump, so the result holds just
    // the events of this call.
    events.clear();
    w->Pump(10);
    return events;
  }
  // The position matches the one that pointer() expects. The negative y shows that coordinates are
  // read as signed values, as they are when the pointer is outside the window.
  xcb_button_press_event_t button(uint8_t type, uint8_t detail, uint16_t state) const {
    xcb_button_press_event_t b{};
    b.response_type = type;
    b.detail = detail;
    b.event = child;
    b.event_x = 10;
    b.event_y = -20;
    b.state = state;
    return b;
  }
  // Mode 0 is a normal focus change; other modes mark changes caused by grabs.
  Raw focus(uint8_t type, uint8_t detail, uint8_t mode = 0) const {
    xcb_focus_in_event_t f{};
    f.response_type = type;
    f.detail = detail;
    f.event = child;
    f.mode = mode;
    return raw(f);
  }
  // In an XEmbed message, data32[0] is a timestamp, left at 0 here, data32[1] the message code and
  // data32[3] its first data word. A format other than 32 makes a message that the window must
  // ignore.
  Raw xembed(uint32_t message, uint8_t format = 32, uint32_t data3 = 0) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = format;
    m.window = child;
    m.type = Atom("_XEMBED");
    m.data.data32[1] = message;
    m.data.data32[3] = data3;
    return raw(m);
  }

  std::unique_ptr<Window> w;
  xcb_window_t child = 0;
};

// All other fields keep their defaults, so a comparison through describe also fails when the
// backend fills a field that this kind should leave at zero.
Event expect(EventKind kind) {
  Event e;
  e.Kind = kind;
  return e;
}
Event pointer(EventKind kind, ButtonMask buttons, Modifiers mods, uint32_t state) {
  Event e = expect(kind);
  e.X = 10;
  e.Y = -20;
  e.Buttons = buttons;
  e.Mods = mods;
  e.RawState = state;
  return e;
}
// The modifiers come from modifiersOf itself. The mapping is pinned by the cases that give literal
// modifiers instead: motion, enter, leave and the keys.
Event click(EventKind kind, native::Button b, uint32_t raw, ButtonMask buttons, uint32_t state) {
  Event e = pointer(kind, buttons, modifiersOf(state), state);
  e.Button = b;
  e.Clicks = 1;
  e.RawButton = raw;
  return e;
}
// A wheel step arrives from X as a press of button 4 to 7. The expected event keeps that number in
// RawButton but has ButtonNone, and it starts from click(), so Clicks is 1 here too. Up and right
// are positive.
Event wheel(uint32_t raw, double x, double y) {
  Event e = click(EventWheel, ButtonNone, raw, 0, 0);
  e.WheelX = x;
  e.WheelY = y;
  return e;
}

TEST_F(EventsTest, TranslatesPointerEvents) {
  xcb_motion_notify_event_t motion{};
  motion.response_type = XCB_MOTION_NOTIFY;
  motion.event = child;
  motion.event_x = 10;
  motion.event_y = -20;
  // Button 1 (256), Shift (1) and Mod4 (64). The button becomes bit 1 of the mask, so Buttons is
  // 2, and the modifiers are ModShift + ModMeta = 1 + 8 = 9.
  motion.state = 256 | 1 | 64;
  xcb_enter_notify_event_t enter{};
  enter.response_type = XCB_ENTER_NOTIFY;
  enter.event = child;
  enter.event_x = 10;
  enter.event_y = -20;
  enter.state = 4;
  xcb_enter_notify_event_t leave = enter;
  leave.response_type = XCB_LEAVE_NOTIFY;
  xcb_button_press_event_t elsewhere = button(XCB_BUTTON_PRESS, 1, 0);
  // Sent to the child like the others, but its event field names the parent, and the window must
  // go by that field.
  elsewhere.event = parent();

  // No want means that the handler must not be called. X reports the state before the event, so a
  // release still shows its own button as held: 1024 is button 3, which gives bit 3, or 8. Wheel
  // steps count on the press alone, and button 10 has no Button value but keeps its raw number.
  struct Case {
    const char* name;
    Raw event;
    std::optional<Event> want;
  } cases[] = {
      {"left press with Shift", raw(button(XCB_BUTTON_PRESS, 1, 1)),
       click(EventPointerDown, ButtonLeft, 1, 0, 1)},
      {"left release holds button 1", raw(button(XCB_BUTTON_RELEASE, 1, 256)),
       click(EventPointerUp, ButtonLeft, 1, 2, 256)},
      {"middle", raw(button(XCB_BUTTON_PRESS, 2, 0)), click(EventPointerDown, ButtonMiddle, 2, 0, 0)},
      {"right release", raw(button(XCB_BUTTON_RELEASE, 3, 1024)),
       click(EventPointerUp, ButtonRight, 3, 8, 1024)},
      {"button 8", raw(button(XCB_BUTTON_PRESS, 8, 0)), click(EventPointerDown, ButtonX1, 8, 0, 0)},
      {"button 9", raw(button(XCB_BUTTON_RELEASE, 9, 0)), click(EventPointerUp, ButtonX2, 9, 0, 0)},
      {"button 10", raw(button(XCB_BUTTON_PRESS, 10, 0)), click(EventPointerDown, ButtonNone, 10, 0, 0)},
      {"wheel up", raw(button(XCB_BUTTON_PRESS, 4, 0)), wheel(4, 0, 1)},
      {"wheel down", raw(button(XCB_BUTTON_PRESS, 5, 0)), wheel(5, 0, -1)},
      {"wheel left", raw(button(XCB_BUTTON_PRESS, 6, 0)), wheel(6, -1, 0)},
      {"wheel right", raw(button(XCB_BUTTON_PRESS, 7, 0)), wheel(7, 1, 0)},
      {"wheel up release", raw(button(XCB_BUTTON_RELEASE, 4, 0)), std::nullopt},
      {"wheel right release", raw(button(XCB_BUTTON_RELEASE, 7, 0)), std::nullopt},
      {"motion with button 1, Shift and Mod4", raw(motion),
       pointer(EventPointerMove, 2, 9, 256 | 1 | 64)},
      {"enter", raw(enter), pointer(EventPointerEnter, 0, ModControl, 4)},
      {"leave", raw(leave), pointer(EventPointerLeave, 0, ModControl, 4)},
      {"another window", raw(elsewhere), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Event> got = deliver(c.event);
    if (!c.want) {
      // The streamed text is evaluated only when the expectation fails, that is when got has an
      // element, so got[0] is valid there.
      EXPECT_TRUE(got.empty()) << describe(got[0]);
      continue;
    }
    // A fatal check, because the next line reads got[0].
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(describe(got[0]), describe(*c.want));
  }
}

TEST_F(EventsTest, FocusFollowsDetailModeAndInputMask) {
  // These are X's codes for the focus detail and mode. A change to or from an inferior stays
  // within the window's own tree, and the pointer detail means that focus merely follows the
  // pointer.
  constexpr uint8_t nonlinear = 3, inferior = 2, pointerDetail = 5, grab = 1;
  // Focus in needs a nonzero input mask; focus out does not. The pointer detail is ignored on the
  // way in, but on the way out it counts once the window takes no input. Changes during a grab are
  // ignored both ways. Of the XEmbed codes, 4 is focus in, 5 focus out, 1 and 2 window activate
  // and deactivate, and 6 focus next. The cases share one window, and losses that follow each
  // other with no gain between them are each reported.
  struct Case {
    const char* name;
    InputMask input;
    Raw event;
    std::optional<EventKind> want;
  } cases[] = {
      {"in", 3, focus(XCB_FOCUS_IN, nonlinear), EventFocusIn},
      {"in from an inferior", 3, focus(XCB_FOCUS_IN, inferior), std::nullopt},
      {"in by the pointer", 3, focus(XCB_FOCUS_IN, pointerDetail), std::nullopt},
      {"in during a grab", 3, focus(XCB_FOCUS_IN, nonlinear, grab), std::nullopt},
      {"in without input", 0, focus(XCB_FOCUS_IN, nonlinear), std::nullopt},
      {"out", 3, focus(XCB_FOCUS_OUT, nonlinear), EventFocusOut},
      {"out to an inferior", 3, focus(XCB_FOCUS_OUT, inferior), std::nullopt},
      {"out by the pointer", 3, focus(XCB_FOCUS_OUT, pointerDetail), std::nullopt},
      {"out by the pointer without input", 0, focus(XCB_FOCUS_OUT, pointerDetail), EventFocusOut},
      {"out during a grab", 0, focus(XCB_FOCUS_OUT, nonlinear, grab), std::nullopt},
      {"XEmbed focus in", 3, xembed(4), EventFocusIn},
      {"XEmbed focus in without input", 0, xembed(4), std::nullopt},
      {"XEmbed focus out", 0, xembed(5), EventFocusOut},
      {"XEmbed window deactivate", 3, xembed(2), EventFocusOut},
      {"XEmbed window activate", 3, xembed(1), std::nullopt},
      {"XEmbed focus next", 3, xembed(6), std::nullopt},
      {"XEmbed of format 8", 3, xembed(4, 8), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every case, since the previous one may have left a different mask.
    w->SetInput(c.input);
    std::vector<Event> got = deliver(c.event);
    if (!c.want) {
      EXPECT_TRUE(got.empty()) << describe(got[0]);
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(describe(got[0]), describe(expect(*c.want)));
  }

  // A window that is unmapped can't keep the focus, so its own UnmapNotify is reported as a focus
  // loss. The second delivery changes only the window field, to show that the unmapping of another
  // window gives nothing.
  xcb_unmap_notify_event_t unmap{};
  unmap.response_type = XCB_UNMAP_NOTIFY;
  unmap.event = child;
  unmap.window = child;
  EXPECT_EQ(deliver(raw(unmap)).size(), 1u);
  EXPECT_EQ(events.at(0).Kind, EventFocusOut);
  unmap.window = parent();
  EXPECT_TRUE(deliver(raw(unmap)).empty());
}

TEST_F(EventsTest, ExposeCountsOnlyTheLastOfASeries) {
  xcb_expose_event_t x{};
  x.response_type = XCB_EXPOSE;
  x.window = child;
  // The count says how many more expose events follow in the series. With 2 the window waits; with
  // 0 it reports a single EventExpose, which carries no area.
  x.count = 2;
  EXPECT_TRUE(deliver(raw(x)).empty());
  x.count = 0;
  std::vector<Event> got = deliver(raw(x));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(describe(got[0]), describe(expect(EventExpose)));
}

TEST_F(EventsTest, TranslatesKeysWithTheServersKeyboardMap) {
  const uint8_t c = Keycode('c');
  const uint8_t a = Keycode('a');
  const uint8_t keypad = Keycode(0xFF9C);  // KP_End, KP_1
  const uint8_t f1 = Keycode(0xFFBE);
  // No key has keycode 0, so a 0 here means that the server's map lacks the symbol and the cases
  // below would prove nothing.
  ASSERT_NE(c, 0);
  ASSERT_NE(a, 0);
  ASSERT_NE(keypad, 0);
  ASSERT_NE(f1, 0);
  // X presses and releases have the same layout, so one struct serves for both types.
  auto key = [&](uint8_t type, uint8_t code, uint16_t state) {
    xcb_key_press_event_t k{};
    k.response_type = type;
    k.detail = code;
    k.event = child;
    k.state = state;
    return raw(k);
  };
  // State 16 is Mod2, which carries NumLock here. It picks the keypad's digit, and Shift with it
  // picks KP_End again. NumLock shows up in RawState but not in Mods. Control removes the
  // character yet leaves the keysym, and a release carries the same character as its press.
  struct Case {
    const char* name;
    Raw event;
    EventKind kind;
    uint32_t sym;
    char32_t rune;
    native::Key k;
    Modifiers mods;
  } cases[] = {
      {"c", key(XCB_KEY_PRESS, c, 0), EventKeyDown, 'c', U'c', KeyNone, 0},
      {"c released", key(XCB_KEY_RELEASE, c, 0), EventKeyUp, 'c', U'c', KeyNone, 0},
      {"Control+c has no character", key(XCB_KEY_PRESS, c, 4), EventKeyDown, 'c', 0, KeyNone,
       ModControl},
      {"Shift+a", key(XCB_KEY_PRESS, a, 1), EventKeyDown, 'A', U'A', KeyNone, ModShift},
      {"CapsLock+a", key(XCB_KEY_PRESS, a, 2), EventKeyDown, 'A', U'A', KeyNone, ModCapsLock},
      {"keypad without NumLock", key(XCB_KEY_PRESS, keypad, 0), EventKeyDown, 0xFF9C, 0, KeyEnd,
       0},
      {"keypad with NumLock", key(XCB_KEY_PRESS, keypad, 16), EventKeyDown, 0xFFB1, U'1', KeyNone,
       0},
      {"keypad with NumLock and Shift", key(XCB_KEY_PRESS, keypad, 16 | 1), EventKeyDown, 0xFF9C,
       0, KeyEnd, ModShift},
      {"F1", key(XCB_KEY_PRESS, f1, 0), EventKeyDown, 0xFFBE, 0, KeyF1, 0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    std::vector<Event> got = deliver(cs.event);
    ASSERT_EQ(got.size(), 1u);
    Event want = expect(cs.kind);
    want.RawKey = cs.sym;
    want.Rune = cs.rune;
    want.Key = cs.k;
    want.Mods = cs.mods;
    want.RawState = reinterpret_cast<const xcb_key_press_event_t*>(cs.event.data())->state;
    // The keycode is private to Event, so the expected one stays 0. The nine characters "keycode
    // 0" in its text are replaced by the received keycode, which leaves the keycode itself to the
    // next check.
    EXPECT_EQ(describe(got[0]), describe(want).replace(describe(want).find("keycode 0"), 9,
                                                       "keycode " + std::to_string(got[0].X11Keycode())));
    EXPECT_EQ(got[0].X11Keycode(),
              reinterpret_cast<const xcb_key_press_event_t*>(cs.event.data())->detail);
  }
}

TEST_F(EventsTest, ReloadsTheKeyboardMapWhenTheServerChangesIt) {
  const uint8_t code = Keycode('c');
  // The unshifted and shifted symbols, which fill the first two columns of the key's row.
  const uint32_t syms[] = {'x', 'X'};
  uint8_t perCode = 0;
  {
    // The new row is given the server's present number of symbols per key; columns that are not
    // set stay 0, which means no symbol.
    xvfbtest::Ptr<xcb_get_keyboard_mapping_reply_t> r(xcb_get_keyboard_mapping_reply(
        conn(), xcb_get_keyboard_mapping(conn(), code, 1), nullptr));
    ASSERT_TRUE(r);
    perCode = r->keysyms_per_keycode;
  }
  std::vector<uint32_t> row(perCode, 0);
  row[0] = syms[0];
  row[1] = syms[1];
  // The change is made on the test's own connection. The server announces it to every client, so
  // the window learns of it only through its MappingNotify.
  xcb_change_keyboard_mapping(conn(), 1, code, perCode, row.data());
  Sync();
  EXPECT_TRUE(w->Pump(10) >= 1);  // the MappingNotify gives no event
  EXPECT_TRUE(events.empty());
  xcb_key_press_event_t k{};
  k.response_type = XCB_KEY_PRESS;
  k.detail = code;
  k.event = child;
  // Shift selects the second column, so the result must be 'X'. A window that still used the old
  // map would give 'C'.
  k.state = 1;
  std::vector<Event> got = deliver(raw(k));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].RawKey, uint32_t('X'));
}

TEST_F(EventsTest, PumpHandlesAtMostItsLimitAfterOneRoundTrip) {
  // With nothing waiting, the pump still makes its one round trip and returns 0.
  EXPECT_EQ(RequestsSentBy(*w, [&] { EXPECT_EQ(w->Pump(1), 0); }), 1);
  xcb_expose_event_t x{};
  x.response_type = XCB_EXPOSE;
  x.window = child;
  // The count field is 0 in both, so each is the last of its series and gives an event. A limit of
  // 1 leaves the second one for the next call instead of losing it.
  Send(child, x);
  Send(child, x);
  EXPECT_EQ(w->Pump(1), 1);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(w->Pump(1), 1);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(w->Pump(1), 0);

  // An error of a request sent without waiting counts as a round and gives no event.
  xcb_map_window(X(*w).d.conn, 0x3FFFFFF);
  events.clear();
  EXPECT_EQ(w->Pump(5), 1);
  EXPECT_TRUE(events.empty());
}

TEST_F(EventsTest, HandlerClosingTheWindowEndsThePump) {
  Options o;
  o.Size = {20, 20};
  // The handler captures these locals by reference. They are declared before the window, so they
  // outlive it.
  bool closeNow = false;
  int calls = 0;
  o.Handler = [&](Window& self, const Event&) {
    if (!closeNow) return true;
    ++calls;
    self.Close();
    return true;
  };
  auto closing = Open(PlatformX11, handle(parent()), o);
  ASSERT_TRUE(closing.ok());
  Window& cw = **closing;
  // Uses up the events from opening while closeNow is still false, so that the calls counted later
  // come from the two exposes below.
  cw.Pump(100);
  // Read while the window is open, as the id is still needed to address the events.
  const xcb_window_t id = Child(cw);
  xcb_expose_event_t x{};
  x.response_type = XCB_EXPOSE;
  x.window = id;
  Send(id, x);
  Send(id, x);
  closeNow = true;
  // Two exposes are waiting, but the first closes the window, so the pump stops after one round
  // and the handler is not called again. A later Pump on the closed window returns 0.
  EXPECT_EQ(cw.Pump(10), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(cw.Closed());
  EXPECT_EQ(cw.Pump(10), 0);
  EXPECT_EQ(Children(parent()), std::vector<xcb_window_t>{child});  // the closed one is gone
}

TEST_F(EventsTest, FocusRequestGoesToTheEmbedderOnceItIsKnown) {
  w->Focus();
  // The window and the test use separate connections. Syncing the window's one makes sure that the
  // server has handled the focus request before the test asks for the result on its own.
  Sync(X(*w).d.conn);
  xvfbtest::Ptr<xcb_get_input_focus_reply_t> f(
      xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr));
  EXPECT_EQ(f->focus, child);
  Drain(*w);

  // The embedder belongs to the test's connection, so a message sent to it can be read back with
  // Events().
  const xcb_window_t embedder = CreateWindow(screen().root, 10, 10, 0, 0, false);
  // Message 0 tells the window that it has been embedded and names the embedder in data32[3]. The
  // window stores that id and reports no event.
  EXPECT_TRUE(deliver(xembed(0, 32, embedder)).empty());
  EXPECT_EQ(X(*w).embedder, embedder);
  Events();  // forget the host's own events so far
  // With an embedder known, Focus no longer takes the X focus itself. It sends the embedder XEmbed
  // message 3, a request for focus.
  w->Focus();
  Sync(X(*w).d.conn);
  std::vector<xvfbtest::Ptr<xcb_generic_event_t>> got = Events();
  ASSERT_EQ(got.size(), 1u);
  // The top bit of the type marks an event sent by a client, so it is masked off before the
  // comparison.
  ASSERT_EQ(got[0]->response_type & 0x7F, XCB_CLIENT_MESSAGE);
  const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(got[0].get());
  EXPECT_EQ(m->window, embedder);
  EXPECT_EQ(m->type, Atom("_XEMBED"));
  EXPECT_EQ(m->format, 32);
  EXPECT_EQ(std::vector<uint32_t>(m->data.data32, m->data.data32 + 5),
            (std::vector<uint32_t>{0, 3, 0, 0, 0}));
}

// The server's own input, through XTEST.
TEST_F(EventsTest, DeliversRealInput) {
  FakeMotion(50, 40);
  w->Pump(10);
  ASSERT_FALSE(events.empty());
  // Moving into the window gives an enter before the motion.
  EXPECT_EQ(events.front().Kind, EventPointerEnter);
  EXPECT_EQ(events.back().Kind, EventPointerMove);
  EXPECT_EQ(events.back().X, 50);
  EXPECT_EQ(events.back().Y, 40);

  events.clear();
  FakeButton(1, true);
  // 256 is button 1. The press has not been pumped yet, so this state can't come from a handled
  // event.
  EXPECT_EQ(w->RawModifiers() & 256, 256u);
  FakeButton(1, false);
  FakeButton(4, true);
  FakeButton(4, false);
  w->Pump(10);
  // Four button changes give three events, because the release of wheel button 4 is dropped.
  ASSERT_EQ(events.size(), 3u);
  // click() fills in the fixed position of button(), so the real pointer position replaces it.
  EXPECT_EQ(describe(events[0]), describe([] {
              Event e = click(EventPointerDown, ButtonLeft, 1, 0, 0);
              e.X = 50;
              e.Y = 40;
              return e;
            }()));
  EXPECT_EQ(events[1].Kind, EventPointerUp);
  EXPECT_EQ(events[1].Buttons, 2);
  EXPECT_EQ(events[2].Kind, EventWheel);
  EXPECT_EQ(events[2].WheelY, 1);

  // Key events go to the window that has the focus, so the focus must have reached the server
  // before the keys are pressed.
  w->Focus();
  Sync(X(*w).d.conn);
  events.clear();
  FakeKey(Keycode('c'), true);
  FakeKey(Keycode('c'), false);
  w->Pump(10);
  // The focus change may add events of its own, so only the key events are kept.
  std::vector<Event> keys;
  for (const Event& e : events) {
    if (e.Kind == EventKeyDown || e.Kind == EventKeyUp) keys.push_back(e);
  }
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].Kind, EventKeyDown);
  EXPECT_EQ(keys[0].Rune, U'c');
  EXPECT_EQ(keys[1].Kind, EventKeyUp);

  EXPECT_TRUE(w->Capture());
  w->ReleaseCapture();
  // 0x1F00 covers the state bits of buttons 1 to 5; none may remain held at the end.
  EXPECT_EQ(w->RawModifiers() & 0x1F00, 0u);
}

}  // namespace
}  // namespace harmel::ui::native
