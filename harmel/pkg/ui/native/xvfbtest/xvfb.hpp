#pragma once
// A real X server for tests of X11 code: Xvfb on a free display number, and the host's side of
// an embedding on its own connection (the parent window, input by XTEST, events by SendEvent,
// pixels read back by GetImage). Everything synchronises by round trips, never by sleeping.
//
// XvfbTest starts the server, points DISPLAY at it (so code under test connects there) and maps
// a parent window. Where Xvfb is missing the test is skipped with the reason, unless CI=true,
// where it fails.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace harmel::ui::native::xvfbtest {

struct Free {
  void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using Ptr = std::unique_ptr<T, Free>;

// An event as SendEvent carries it: always 32 bytes, though some event records are shorter.
using Event32 = std::array<uint8_t, 32>;
template <class E>
Event32 Pad(const E& e) {
  static_assert(sizeof(E) <= 32);
  Event32 r{};
  std::memcpy(r.data(), &e, sizeof(E));
  return r;
}

// One Xvfb process; stopped and reaped when destroyed.
class Server {
 public:
  // Starts `Xvfb -screen 0 1024x768x<depth> -nolisten tcp -noreset` on a display number the
  // server finds free. Null, with why set, when it cannot start.
  static std::unique_ptr<Server> Start(int depth, std::string& why);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // ":N"
  const std::string& Display() const { return display_; }
  // Kills the server at once (SIGKILL) and waits for it to end.
  void Kill();

 private:
  Server(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

// A pixel rectangle read with GetImage (ZPixmap).
struct Pixels {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int stride = 0;
  bool msbFirst = false;
  std::vector<uint8_t> data;
  // The pixel value at (x, y).
  uint32_t At(int x, int y) const;
};

// A property's value.
struct Property {
  xcb_atom_t type = 0;
  uint8_t format = 0;
  std::vector<uint8_t> value;
  std::vector<uint32_t> Words() const;
};

class XvfbTest : public ::testing::Test {
 protected:
  explicit XvfbTest(int depth = 24) : depth_(depth) {}
  void SetUp() override;
  void TearDown() override;

  // The host's connection, screen and parent window (mapped at (0, 0), kParentSize square).
  static constexpr int kParentSize = 700;
  xcb_connection_t* conn() const { return conn_; }
  const xcb_screen_t& screen() const { return *screen_; }
  xcb_window_t parent() const { return parent_; }
  Server& server() { return *server_; }
  // Uintptr form of a window, as hosts hand it over.
  static uintptr_t handle(xcb_window_t w) { return w; }

  // One round trip on c (default: the host's connection): everything sent before has been
  // handled by the server, and the events it caused for c are queued.
  void Sync(xcb_connection_t* c = nullptr) const;
  // A window of the host; visual 0 copies the parent's (then depth must be 0 too).
  xcb_window_t CreateWindow(xcb_window_t parent, int width, int height, uint8_t depth = 0,
                            xcb_visualid_t visual = 0, bool map = true);
  // The first visual of the screen with that depth and class, 0 for none.
  xcb_visualid_t FindVisual(uint8_t depth, uint8_t visualClass) const;
  xcb_atom_t Atom(std::string_view name) const;
  std::vector<xcb_window_t> Children(xcb_window_t w) const;
  Ptr<xcb_get_geometry_reply_t> Geometry(xcb_window_t w) const;
  Ptr<xcb_get_window_attributes_reply_t> Attributes(xcb_window_t w) const;
  Property GetProperty(xcb_window_t w, xcb_atom_t property) const;
  Pixels GetImage(xcb_window_t w, int x, int y, int width, int height) const;
  // The first keycode whose first keysym is sym, 0 for none.
  uint8_t Keycode(uint32_t sym) const;

  // Input through XTEST (root coordinates; the parent sits at (0, 0)).
  void FakeMotion(int x, int y) const;
  void FakeButton(uint8_t button, bool press) const;
  void FakeKey(uint8_t keycode, bool press) const;
  // Sends an event to dest with an empty event mask: it reaches dest's creator.
  void Send(xcb_window_t dest, const Event32& event) const;
  template <class E>
  void Send(xcb_window_t dest, const E& e) const {
    Send(dest, Pad(e));
  }
  // The host's queued events, after a round trip.
  std::vector<Ptr<xcb_generic_event_t>> Events() const;
  // The number of requests f sends on c, told by sequence numbers around it.
  template <class F>
  static int RequestsSentBy(xcb_connection_t* c, F f) {
    const unsigned before = probe(c);
    f();
    return int(probe(c) - before) - 1;
  }

 private:
  int depth_;
  std::unique_ptr<Server> server_;
  xcb_connection_t* conn_ = nullptr;
  const xcb_screen_t* screen_ = nullptr;
  xcb_window_t parent_ = 0;

  // A round trip; the sequence number it took.
  static unsigned probe(xcb_connection_t* c) {
    const xcb_get_input_focus_cookie_t k = xcb_get_input_focus(c);
    std::free(xcb_get_input_focus_reply(c, k, nullptr));
    return k.sequence;
  }
};

}  // namespace harmel::ui::native::xvfbtest
