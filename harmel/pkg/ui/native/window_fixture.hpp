#pragma once
// For the package's tests: a native window opened under the Xvfb host's parent, recording what
// its handler receives.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "harmel/pkg/ui/native/window.hpp"
#include "harmel/pkg/ui/native/x11_window.hpp"
#include "harmel/pkg/ui/native/xvfbtest/xvfb.hpp"

namespace harmel::ui::native::testing {

class WindowTest : public xvfbtest::XvfbTest {
 protected:
  using XvfbTest::XvfbTest;

  // Opens a 306 x 89 child of the parent whose handler appends to events.
  std::unique_ptr<Window> OpenWindow(InputMask input = 0, std::string title = "Test") {
    Options o;
    o.Size = {306, 89};
    o.Title = std::move(title);
    o.Input = input;
    o.Handler = [this](Window&, const Event& e) {
      events.push_back(e);
      return true;
    };
    auto w = Open(PlatformX11, handle(parent()), std::move(o));
    EXPECT_TRUE(w.ok()) << w.error().Message();
    return w.ok() ? std::move(*w) : nullptr;
  }
  static detail::x11Window& X(Window& w) { return *detail::backendOf(w); }
  static xcb_window_t Child(Window& w) { return X(w).id; }
  // Pumps everything queued so far and forgets it (the Expose of the first map, for instance).
  void Drain(Window& w) {
    w.Pump(1000);
    events.clear();
  }
  // The number of requests f sends on w's connection.
  template <class F>
  int RequestsSentBy(Window& w, F f) {
    return XvfbTest::RequestsSentBy(X(w).d.conn, f);
  }

  std::vector<Event> events;
};

}  // namespace harmel::ui::native::testing
