/*
 * Opens a child window inside a host's X11 parent over its own xcb connection, then resizes,
 * probes and closes it. openChild learns the parent's screen, visual and colormap, loads the
 * keymap and atoms, and then creates, describes and maps the child; where it gives up, it closes
 * the connection before returning the error. The dead flag and d.window are shared state: a broken
 * connection or close() sets the one and clears the other, and later operations consult them
 * before sending. resize, setInput, alive and close hold a pipeGuard while they talk to the
 * server.
 */
#include "harmel/pkg/ui/native/x11_window.hpp"

#include <pthread.h>

#include <span>
#include <string_view>

#include "support/format.hpp"

namespace harmel::ui::native::detail {

namespace {

// Code 0 has no case of its own: await can pass it on when a reply is missing although the
// connection reports no error, and it then reads "unknown error".
std::string_view connectionReason(int code) {
  switch (code) {
    case XCB_CONN_ERROR: return "socket, pipe or stream error";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "extension not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "request length exceeded";
    case XCB_CONN_CLOSED_PARSE_ERR: return "cannot parse the display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "no such screen on the display";
    case XCB_CONN_CLOSED_FDPASSING_FAILED: return "file descriptor passing failed";
    default: return "unknown error";
  }
}

// Finds the parent's visual at its depth and the pixmap format of that depth.
support::Error findVisual(x11Display& d, const xcb_setup_t* setup, xcb_visualid_t id,
                          uint8_t depth) {
  for (auto di = xcb_screen_allowed_depths_iterator(d.screen); di.rem; xcb_depth_next(&di)) {
    if (di.data->depth != depth) continue;
    for (auto vi = xcb_depth_visuals_iterator(di.data); vi.rem; xcb_visualtype_next(&vi)) {
      const xcb_visualtype_t& v = *vi.data;
      if (v.visual_id != id) continue;
      // The caller takes one visual, the parent's, so a wrong class ends the search with an error
      // instead of trying another visual.
      if (v._class != XCB_VISUAL_CLASS_TRUE_COLOR) {
        return support::New("native: X11 visual is not TrueColor");
      }
      // Bits per pixel and scanline pad start at 0 because a visual does not carry them; the loop
      // below takes them from the setup's format list. Depth and bits per pixel are different
      // numbers: depth 24 is commonly stored in 32 bits.
      d.visual = pixfmt::Visual{depth,      0,           0,         setup->image_byte_order ==
                                                                        XCB_IMAGE_ORDER_MSB_FIRST,
                                v.red_mask, v.green_mask, v.blue_mask};
      d.visualID = id;
      d.depth = depth;
      for (auto fi = xcb_setup_pixmap_formats_iterator(setup); fi.rem; xcb_format_next(&fi)) {
        if (fi.data->depth != depth) continue;
        d.visual.BitsPerPixel = fi.data->bits_per_pixel;
        d.visual.ScanlinePad = fi.data->scanline_pad;
      }
      // Still 0 means that no format matched the depth. d is partly filled by then, so the caller
      // must give it up on an error.
      if (d.visual.BitsPerPixel == 0) return support::New("native: X11 depth has no pixmap format");
      return {};
    }
  }
  return support::New("native: X11 parent visual not found");
}

// All six requests go out before the first reply is read; a failed one keeps its atom 0.
void internAtoms(x11Display& d) {
  static constexpr std::string_view names[] = {"_XEMBED",     "_XEMBED_INFO", "CLIPBOARD",
                                               "UTF8_STRING", "TARGETS",      "HARMEL_NATIVE_PASTE"};
  // slots runs parallel to names: entry i receives the atom of name i, so an addition or a
  // reordering has to be made in both arrays.
  xcb_atom_t* slots[] = {&d.atoms.embed, &d.atoms.embedInfo, &d.atoms.clipboard,
                         &d.atoms.utf8,  &d.atoms.targets,   &d.atoms.paste};
  xcb_intern_atom_cookie_t cookies[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) {
    // The 0 is only_if_exists: a name the server does not know yet is created, not answered with
    // atom 0.
    cookies[i] = xcb_intern_atom(d.conn, 0, uint16_t(names[i].size()), names[i].data());
  }
  for (size_t i = 0; i < std::size(names); ++i) {
    support::Error err;
    auto r = d.await<xcb_intern_atom_reply_t>(cookies[i], xcb_intern_atom_reply, err);
    if (r) *slots[i] = r->atom;
  }
  d.atoms.wmName = XCB_ATOM_WM_NAME;
}

}  // namespace

// The value is the resource_id field of the X error. A BadWindow (3) from CreateWindow (1) on
// parent 0x400001 gives "native: X11 error 3 (request 1.0, value 0x400001)".
std::string XError::Message() const {
  return support::Sprintf("native: X11 error %d (request %d.%d, value 0x%x)", int(code),
                          int(major), int(minor), value);
}

support::Error connectionError(int code) {
  return support::New(support::Sprintf("native: X11 connection failed: %s", connectionReason(code)));
}

// Notes whether a SIGPIPE was already pending before it blocks the signal, so that the destructor
// can tell the host's own signal from one raised under the guard.
pipeGuard::pipeGuard() noexcept {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe, &old_);
}

pipeGuard::~pipeGuard() {
  sigset_t pending;
  sigpending(&pending);
  // A signal that was pending beforehand belongs to the host and stays pending. One that is new is
  // taken here, and this must come before the mask is restored, since unblocking would deliver it.
  if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec now{};
    // The zero timeout makes this a poll: it removes the pending signal and does not wait.
    sigtimedwait(&pipe, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

// Any nonzero input mask selects the whole input group; its single bits are not looked at here.
// With input the result is 0x22A00C | 0x73 = 0x22A07F, without it 0x22A00C.
uint32_t eventMaskFor(InputMask input) noexcept {
  return input != 0 ? x11BaseEvents | x11InputEvents : x11BaseEvents;
}

x11Window* x11Display::find(xcb_window_t id) const noexcept {
  return window != nullptr && window->id == id ? window : nullptr;
}

// Waits until the server has dealt with the request. A null error alone does not prove success,
// because a connection that broke while waiting gives null too; hence the second test.
support::Error x11Display::check(xcb_void_cookie_t cookie) const {
  xcbPtr<xcb_generic_error_t> e(xcb_request_check(conn, cookie));
  if (e) return support::Error(std::make_shared<XError>(*e));
  if (int code = xcb_connection_has_error(conn); code != 0) return connectionError(code);
  return {};
}

// The server handles one connection's requests in order, so this reply shows that the earlier ones
// were processed. A failure is dropped here; callers learn of a broken connection through
// broken().
void x11Display::roundTrip() const {
  support::Error ignored;
  (void)await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(conn), xcb_get_input_focus_reply,
                                           ignored);
}

support::Error x11Display::loadKeymap() {
  const xcb_setup_t* setup = xcb_get_setup(conn);
  // Both ends of the range count: keycodes 8 to 255 make 248.
  const int count = int(setup->max_keycode) - int(setup->min_keycode) + 1;
  support::Error err;
  auto km = await<xcb_get_keyboard_mapping_reply_t>(
      xcb_get_keyboard_mapping(conn, setup->min_keycode, uint8_t(count < 0 ? 0 : count)),
      xcb_get_keyboard_mapping_reply, err);
  if (!km) return err;
  // Starts from an empty keymap so that nothing of an earlier load remains. It is replaced only
  // once the keyboard reply is there; a failure before that leaves the old one in place.
  keymap = x11Keymap{};
  keymap.minKeycode = setup->min_keycode;
  keymap.perCode = km->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(km.get());
  keymap.syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(km.get()));

  auto mm = await<xcb_get_modifier_mapping_reply_t>(xcb_get_modifier_mapping(conn),
                                                    xcb_get_modifier_mapping_reply, err);
  if (!mm) return err;
  // The rows point into mm's buffer, so they are valid only while mm lives, which is until this
  // function returns.
  auto rows = modifierRows(*mm);
  if (!rows) return support::New("native: X11 modifier map is short");
  keymap.setModifiers(*rows);
  return {};
}

std::optional<std::array<std::span<const uint8_t>, 8>> modifierRows(
    const xcb_get_modifier_mapping_reply_t& r) noexcept {
  // xcb sizes the keycodes by keycodes_per_modifier alone; the reply must really hold them.
  const size_t per = r.keycodes_per_modifier;
  // The length field counts 4-byte units. With 4 keycodes per modifier 32 bytes are needed, so a
  // length of 8 passes and 7 (28 bytes) is refused. With 0 per modifier all eight rows are empty.
  if (8 * per > size_t(r.length) * 4) return std::nullopt;
  const uint8_t* codes = xcb_get_modifier_mapping_keycodes(&r);
  std::array<std::span<const uint8_t>, 8> rows;
  for (size_t m = 0; m < 8; ++m) rows[m] = std::span<const uint8_t>(codes + m * per, per);
  return rows;
}

std::optional<std::string_view> propertyValue(const xcb_get_property_reply_t& r) noexcept {
  // xcb sizes the value by value_len and format alone; the reply must really hold it.
  const int len = xcb_get_property_value_length(&r);
  // A 5-byte value needs a length of at least 2 units (8 bytes); with 1 unit it is refused. The
  // returned view points into r and must not outlive it.
  if (len < 0 || size_t(len) > size_t(r.length) * 4) return std::nullopt;
  return std::string_view(static_cast<const char*>(xcb_get_property_value(&r)), size_t(len));
}

support::Result<std::unique_ptr<x11Window>> x11Window::openChild(x11Display d, Window* w,
                                                                 xcb_window_t parent,
                                                                 const Options& o) {
  auto win = std::make_unique<x11Window>(std::move(d), w, o.Input);
  win->dead = true;  // no X window yet: closing only ends the connection
  // Failing exits go through here so that the connection is closed. Once dead is false further
  // down, the same call also destroys the child.
  auto fail = [&win](support::Error err) -> support::Result<std::unique_ptr<x11Window>> {
    win->close();
    return err;
  };
  x11Display& dd = win->d;
  xcb_connection_t* c = dd.conn;
  const xcb_setup_t* setup = xcb_get_setup(c);

  support::Error err;
  auto attrs = dd.await<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes(c, parent),
                                                           xcb_get_window_attributes_reply, err);
  // The X error in err is dropped: a parent that cannot be queried is reported as gone, whatever
  // the cause.
  if (!attrs) return fail(ErrParentGone());
  auto geom = dd.await<xcb_get_geometry_reply_t>(xcb_get_geometry(c, parent),
                                                 xcb_get_geometry_reply, err);
  if (!geom) return fail(ErrParentGone());
  if (attrs->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
    return fail(support::New("native: X11 parent is not an InputOutput window"));
  }
  // The parent need not be on the default screen, so its screen is the one whose root matches the
  // root that GetGeometry reported.
  for (auto si = xcb_setup_roots_iterator(setup); si.rem; xcb_screen_next(&si)) {
    if (si.data->root == geom->root) dd.screen = si.data;
  }
  if (dd.screen == nullptr) return fail(support::New("native: X11 parent's screen not found"));
  if (auto e = findVisual(dd, setup, attrs->visual, geom->depth)) return fail(e);
  dd.colormap = attrs->colormap;
  // The core limit, not BIG-REQUESTS: xcb would otherwise have to enable the extension.
  dd.maxRows = int64_t(setup->maximum_request_length) * 4 - 24;
  if (auto e = dd.loadKeymap()) return fail(e);
  internAtoms(dd);

  const uint32_t id = xcb_generate_id(c);
  // UINT32_MAX is how xcb_generate_id reports failure. The error is built before fail runs, so c
  // is still open when its code is read.
  if (id == UINT32_MAX) return fail(connectionError(xcb_connection_has_error(c)));
  win->id = id;
  // The values must stand in the order of the mask bits: back pixel, border pixel, event mask.
  const uint32_t values[] = {0, 0, eventMaskFor(o.Input)};
  // Depth and visual are copied from the parent, which is why the visual looked up for the parent
  // also describes the child. The request is checked because the parent may have vanished since
  // the queries; dead is still true, so a refusal leads to no destroy request.
  if (dd.check(xcb_create_window_checked(
          c, XCB_COPY_FROM_PARENT, id, parent, 0, 0, uint16_t(o.Size.Width),
          uint16_t(o.Size.Height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK, values))) {
    return fail(ErrParentGone());
  }
  win->dead = false;
  dd.window = win.get();

  if (!o.Title.empty()) {
    win->setProperty(dd.atoms.wmName, XCB_ATOM_STRING, 8, uint32_t(o.Title.size()),
                     o.Title.data());
  }
  const uint32_t info[] = {0, 1};  // version 0, XEMBED_MAPPED
  // Format 32 and count 2 describe two 32-bit items, 8 bytes. The property is set before the map
  // request, so an embedder finds it when the window gets mapped.
  win->setProperty(dd.atoms.embedInfo, dd.atoms.embedInfo, 32, 2, info);

  const uint32_t gc = xcb_generate_id(c);
  if (gc == UINT32_MAX) return fail(connectionError(xcb_connection_has_error(c)));
  // Otherwise copies drawn with this context could add GraphicsExpose or NoExpose events to the
  // queue.
  const uint32_t exposuresOff = 0;
  if (auto e = dd.check(xcb_create_gc_checked(c, gc, id, XCB_GC_GRAPHICS_EXPOSURES, &exposuresOff))) {
    return fail(e);
  }
  win->gc = gc;
  win->width = o.Size.Width;
  win->height = o.Size.Height;
  xcb_map_window(c, id);
  win->flush();
  return win;
}

// Death is final: nothing here sets dead back to false. The broken connection itself is kept until
// close(), which frees it. A conn that close() has nulled counts as broken too.
bool x11Window::connected() {
  if (!d.broken()) return true;
  dead = true;
  d.window = nullptr;
  return false;
}

void x11Window::flush() {
  if (d.conn != nullptr && xcb_flush(d.conn) <= 0) (void)connected();
}

void x11Window::setProperty(xcb_atom_t property, xcb_atom_t type, uint8_t format, uint32_t count,
                            const void* data) {
  xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, id, property, type, format, count, data);
}

// Records the new size at once, without waiting for the server, and marks the frame as no longer
// valid. An unchanged size returns early and keeps the frame. connected() is asked first because
// it may set dead.
support::Error x11Window::resize(Size size) {
  pipeGuard guard;
  if (!connected() || dead) return ErrParentGone();
  if (size.Width == width && size.Height == height) return {};
  width = size.Width;
  height = size.Height;
  frameOK = false;
  // Width comes before height, as in the size mask: 12 is 4 (width) plus 8 (height).
  const uint32_t values[] = {uint32_t(width), uint32_t(height)};
  xcb_configure_window(d.conn, id, x11SizeMask, values);
  flush();
  return {};
}

// The mask is stored even for a dead window; only the request is left out.
void x11Window::setInput(InputMask mask) {
  pipeGuard guard;
  input = mask;
  if (!connected() || dead) return;
  const uint32_t events = eventMaskFor(mask);
  xcb_change_window_attributes(d.conn, id, XCB_CW_EVENT_MASK, &events);
  flush();
}

// Costs one round trip. A window already destroyed on the server gives an X error, hence no reply
// and false, but that alone does not set dead; only a broken connection does.
bool x11Window::alive() {
  pipeGuard guard;
  if (!connected() || dead) return false;
  support::Error err;
  auto r = d.await<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes(d.conn, id),
                                                      xcb_get_window_attributes_reply, err);
  (void)connected();
  return r != nullptr;
}

// Can be called again: the second time conn is null, so nothing is sent or freed. The guard is
// declared first so that it covers the destroy request, the round trip and the disconnect.
void x11Window::close() {
  pipeGuard guard;
  if (!dead && !d.broken()) {
    xcb_destroy_window(d.conn, id);
    d.roundTrip();  // the destruction has reached the server
  }
  dead = true;
  d.window = nullptr;
  d.screen = nullptr;  // lives in the connection's setup
  if (d.conn != nullptr) {
    xcb_disconnect(d.conn);
    d.conn = nullptr;
  }
}

}  // namespace harmel::ui::native::detail
