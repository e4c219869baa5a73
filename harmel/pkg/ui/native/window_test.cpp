/*
 * Tests the native window from opening to loss of its server. The argument test needs no server,
 * while the fixture tests open a child under a test parent and inspect it from outside. The window
 * talks on its own connection, so a test calls Sync on that connection before reading what its
 * unanswered requests changed. Tests that look at delivered events call Drain first, which leaves
 * only events caused by the step under test.
 */
#include "harmel/pkg/ui/native/window.hpp"

#include <gtest/gtest.h>

#include "harmel/pkg/ui/native/window_fixture.hpp"

namespace harmel::ui::native {
namespace {

using testing::WindowTest;

// Leaves the title, input mask and handler at their defaults, which is enough where opening is
// expected to fail.
Options sized(int32_t w, int32_t h, bool passive = false) {
  Options o;
  o.Size = {w, h};
  o.X11Passive = passive;
  return o;
}

TEST(OpenTest, RefusesBadArgumentsBeforeAnyXCall) {
  // An unparsable display proves no connection is tried for these.
  setenv("DISPLAY", "not a display", 1);
  // Each row but the last breaks one rule. The sizes sit just past the limits: 65536 against 65535
  // and 32768 against 32767. The last row is valid and reaches the connection, which proves that
  // the display name really fails and that the other rows stopped earlier.
  struct Case {
    const char* name;
    std::string_view platform;
    uintptr_t parent;
    Options o;
    const char* want;
  } cases[] = {
      {"parent 0", PlatformX11, 0, sized(10, 10), "native: invalid parent or size"},
      {"zero width", PlatformX11, 1, sized(0, 10), "native: invalid parent or size"},
      {"negative height", PlatformX11, 1, sized(10, -1), "native: invalid parent or size"},
      {"width above 16 bits", PlatformX11, 1, sized(65536, 10),
       "native: invalid parent or size"},
      {"height above 15 bits", PlatformX11, 1, sized(10, 32768),
       "native: invalid parent or size"},
      {"parent above 32 bits", PlatformX11, uintptr_t(1) << 32, sized(10, 10),
       "native: invalid parent or size"},
      {"other platform", "HWND", 1, sized(10, 10), "native: unsupported"},
      {"passive window", PlatformX11, 1, sized(10, 10, true),
       "native: unsupported"},
      {"no display", PlatformX11, 1, sized(10, 10),
       "native: X11 connection failed: cannot parse the display name"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = Open(c.platform, c.parent, c.o);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().Message(), c.want);
  }
  // Checks that callers can match the error with Is and need not compare its text.
  EXPECT_TRUE(support::Is(Open("HWND", 1, sized(1, 1)).error(), ErrUnsupported()));
}

TEST_F(WindowTest, ChildIsAnEmbeddedInputOutputWindowAtTheOrigin) {
  auto w = OpenWindow(0, "Tarvin");
  ASSERT_TRUE(w);
  Sync(X(*w).d.conn);
  const xcb_window_t child = Child(*w);
  EXPECT_EQ(Children(parent()), std::vector<xcb_window_t>{child});
  auto g = Geometry(child);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->x, 0);
  EXPECT_EQ(g->y, 0);
  EXPECT_EQ(g->width, 306);
  EXPECT_EQ(g->height, 89);
  EXPECT_EQ(g->border_width, 0);
  auto a = Attributes(child);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->_class, XCB_WINDOW_CLASS_INPUT_OUTPUT);
  // The child has to share the parent's visual, since frames are converted to that pixel format.
  EXPECT_EQ(a->visual, Attributes(parent())->visual);
  EXPECT_EQ(a->map_state, XCB_MAP_STATE_VIEWABLE);
  EXPECT_EQ(a->all_event_masks, 0x22A00Cu);

  xvfbtest::Property name = GetProperty(child, XCB_ATOM_WM_NAME);
  EXPECT_EQ(name.type, XCB_ATOM_STRING);
  EXPECT_EQ(name.format, 8);
  EXPECT_EQ(std::string(name.value.begin(), name.value.end()), "Tarvin");
  const xcb_atom_t info = Atom("_XEMBED_INFO");
  xvfbtest::Property embed = GetProperty(child, info);
  EXPECT_EQ(embed.type, info);
  EXPECT_EQ(embed.format, 32);
  EXPECT_EQ(embed.Words(), (std::vector<uint32_t>{0, 1}));

  // The display record: the seven atoms and the core request limit.
  const auto& atoms = X(*w).d.atoms;
  EXPECT_EQ(atoms.embed, Atom("_XEMBED"));
  EXPECT_EQ(atoms.embedInfo, info);
  EXPECT_EQ(atoms.clipboard, Atom("CLIPBOARD"));
  EXPECT_EQ(atoms.utf8, Atom("UTF8_STRING"));
  EXPECT_EQ(atoms.targets, Atom("TARGETS"));
  EXPECT_EQ(atoms.paste, Atom("HARMEL_NATIVE_PASTE"));
  // WM_NAME is a predefined atom with a fixed value, unlike the names above, whose atoms the
  // server assigns.
  EXPECT_EQ(atoms.wmName, 39u);
  // maximum_request_length counts 4-byte units, so a server limit of 65535 gives 65535 * 4 - 24 =
  // 262116 bytes.
  EXPECT_EQ(X(*w).d.maxRows, int64_t(xcb_get_setup(conn())->maximum_request_length) * 4 - 24);
}

TEST_F(WindowTest, EmptyTitleWritesNoName) {
  auto w = OpenWindow(0, "");
  ASSERT_TRUE(w);
  Sync(X(*w).d.conn);
  // The server reports a property that does not exist with type None.
  EXPECT_EQ(GetProperty(Child(*w), XCB_ATOM_WM_NAME).type, uint32_t(XCB_NONE));
  EXPECT_EQ(GetProperty(Child(*w), Atom("_XEMBED_INFO")).Words(), (std::vector<uint32_t>{0, 1}));
}

TEST_F(WindowTest, InputMaskSelectsTheInputEvents) {
  struct Step {
    InputMask mask;
    // The masks 1, 2 and 3 all lead to the same selection. The 0 in second place shows that the
    // input bits are also taken away again.
    uint32_t want;
  } steps[] = {{3, 0x22A07F}, {0, 0x22A00C}, {InputHover, 0x22A07F}, {InputKeyboard, 0x22A07F}};
  auto w = OpenWindow(0);
  ASSERT_TRUE(w);
  for (const Step& s : steps) {
    w->SetInput(s.mask);
    Sync(X(*w).d.conn);
    EXPECT_EQ(Attributes(Child(*w))->all_event_masks, s.want) << int(s.mask);
  }
  auto watching = OpenWindow(3);
  ASSERT_TRUE(watching);
  Sync(X(*watching).d.conn);
  EXPECT_EQ(Attributes(Child(*watching))->all_event_masks, 0x22A07Fu);
}

TEST_F(WindowTest, ResizeSendsOnlyChanges) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  // Set by hand so that the test can see whether Resize clears it. No frame has been presented, so
  // do not pump here: an Expose would upload from the empty frame.
  X(*w).frameOK = true;
  // The size equals the one the window was opened with, so nothing is sent and the kept frame
  // stays valid.
  EXPECT_EQ(RequestsSentBy(*w, [&] { EXPECT_TRUE(w->Resize({306, 89}).ok()); }), 0);
  EXPECT_TRUE(X(*w).frameOK);
  EXPECT_EQ(RequestsSentBy(*w, [&] { EXPECT_TRUE(w->Resize({612, 178}).ok()); }), 1);
  // The kept frame was made for 306 x 89 and must not be shown at the new size.
  EXPECT_FALSE(X(*w).frameOK);
  auto g = Geometry(Child(*w));
  EXPECT_EQ(g->width, 612);
  EXPECT_EQ(g->height, 178);

  // Checked before the backend is called, hence no request and an unchanged width afterwards.
  for (Size bad : {Size{0, 10}, Size{10, -3}, Size{65536, 10}, Size{10, 32768}, Size{10, 70000}}) {
    EXPECT_EQ(RequestsSentBy(*w, [&] {
                EXPECT_EQ(w->Resize(bad).Message(), "native: invalid size");
              }),
              0);
  }
  EXPECT_EQ(Geometry(Child(*w))->width, 612);
}

TEST_F(WindowTest, RefusesParentsThatCannotHoldTheChild) {
  // An id that once named a real window, in contrast to the made-up id in the table below.
  const xcb_window_t gone = CreateWindow(parent(), 10, 10);
  xcb_destroy_window(conn(), gone);
  // X requires depth 0 and border 0 for an InputOnly window, and such a window cannot have an
  // InputOutput child.
  const xcb_window_t inputOnly = xcb_generate_id(conn());
  xcb_create_window(conn(), 0, inputOnly, parent(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    0, 0, nullptr);
  // Open uses another connection, so the server must have handled these requests before it looks
  // at the parents.
  Sync();
  struct Case {
    const char* name;
    xcb_window_t parent;
    const char* want;
  } cases[] = {
      {"destroyed parent", gone, "native: parent window is gone"},
      {"never existed", 0x3FFFFFF, "native: parent window is gone"},
      {"InputOnly parent", inputOnly, "native: X11 parent is not an InputOutput window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = Open(PlatformX11, c.parent, sized(10, 10));
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().Message(), c.want);
  }
  EXPECT_TRUE(Children(inputOnly).empty());
  EXPECT_TRUE(support::Is(Open(PlatformX11, gone, sized(1, 1)).error(), ErrParentGone()));
}

TEST_F(WindowTest, DestroyedParentMakesTheWindowGone) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  // Removes the Expose of the first map, so that the events checked below come from the
  // destruction.
  Drain(*w);
  EXPECT_TRUE(w->Alive());
  // Destroying a window destroys its children too, and the child's own DestroyNotify is what the
  // pump then reads.
  xcb_destroy_window(conn(), parent());
  Sync();
  w->Pump(10);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().Kind, EventDestroyed);
  EXPECT_TRUE(X(*w).dead);
  EXPECT_FALSE(w->Alive());
  EXPECT_TRUE(support::Is(w->Resize({20, 20}), ErrParentGone()));
  EXPECT_EQ(w->Resize({20, 20}).Message(), "native: parent window is gone");
  // A buffer of the full window size (306 * 89 * 4 = 108936 bytes), so the error comes from the
  // lost window and not from a bad image.
  std::vector<uint8_t> px(306 * 89 * 4);
  EXPECT_TRUE(support::Is(w->Present({px, 306 * 4, {{0, 0}, {306, 89}}}), ErrParentGone()));
  // Sends nothing for a dead window.
  EXPECT_EQ(RequestsSentBy(*w, [&] { w->SetInput(3); }), 0);
}

TEST_F(WindowTest, CloseDestroysTheChildOnce) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  w->Close();
  EXPECT_TRUE(w->Closed());
  // Close keeps the backend object and only ends its connection, which is why X(*w) can still be
  // used here.
  EXPECT_EQ(X(*w).d.conn, nullptr);
  EXPECT_TRUE(Children(parent()).empty());  // destroyed before Close returned
  w->Close();
  EXPECT_EQ(w->Resize({10, 10}).Message(), "native: window closed");
  EXPECT_TRUE(support::Is(w->Resize({10, 10}), ErrClosed()));
  EXPECT_FALSE(w->Alive());
  EXPECT_FALSE(w->Capture());
  EXPECT_EQ(w->Pump(10), 0);
  EXPECT_EQ(w->RawModifiers(), 0u);
  w->Focus();
  w->SetInput(3);
  w->ReleaseCapture();
  // The closed check comes before the image is looked at, so even an empty image succeeds.
  EXPECT_TRUE(w->Present({}).ok());
}

TEST_F(WindowTest, DestroyingAnOpenWindowClosesIt) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  // The destructor calls Close.
  w.reset();
  EXPECT_TRUE(Children(parent()).empty());
}

// A host must survive its display going away: every operation answers, nothing ends the process.
TEST_F(WindowTest, KilledServerLeavesTheWindowAnsweringErrors) {
  auto w = OpenWindow(3);
  ASSERT_TRUE(w);
  Drain(*w);
  server().Kill();
  std::vector<uint8_t> px(306 * 89 * 4);
  const Image img{px, 306 * 4, {{0, 0}, {306, 89}}};
  // The first round meets the broken connection; the second shows that the answers stay the same
  // once the loss is known.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(w->Pump(10), 0);
    EXPECT_FALSE(w->Alive());
    EXPECT_FALSE(w->Capture());
    EXPECT_EQ(w->RawModifiers(), 0u);
    // These three return nothing, so the test only requires that they come back.
    w->Focus();
    w->SetInput(0);
    w->ReleaseCapture();
    // Close has not been called yet, so the answer is ErrParentGone and not ErrClosed.
    EXPECT_TRUE(support::Is(w->Resize({100, 100}), ErrParentGone()));
    EXPECT_TRUE(support::Is(w->Present(img), ErrParentGone()));
  }
  w->Close();
  EXPECT_TRUE(w->Closed());
  // A new window finds no server.
  auto again = Open(PlatformX11, handle(parent()), sized(10, 10));
  // DISPLAY still names the killed server, so the failure comes from connecting and not from the
  // arguments.
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().Message(), "native: X11 connection failed: socket, pipe or stream error");
}

class Depth8Test : public WindowTest {
 protected:
  // Runs the test server at depth 8, where the parent has no TrueColor visual.
  Depth8Test() : WindowTest(8) {}
};

TEST_F(Depth8Test, RefusesAParentWithoutTrueColor) {
  auto w = Open(PlatformX11, handle(parent()), sized(10, 10));
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(w.error().Message(), "native: X11 visual is not TrueColor");
  // The refusal must come without a child left behind in the parent.
  EXPECT_TRUE(Children(parent()).empty());
}

}  // namespace
}  // namespace harmel::ui::native
