// The CLIPBOARD selection: answering requests for the text this window offers, and receiving
// the text of a paste it asked for.

#include "harmel/pkg/ui/native/x11_window.hpp"
#include "support/utf8.hpp"

namespace harmel::ui::native::detail {

namespace {

// The most text a paste reads, in 4-byte units (65536 bytes).
constexpr uint32_t maxClipboardUnits = 16384;

// Writes one byte per code point, and '?' for those Latin-1 lacks: U+00E9 becomes 0xE9, U+20AC
// becomes '?'. NextRune moves i forward.
std::string toLatin1(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t r = support::NextRune(utf8, i);
    out.push_back(r < 256 ? char(r) : '?');
  }
  return out;
}

// Latin-1 bytes equal their code points, so 0xE9 becomes the two UTF-8 bytes C3 A9.
std::string fromLatin1(std::string_view latin1) {
  std::string out;
  for (unsigned char c : latin1) support::AppendRune(out, c);
  return out;
}

}  // namespace

// The requestor waits for an answer, so one is sent in every case. Its property stays None, which
// means refused, unless write stores the data.
void x11Window::supplyClipboard(const xcb_selection_request_event_t& r) {
  xcb_selection_notify_event_t answer{};
  answer.response_type = XCB_SELECTION_NOTIFY;
  answer.time = r.time;
  answer.requestor = r.requestor;
  answer.selection = r.selection;
  answer.target = r.target;
  answer.property = XCB_NONE;
  // Older clients send no property; the convention is then to use the target's name.
  const xcb_atom_t property = r.property != XCB_NONE ? r.property : r.target;
  auto write = [&](xcb_atom_t type, uint8_t format, uint32_t count, const void* data) {
    // A value beyond one request would make xcb shut the connection down: refuse it.
    if (int64_t(count) * format / 8 > d.maxRows) return;
    xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, r.requestor, property, type, format, count,
                        data);
    answer.property = property;
  };
  if (!copied.empty() && d.atoms.clipboard != 0 && r.selection == d.atoms.clipboard) {
    if (d.atoms.targets != 0 && r.target == d.atoms.targets) {
      const uint32_t targets[] = {d.atoms.targets, d.atoms.utf8, XCB_ATOM_STRING};
      write(XCB_ATOM_ATOM, 32, 3, targets);
    } else if (d.atoms.utf8 != 0 && r.target == d.atoms.utf8) {
      write(d.atoms.utf8, 8, uint32_t(copied.size()), copied.data());
    } else if (r.target == XCB_ATOM_STRING) {
      const std::string latin1 = toLatin1(copied);
      write(XCB_ATOM_STRING, 8, uint32_t(latin1.size()), latin1.data());
    }
  }
  sendEvent(r.requestor, answer);
}

void x11Window::receiveClipboard(const xcb_selection_notify_event_t& e) {
  // Drops late answers, such as one for UTF-8 after the retry below has switched to Latin-1.
  if (pasteTarget == 0 || e.selection != d.atoms.clipboard || e.target != pasteTarget) return;
  if (e.property == XCB_NONE && pasteTarget == d.atoms.utf8) {
    // Refused as UTF-8: ask once more for Latin-1 text.
    pasteTarget = XCB_ATOM_STRING;
    xcb_convert_selection(d.conn, pasteRequestor, d.atoms.clipboard, XCB_ATOM_STRING,
                          d.atoms.paste, XCB_CURRENT_TIME);
    return;
  }
  // A failed paste is delivered too, without Ok, so the handler learns that it ended.
  Event ev;
  ev.Kind = EventClipboard;
  if (e.property != XCB_NONE && e.property == d.atoms.paste) {
    support::Error err;
    auto p = d.await<xcb_get_property_reply_t>(
        xcb_get_property(d.conn, 1, pasteRequestor, d.atoms.paste, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         maxClipboardUnits),
        xcb_get_property_reply, err);
    // Text over 65536 bytes leaves bytes_after above 0 and is refused, not cut short.
    if (p && p->type == pasteTarget && p->format == 8 && p->bytes_after == 0) {
      if (auto value = propertyValue(*p)) {
        ev.Ok = true;
        ev.Text = pasteTarget == XCB_ATOM_STRING ? fromLatin1(*value) : std::string(*value);
      }
    }
  }
  // The paste state is cleared before the handler runs, as the handler may close the window and
  // with it the connection.
  if (pasteRequestor != 0) xcb_destroy_window(d.conn, pasteRequestor);
  pasteRequestor = 0;
  pasteTarget = 0;
  deliver(ev);
}

}  // namespace harmel::ui::native::detail
