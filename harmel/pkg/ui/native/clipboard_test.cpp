// The CLIPBOARD selection on a real X server. Nothing in the module starts a copy or a paste,
// so the tests set the window's clipboard state directly.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "harmel/pkg/ui/native/window_fixture.hpp"

namespace harmel::ui::native {
namespace {

using testing::WindowTest;

class ClipboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Returning from the base SetUp does not end this one: after a skip or a fatal failure there,
    // the steps below must not run.
    if (IsSkipped() || HasFatalFailure()) return;
    w = OpenWindow();
    ASSERT_TRUE(w);
    Drain(*w);
    clipboard = Atom("CLIPBOARD");
    utf8 = Atom("UTF8_STRING");
    targets = Atom("TARGETS");
    paste = Atom("HARMEL_NATIVE_PASTE");
    requestor = CreateWindow(screen().root, 1, 1, 0, 0, false);
  }

  // Asks the window, as its CLIPBOARD owner, for target into property; returns the property
  // its answer names (None for a refusal).
  xcb_atom_t request(xcb_atom_t target, xcb_atom_t property, xcb_atom_t selection = 0) {
    xcb_selection_request_event_t r{};
    r.response_type = XCB_SELECTION_REQUEST;
    // An arbitrary time that the answer has to repeat, checked below.
    r.time = 1234;
    r.owner = Child(*w);
    r.requestor = requestor;
    r.selection = selection != 0 ? selection : clipboard;
    r.target = target;
    r.property = property;
    Send(Child(*w), r);
    w->Pump(10);
    // Pump lets the window answer; this round trip makes sure the answer has reached the server
    // before the events are read.
    Sync(X(*w).d.conn);
    // Differs from XCB_NONE, so that a missing answer is not mistaken for a refusal.
    xcb_atom_t answered = 0xFFFFFFFF;
    for (auto& e : Events()) {
      // The top bit marks events sent with SendEvent, as selection answers are; it is masked off
      // to compare the type.
      if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
      const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e.get());
      EXPECT_EQ(n->time, 1234u);
      EXPECT_EQ(n->requestor, requestor);
      EXPECT_EQ(n->selection, r.selection);
      EXPECT_EQ(n->target, target);
      answered = n->property;
    }
    return answered;
  }

  std::unique_ptr<Window> w;
  xcb_atom_t clipboard = 0, utf8 = 0, targets = 0, paste = 0;
  xcb_window_t requestor = 0;
};

TEST_F(ClipboardTest, RefusesEveryRequestWhileNothingIsOffered) {
  const xcb_atom_t prop = Atom("ANSWER");
  for (xcb_atom_t target : {targets, utf8, xcb_atom_t(XCB_ATOM_STRING)}) {
    EXPECT_EQ(request(target, prop), uint32_t(XCB_NONE)) << target;
  }
  // A refusal must also leave the requestor's property unwritten.
  EXPECT_EQ(GetProperty(requestor, prop).type, uint32_t(XCB_NONE));
}

TEST_F(ClipboardTest, SuppliesTheOfferedTextInEachTarget) {
  const xcb_atom_t prop = Atom("ANSWER");
  // A selection of 0 makes request() use CLIPBOARD. In the Latin-1 cases U+00E9 becomes the single
  // byte E9, while U+20AC has no Latin-1 byte and becomes '?'; U+00FF is the last one that fits.
  struct Case {
    const char* name;
    std::string copied;
    xcb_atom_t selection, target, property;
    bool answered;
    xcb_atom_t type;
    uint8_t format;
    std::string value;
  } cases[] = {
      {"UTF-8", "\xC3\xA9", 0, utf8, prop, true, utf8, 8, "\xC3\xA9"},
      {"Latin-1", "\xC3\xA9", 0, XCB_ATOM_STRING, prop, true, XCB_ATOM_STRING, 8, "\xE9"},
      {"Latin-1 beyond U+00FF", "a\xE2\x82\xAC\xC3\xBF", 0, XCB_ATOM_STRING, prop, true,
       XCB_ATOM_STRING, 8, "a?\xFF"},
      {"no property: the target names it", "x", 0, utf8, XCB_NONE, true, utf8, 8, "x"},
      {"another target", "x", 0, Atom("TEXT"), prop, false, 0, 0, ""},
      {"another selection", "x", XCB_ATOM_PRIMARY, utf8, prop, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both properties that a case may read are removed, or a refused case would find the value of
    // an earlier one.
    xcb_delete_property(conn(), requestor, prop);
    xcb_delete_property(conn(), requestor, utf8);
    X(*w).copied = c.copied;
    const xcb_atom_t answered = request(c.target, c.property, c.selection);
    // A request without a property is answered in the property named by its target, here
    // UTF8_STRING.
    const xcb_atom_t where = c.property != XCB_NONE ? c.property : c.target;
    EXPECT_EQ(answered, c.answered ? where : xcb_atom_t(XCB_NONE));
    xvfbtest::Property p = GetProperty(requestor, where);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(std::string(p.value.begin(), p.value.end()), c.value);
  }

  // TARGETS answers with a list of 32-bit atoms instead of text; the comparison fixes its order as
  // well.
  X(*w).copied = "x";
  EXPECT_EQ(request(targets, prop), prop);
  xvfbtest::Property p = GetProperty(requestor, prop);
  EXPECT_EQ(p.type, uint32_t(XCB_ATOM_ATOM));
  EXPECT_EQ(p.format, 32);
  EXPECT_EQ(p.Words(), (std::vector<uint32_t>{targets, utf8, XCB_ATOM_STRING}));
}

TEST_F(ClipboardTest, SelectionClearForTheClipboardEndsTheOffer) {
  X(*w).copied = "x";
  xcb_selection_clear_event_t c{};
  c.response_type = XCB_SELECTION_CLEAR;
  c.owner = Child(*w);
  // Losing PRIMARY comes first and must leave the text in place; only the second event, for
  // CLIPBOARD, empties it.
  c.selection = XCB_ATOM_PRIMARY;
  Send(Child(*w), c);
  w->Pump(10);
  EXPECT_EQ(X(*w).copied, "x");
  c.selection = clipboard;
  Send(Child(*w), c);
  w->Pump(10);
  EXPECT_EQ(X(*w).copied, "");
}

class PasteTest : public ClipboardTest {
 protected:
  void SetUp() override {
    ClipboardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Each test starts with a paste already pending; calling begin() again puts a new requestor in
    // its place.
    begin();
  }
  // A paste waiting for UTF-8 text; its requestor belongs to the window's connection.
  void begin() {
    xcb_connection_t* c = X(*w).d.conn;
    pasteWindow = xcb_generate_id(c);
    xcb_create_window(c, 0, pasteWindow, screen().root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, 0, 0, nullptr);
    // The window must exist on the server before offer() changes its property through the other
    // connection.
    Sync(c);
    X(*w).pasteRequestor = pasteWindow;
    X(*w).pasteTarget = utf8;
  }
  void notify(xcb_atom_t target, xcb_atom_t property) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.requestor = pasteWindow;
    n.selection = clipboard;
    n.target = target;
    n.property = property;
    Send(pasteWindow, n);
    // Cleared just before Pump, so events holds only what this notification caused.
    events.clear();
    w->Pump(10);
  }
  void offer(xcb_atom_t type, uint8_t format, const std::string& value) {
    xcb_change_property(conn(), XCB_PROP_MODE_REPLACE, pasteWindow, paste, type, format,
                        uint32_t(value.size() * 8 / format), value.data());
    Sync();
  }
  // The one clipboard event of the finished paste.
  Event finished() {
    Sync(X(*w).d.conn);  // the requestor's destruction has reached the server
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(X(*w).pasteRequestor, 0u);
    EXPECT_EQ(X(*w).pasteTarget, 0u);
    EXPECT_FALSE(Attributes(pasteWindow)) << "the requestor window is destroyed";
    // A failed size check above does not stop the test, so an empty list must not be indexed.
    return events.empty() ? Event{} : events[0];
  }

  xcb_window_t pasteWindow = 0;
};

TEST_F(PasteTest, EndsWithTheTextOrARefusal) {
  // Empty text is a success with Ok set, unlike the refusals, which also carry no text. Each
  // refused case differs from a good paste in one respect: type, format, length or property.
  struct Case {
    const char* name;
    xcb_atom_t type;
    uint8_t format;
    std::string value;
    xcb_atom_t property;
    bool ok;
    std::string text;
  } cases[] = {
      {"UTF-8 text", utf8, 8, "h\xC3\xA9llo", paste, true, "h\xC3\xA9llo"},
      {"empty text", utf8, 8, "", paste, true, ""},
      {"of another type", XCB_ATOM_STRING, 8, "x", paste, false, ""},
      {"of format 16", utf8, 16, "xy", paste, false, ""},
      {"longer than 65536 bytes", utf8, 8, std::string(65537, 'a'), paste, false, ""},
      {"into another property", utf8, 8, "x", Atom("OTHER"), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin();
    offer(c.type, c.format, c.value);
    notify(utf8, c.property);
    Event e = finished();
    EXPECT_EQ(e.Kind, EventClipboard);
    EXPECT_EQ(e.Ok, c.ok);
    EXPECT_EQ(e.Text, c.text);
  }
  // The limit itself is accepted: 65536 bytes arrive whole, while 65537 were refused above.
  begin();
  offer(utf8, 8, std::string(65536, 'b'));
  notify(utf8, paste);
  EXPECT_EQ(finished().Text.size(), 65536u);
}

TEST_F(PasteTest, RefusedUtf8FallsBackToLatin1Once) {
  // The host owns CLIPBOARD, so it sees the second conversion request.
  const xcb_window_t owner = CreateWindow(screen().root, 1, 1, 0, 0, false);
  xcb_set_selection_owner(conn(), owner, clipboard, XCB_CURRENT_TIME);
  // Discards what has queued up so far, so the search below sees only later events.
  Events();
  // A property of None is the owner's refusal. The paste stays pending with STRING as its new
  // target, hence no clipboard event yet.
  notify(utf8, XCB_NONE);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(X(*w).pasteTarget, uint32_t(XCB_ATOM_STRING));
  Sync(X(*w).d.conn);
  bool asked = false;
  for (auto& e : Events()) {
    if ((e->response_type & 0x7F) != XCB_SELECTION_REQUEST) continue;
    const auto* r = reinterpret_cast<const xcb_selection_request_event_t*>(e.get());
    EXPECT_EQ(r->requestor, pasteWindow);
    EXPECT_EQ(r->selection, clipboard);
    EXPECT_EQ(r->target, uint32_t(XCB_ATOM_STRING));
    EXPECT_EQ(r->property, paste);
    asked = true;
  }
  EXPECT_TRUE(asked);

  notify(utf8, paste);  // not the pending target any more: ignored
  EXPECT_TRUE(events.empty());
  // The Latin-1 byte E9 has to come out as the UTF-8 bytes C3 A9.
  offer(XCB_ATOM_STRING, 8, "caf\xE9");
  notify(XCB_ATOM_STRING, paste);
  Event e = finished();
  EXPECT_TRUE(e.Ok);
  EXPECT_EQ(e.Text, "caf\xC3\xA9");

  // When STRING is refused too, there is no further target to try and the paste ends with Ok
  // false.
  begin();
  notify(utf8, XCB_NONE);
  notify(XCB_ATOM_STRING, XCB_NONE);
  e = finished();
  EXPECT_FALSE(e.Ok);
  EXPECT_EQ(e.Text, "");
}

}  // namespace
}  // namespace harmel::ui::native
