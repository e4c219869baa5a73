// Input: the pump, event translation, XEmbed and focus, pointer grab and modifier query.

#include "harmel/pkg/ui/native/x11_window.hpp"

namespace harmel::ui::native::detail {

namespace {

// XEmbed messages.
constexpr uint32_t xembedEmbeddedNotify = 0;
constexpr uint32_t xembedWindowDeactivate = 2;
constexpr uint32_t xembedRequestFocus = 3;
constexpr uint32_t xembedFocusIn = 4;
constexpr uint32_t xembedFocusOut = 5;

// Focus event details and modes.
constexpr uint8_t notifyInferior = 2;
constexpr uint8_t notifyPointer = 5;
constexpr uint8_t notifyNormal = 0;

// Pointer fields shared by motion, crossing and button events.
template <class E>
Event pointerEvent(EventKind kind, const E& e) {
  Event out;
  out.Kind = kind;
  out.X = e.event_x;
  out.Y = e.event_y;
  out.Buttons = buttonsOf(e.state);
  out.Mods = modifiersOf(e.state);
  out.RawState = e.state;
  return out;
}

// Buttons 4 to 7 do not get here, since the caller turns them into wheel events. Others, such as
// 10, give ButtonNone but keep their number in RawButton.
native::Button buttonOf(uint8_t x) {
  switch (x) {
    case 1: return ButtonLeft;
    case 2: return ButtonMiddle;
    case 3: return ButtonRight;
    case 8: return ButtonX1;
    case 9: return ButtonX2;
    default: return ButtonNone;
  }
}

}  // namespace

// The handler may close the window during this call. Callers therefore return right after
// delivering, and pump checks closed_ before it takes the next event.
void x11Window::deliver(const Event& e) {
  if (!w->closed_ && w->handler_) (void)w->handler_(*w, e);
}

Event x11Window::keyEvent(EventKind kind, const xcb_key_press_event_t& k) const {
  const uint32_t sym = d.keymap.lookup(k.detail, k.state);
  Event e;
  e.Kind = kind;
  e.Key = keysymKey(sym);
  e.Mods = modifiersOf(k.state);
  e.RawKey = sym;
  e.RawState = k.state;
  e.x11Keycode = k.detail;
  // With Control held the key is a shortcut and not text, so Rune stays unset while Key and RawKey
  // are still filled.
  if ((k.state & stateControl) == 0) e.Rune = keysymRune(sym);
  return e;
}

// Dropped errors and ignored events count towards limit as well. With 12 events queued and a limit
// of 10, ten are taken and two wait for the next call.
int x11Window::pump(int limit) {
  pipeGuard guard;
  if (!connected()) return 0;
  // The server sends events and replies in order on one stream, so once the reply is here, the
  // events sent before it can be polled without blocking.
  d.roundTrip();
  int rounds = 0;
  while (rounds < limit && d.conn != nullptr) {
    xcbPtr<xcb_generic_event_t> ev(xcb_poll_for_event(d.conn));
    if (!ev) break;
    ++rounds;
    // Errors of requests sent without waiting arrive here; they are dropped.
    if (ev->response_type != 0) handle(*ev);
    if (w->closed_ || d.conn == nullptr) break;  // a handler closed the window
  }
  // Sends requests that the handlers left in the output buffer.
  flush();
  (void)connected();
  return rounds;
}

// Translates one X event and delivers at most one Event for it. The type in the low seven bits
// decides which struct the bytes are read as. Events for windows that d.find does not know are
// ignored.
void x11Window::handle(const xcb_generic_event_t& ev) {
  // Bit 7 marks events sent with SendEvent; they are handled like the server's own.
  switch (ev.response_type & 0x7F) {
    case XCB_MOTION_NOTIFY: {
      const auto& m = reinterpret_cast<const xcb_motion_notify_event_t&>(ev);
      if (d.find(m.event) == nullptr) return;
      deliver(pointerEvent(EventPointerMove, m));
      return;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      const auto& b = reinterpret_cast<const xcb_button_press_event_t&>(ev);
      if (d.find(b.event) == nullptr) return;
      const bool press = (ev.response_type & 0x7F) == XCB_BUTTON_PRESS;
      Event e = pointerEvent(press ? EventPointerDown : EventPointerUp, b);
      e.Clicks = 1;
      e.RawButton = b.detail;
      // X reports a wheel step as a press and a release of buttons 4 to 7. One step up is a press
      // and release of button 4 and gives a single event with WheelY 1.
      if (b.detail >= 4 && b.detail <= 7) {
        if (!press) return;  // a wheel click is one step
        e.Kind = EventWheel;
        if (b.detail == 4) e.WheelY = 1;
        if (b.detail == 5) e.WheelY = -1;
        if (b.detail == 6) e.WheelX = -1;
        if (b.detail == 7) e.WheelX = 1;
      } else {
        e.Button = buttonOf(b.detail);
      }
      deliver(e);
      return;
    }
    case XCB_EXPOSE: {
      const auto& x = reinterpret_cast<const xcb_expose_event_t&>(ev);
      // count tells how many Expose events still follow. For three exposed areas it runs 2, 1, 0,
      // and only the last causes a repaint, which covers the whole window.
      if (d.find(x.window) == nullptr || x.count != 0) return;
      // Without a valid frame nothing is uploaded, and the handler has to present again on
      // EventExpose.
      if (frameOK) put(id, 0, height);  // repaint from the kept frame
      Event e;
      e.Kind = EventExpose;
      deliver(e);
      return;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
      const auto& c = reinterpret_cast<const xcb_enter_notify_event_t&>(ev);
      if (d.find(c.event) == nullptr) return;
      const bool enter = (ev.response_type & 0x7F) == XCB_ENTER_NOTIFY;
      deliver(pointerEvent(enter ? EventPointerEnter : EventPointerLeave, c));
      return;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      const auto& k = reinterpret_cast<const xcb_key_press_event_t&>(ev);
      if (d.find(k.event) == nullptr) return;
      const bool down = (ev.response_type & 0x7F) == XCB_KEY_PRESS;
      deliver(keyEvent(down ? EventKeyDown : EventKeyUp, k));
      return;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto& f = reinterpret_cast<const xcb_focus_in_event_t&>(ev);
      // Focus changes caused by a grab have another mode, and notifyInferior means the focus moved
      // between this window and one inside it. Neither changes who has the focus for the handler.
      if (d.find(f.event) == nullptr || f.mode != notifyNormal || f.detail == notifyInferior) {
        return;
      }
      Event e;
      if ((ev.response_type & 0x7F) == XCB_FOCUS_IN) {
        // A window that watches no input reports no focus gain. The pointer detail only says that
        // the pointer is inside while the focus is elsewhere.
        if (input == 0 || f.detail == notifyPointer) return;
        e.Kind = EventFocusIn;
      } else {
        // With input 0 a loss is still delivered, even with the pointer detail.
        if (f.detail == notifyPointer && input != 0) return;
        e.Kind = EventFocusOut;
      }
      deliver(e);
      return;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto& u = reinterpret_cast<const xcb_unmap_notify_event_t&>(ev);
      // event equals window only when the window reports its own change; a report about a child
      // names the parent as event. An unmapped window cannot keep the focus, so this counts as a
      // loss.
      if (d.find(u.event) == nullptr || u.event != u.window) return;
      Event e;
      e.Kind = EventFocusOut;
      deliver(e);
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& x = reinterpret_cast<const xcb_destroy_notify_event_t&>(ev);
      if (d.find(x.event) == nullptr || x.event != x.window) return;
      // Set before the handler is called, so that a Present from inside it already answers
      // ErrParentGone.
      dead = true;
      d.window = nullptr;
      Event e;
      e.Kind = EventDestroyed;
      deliver(e);
      return;
    }
    case XCB_MAPPING_NOTIFY: {
      const auto& m = reinterpret_cast<const xcb_mapping_notify_event_t&>(ev);
      // A change of the pointer button mapping does not affect keysyms and needs no reload.
      if (m.request == XCB_MAPPING_MODIFIER || m.request == XCB_MAPPING_KEYBOARD) {
        (void)d.loadKeymap();  // on failure the keysyms read so far stay
      }
      return;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& m = reinterpret_cast<const xcb_client_message_event_t&>(ev);
      // An embed atom of 0 means the name is not known, and it must not match a message whose type
      // is 0.
      if (d.find(m.window) == nullptr || m.type != d.atoms.embed || d.atoms.embed == 0 ||
          m.format != 32) {
        return;
      }
      Event e;
      switch (m.data.data32[1]) {
        case xembedEmbeddedNotify:
          // Remembered for focus(), which from then on asks this window for the focus.
          embedder = m.data.data32[3];
          return;
        case xembedFocusIn:
          if (input == 0) return;
          e.Kind = EventFocusIn;
          break;
        case xembedWindowDeactivate:
        case xembedFocusOut:
          e.Kind = EventFocusOut;
          break;
        default:
          return;
      }
      deliver(e);
      return;
    }
    case XCB_SELECTION_CLEAR: {
      const auto& s = reinterpret_cast<const xcb_selection_clear_event_t&>(ev);
      // Another client now owns the clipboard. With copied empty, supplyClipboard refuses any
      // request that still arrives.
      if (d.find(s.owner) != nullptr && s.selection == d.atoms.clipboard) copied.clear();
      return;
    }
    case XCB_SELECTION_REQUEST: {
      const auto& r = reinterpret_cast<const xcb_selection_request_event_t&>(ev);
      if (d.find(r.owner) != nullptr) supplyClipboard(r);
      return;
    }
    case XCB_SELECTION_NOTIFY: {
      const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(ev);
      // The answer is addressed to the window made for the paste and not to the child, so the id
      // is compared directly.
      if (d.window != nullptr && pasteRequestor != 0 && n.requestor == pasteRequestor) {
        receiveClipboard(n);
      }
      return;
    }
    default:
      return;
  }
}

bool x11Window::capture() {
  pipeGuard guard;
  if (!connected()) return false;
  support::Error err;
  // With owner_events 0, pointer events are reported relative to id even when the pointer is
  // elsewhere, so a drag can go on outside the window.
  auto r = d.await<xcb_grab_pointer_reply_t>(
      xcb_grab_pointer(d.conn, 0, id, XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION,
                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                       XCB_CURRENT_TIME),
      xcb_grab_pointer_reply, err);
  (void)connected();
  // A refused grab also gets a reply, for example when another client holds the pointer, so the
  // status has to be checked too.
  return r && r->status == XCB_GRAB_STATUS_SUCCESS;
}

void x11Window::releaseCapture() {
  pipeGuard guard;
  if (!connected()) return;
  xcb_ungrab_pointer(d.conn, XCB_CURRENT_TIME);
  // Ungrabbing has no reply to wait for; without the flush the request could stay in the buffer
  // and the pointer stay grabbed.
  flush();
}

void x11Window::focus() {
  pipeGuard guard;
  if (!connected()) return;
  // The embedder is known only after pump has handled its notify message. Until then the focus is
  // set directly, and it falls back to the parent if the child stops being viewable.
  if (embedder != 0) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = embedder;
    m.type = d.atoms.embed;
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = xembedRequestFocus;
    sendEvent(embedder, m);
  } else {
    xcb_set_input_focus(d.conn, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
  }
  flush();
}

// Asks the server instead of using the last event, so the state is current even if no event has
// reached this window.
x11Window::mods x11Window::modifiers() {
  pipeGuard guard;
  if (!connected()) return {0, 0};
  support::Error err;
  auto r = d.await<xcb_query_pointer_reply_t>(xcb_query_pointer(d.conn, id),
                                              xcb_query_pointer_reply, err);
  (void)connected();
  if (!r) return {0, 0};
  // Both values come from the same reply and so describe the same moment.
  return {modifiersOf(r->mask), r->mask};
}

}  // namespace harmel::ui::native::detail
