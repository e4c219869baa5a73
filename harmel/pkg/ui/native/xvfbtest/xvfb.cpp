/*
 * Runs a private Xvfb process and plays the embedding host for tests of X11 code. SetUp starts the
 * server, exports its display name, connects and creates the parent window; TearDown disconnects
 * before it stops the server. Between them the helpers create windows, inject input and read state
 * back over the one host connection. Those that change something end in Sync, so a test can look
 * at the result at once, while the queries wait for their own reply and turn a missing one into an
 * empty or zero result.
 */
#include "harmel/pkg/ui/native/xvfbtest/xvfb.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <cerrno>
#include <cstring>

namespace harmel::ui::native::xvfbtest {

std::unique_ptr<Server> Server::Start(int depth, std::string& why) {
  // Xvfb writes the display number it took to this pipe once it accepts connections, so the
  // read below is the whole wait.
  int fds[2];
  if (pipe(fds) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  // Only the read end is closed on exec. The write end has to survive it, since Xvfb receives its
  // number as the -displayfd argument.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = "1024x768x" + std::to_string(depth);
  // argv points into fd and screen, so both must live until execvp. They are built before the
  // fork, which leaves the child little more than system calls to make.
  const char* argv[] = {"Xvfb",   "-displayfd", fd.c_str(), "-screen",  "0",
                        screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr};
  const pid_t pid = fork();
  if (pid < 0) {
    why = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    // Linux ties this signal to the thread that forked, so the thread calling Start must live as
    // long as the server is needed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process, and 127 is the status the parent looks for below.
    _exit(127);
  }
  // The parent must drop its own write end; otherwise the read below would never see end of file
  // if Xvfb died without writing.
  close(fds[1]);
  std::string number;
  char c;
  for (;;) {
    // Reads up to the newline: "99\n" yields "99" and later the display ":99". End of file before
    // any digit leaves number empty, which counts as a failed start.
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    // Ends a server that is still running but gave no number, so that waitpid cannot hang. A child
    // that has already exited keeps its status, and so 127 can still be told apart.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    why = WIFEXITED(status) && WEXITSTATUS(status) == 127
              ? "Xvfb is not installed (Debian package xvfb)"
              : "Xvfb did not start";
    return nullptr;
  }
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<Server>(new Server(pid, ":" + number));
}

// After Kill the pid is 0 and nothing may be sent: kill with pid 0 would signal the test's own
// process group. SIGTERM lets Xvfb shut down in order, and waitpid keeps it from staying a zombie.
Server::~Server() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

void Server::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // The process is reaped and its pid may be reused, so the destructor must not signal it again.
  pid_ = 0;
}

// x and y are not checked and must lie inside the image, and pixels must fill whole bytes. The
// bytes 33 22 11 00 (hex) give 0x00112233 with the least significant byte first and 0x33221100
// with the most significant first.
uint32_t Pixels::At(int x, int y) const {
  const int bytes = bitsPerPixel / 8;
  const uint8_t* p = data.data() + size_t(y) * size_t(stride) + size_t(x) * size_t(bytes);
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    v |= uint32_t(p[i]) << (msbFirst ? 8 * (bytes - 1 - i) : 8 * i);
  }
  return v;
}

// Meant for format 32 values, which xcb delivers in the host's byte order. Bytes beyond a multiple
// of four are dropped: 10 bytes give 2 words.
std::vector<uint32_t> Property::Words() const {
  std::vector<uint32_t> out(value.size() / 4);
  std::memcpy(out.data(), value.data(), out.size() * 4);
  return out;
}

void XvfbTest::SetUp() {
  std::string why;
  server_ = Server::Start(depth_, why);
  if (!server_) {
    const char* ci = std::getenv("CI");
    // FAIL and GTEST_SKIP both return from SetUp, so the code below can rely on server_.
    if (ci != nullptr && std::string_view(ci) == "true") FAIL() << why;
    GTEST_SKIP() << why;
  }
  setenv("DISPLAY", server_->Display().c_str(), 1);
  conn_ = xcb_connect(server_->Display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(conn_), 0) << "cannot connect to " << server_->Display();
  // Points into the connection's setup data and is valid only until TearDown disconnects.
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
  parent_ = CreateWindow(screen_->root, kParentSize, kParentSize);
  Sync();
}

// Also runs after a SetUp that skipped or failed, when conn_ may still be null. A connection that
// failed to open is not null and has to be released as well.
void XvfbTest::TearDown() {
  if (conn_ != nullptr) xcb_disconnect(conn_);
  conn_ = nullptr;
  server_.reset();
}

void XvfbTest::Sync(xcb_connection_t* c) const {
  if (c == nullptr) c = conn_;
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The requests are unchecked: the id comes back even if the server refused the window, and the X
// error then waits in the event queue.
xcb_window_t XvfbTest::CreateWindow(xcb_window_t parent, int width, int height, uint8_t depth,
                                    xcb_visualid_t visual, bool map) {
  const xcb_window_t w = xcb_generate_id(conn_);
  // The border pixel is set explicitly because the default copies the parent's border, which the
  // server refuses for a window of another depth.
  uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL;
  std::vector<uint32_t> values = {0, 0};
  if (visual != 0) {
    // Another visual than the parent's needs its own colormap.
    const xcb_colormap_t cmap = xcb_generate_id(conn_);
    xcb_create_colormap(conn_, XCB_COLORMAP_ALLOC_NONE, cmap, screen_->root, visual);
    mask |= XCB_CW_COLORMAP;
    // The colormap bit is higher than the two pixel bits, so its value belongs at the end of the
    // list.
    values.push_back(cmap);
  }
  xcb_create_window(conn_, depth, w, parent, 0, 0, uint16_t(width), uint16_t(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, mask, values.data());
  if (map) xcb_map_window(conn_, w);
  Sync();
  return w;
}

xcb_visualid_t XvfbTest::FindVisual(uint8_t depth, uint8_t visualClass) const {
  for (auto di = xcb_screen_allowed_depths_iterator(screen_); di.rem; xcb_depth_next(&di)) {
    if (di.data->depth != depth) continue;
    for (auto vi = xcb_depth_visuals_iterator(di.data); vi.rem; xcb_visualtype_next(&vi)) {
      if (vi.data->_class == visualClass) return vi.data->visual_id;
    }
  }
  return 0;
}

// Creates the atom if the name is new to the server; 0 means that no reply came.
xcb_atom_t XvfbTest::Atom(std::string_view name) const {
  Ptr<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      conn_, xcb_intern_atom(conn_, 0, uint16_t(name.size()), name.data()), nullptr));
  return r ? r->atom : 0;
}

// The server lists children from the bottom of the stacking order to the top.
std::vector<xcb_window_t> XvfbTest::Children(xcb_window_t w) const {
  Ptr<xcb_query_tree_reply_t> r(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr));
  if (!r) return {};
  const xcb_window_t* c = xcb_query_tree_children(r.get());
  return std::vector<xcb_window_t>(c, c + xcb_query_tree_children_length(r.get()));
}

Ptr<xcb_get_geometry_reply_t> XvfbTest::Geometry(xcb_window_t w) const {
  return Ptr<xcb_get_geometry_reply_t>(
      xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr));
}

Ptr<xcb_get_window_attributes_reply_t> XvfbTest::Attributes(xcb_window_t w) const {
  return Ptr<xcb_get_window_attributes_reply_t>(
      xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr));
}

Property XvfbTest::GetProperty(xcb_window_t w, xcb_atom_t property) const {
  Ptr<xcb_get_property_reply_t> r(xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
      nullptr));
  Property p;
  if (!r) return p;
  p.type = r->type;
  p.format = r->format;
  const auto* v = static_cast<const uint8_t*>(xcb_get_property_value(r.get()));
  p.value.assign(v, v + xcb_get_property_value_length(r.get()));
  return p;
}

// The server refuses a window that is not viewable or a rectangle that reaches outside it; the
// result is then an empty Pixels, with no data for At to read.
Pixels XvfbTest::GetImage(xcb_window_t w, int x, int y, int width, int height) const {
  Ptr<xcb_get_image_reply_t> r(xcb_get_image_reply(
      conn_,
      xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x), int16_t(y), uint16_t(width),
                    uint16_t(height), ~0u),
      nullptr));
  Pixels p;
  if (!r) return p;
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  for (auto fi = xcb_setup_pixmap_formats_iterator(setup); fi.rem; xcb_format_next(&fi)) {
    if (fi.data->depth != r->depth) continue;
    p.bitsPerPixel = fi.data->bits_per_pixel;
    const int pad = fi.data->scanline_pad;
    // Rounds the row up to the scanline pad, then converts bits to bytes: 3 pixels of 8 bits with
    // pad 32 give (24 + 31) / 32 * 32 / 8 = 4.
    p.stride = (width * p.bitsPerPixel + pad - 1) / pad * pad / 8;
  }
  p.width = width;
  p.height = height;
  p.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  const uint8_t* d = xcb_get_image_data(r.get());
  p.data.assign(d, d + xcb_get_image_data_length(r.get()));
  return p;
}

uint8_t XvfbTest::Keycode(uint32_t sym) const {
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
  Ptr<xcb_get_keyboard_mapping_reply_t> r(xcb_get_keyboard_mapping_reply(
      conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, count), nullptr));
  // Zero keysyms per keycode would give the loop no step and the division no divisor.
  if (!r || r->keysyms_per_keycode == 0) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
  const int n = xcb_get_keyboard_mapping_keysyms_length(r.get());
  // Each step lands on the first keysym of the next keycode, so a symbol that needs Shift is not
  // found through its shifted column. With 7 per keycode and a lowest keycode of 8, index 210 is
  // keycode 8 + 30 = 38.
  for (int i = 0; i < n; i += r->keysyms_per_keycode) {
    if (syms[i] == sym) return uint8_t(setup->min_keycode + i / r->keysyms_per_keycode);
  }
  return 0;
}

void XvfbTest::FakeMotion(int x, int y) const {
  // The detail 0 asks for an absolute position, not a relative move.
  xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, int16_t(x),
                      int16_t(y), 0);
  Sync();
}

// The press happens wherever the pointer is, so a FakeMotion has to place it first.
void XvfbTest::FakeButton(uint8_t button, bool press) const {
  xcb_test_fake_input(conn_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button,
                      XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  Sync();
}

void XvfbTest::FakeKey(uint8_t keycode, bool press) const {
  xcb_test_fake_input(conn_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                      XCB_NONE, 0, 0, 0);
  Sync();
}

// The server sets the top bit of the event code on delivery, so a receiver that compares codes has
// to mask it off.
void XvfbTest::Send(xcb_window_t dest, const Event32& event) const {
  xcb_send_event(conn_, 0, dest, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(event.data()));
  Sync();
}

// Empties the queue, so a second call returns only what arrived since. Errors of unchecked
// requests come along as entries with response type 0.
std::vector<Ptr<xcb_generic_event_t>> XvfbTest::Events() const {
  Sync();
  std::vector<Ptr<xcb_generic_event_t>> out;
  while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) out.emplace_back(e);
  return out;
}

}  // namespace harmel::ui::native::xvfbtest
