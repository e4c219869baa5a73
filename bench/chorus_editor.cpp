// The chorus editor on its 32 ms timer: a tick with nothing changed (one round trip of the
// panel's empty-queue pump, no repaint), and a full repaint of the panel at 1x and 2x. Without
// a DISPLAY the program starts its own Xvfb.

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_x11.hpp"
#include "harmel/pkg/ui/native/xvfbtest/xvfb.hpp"

namespace {

using harmel::plugin::EditorContext;
using harmel::plugin::EditorSize;

void BM_IdleTick(benchmark::State& state) {
  // Started once: the library runs this function several times.
  static std::unique_ptr<harmel::ui::native::xvfbtest::Server> server;
  if (const char* d = std::getenv("DISPLAY"); server == nullptr && (d == nullptr || *d == 0)) {
    std::string why;
    server = harmel::ui::native::xvfbtest::Server::Start(24, why);
    if (server == nullptr) {
      state.SkipWithError(("no X server: " + why).c_str());
      return;
    }
    setenv("DISPLAY", server->Display().c_str(), 1);
  }
  xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
  const xcb_window_t parent = xcb_generate_id(conn);
  xcb_create_window(conn, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 400, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(conn, parent);
  free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));

  std::shared_ptr<tarvinchorus::processor> p = tarvinchorus::newProcessor(tarvinchorus::edition::modern);
  EditorContext::TickFunc tick;
  EditorContext ctx({}, nullptr,
                    [&tick](std::chrono::nanoseconds, EditorContext::TickFunc t)
                        -> support::Result<EditorContext::StopFunc> {
                      tick = std::move(t);
                      return EditorContext::StopFunc([] {});
                    },
                    nullptr);
  auto editor = tarvinchorus::newChorusEditor(*p, std::move(ctx), tarvinchorus::chorusDialStrip);
  if (const support::Error err = editor->Attach("X11EmbedWindowID", parent)) {
    state.SkipWithError(err.Message().c_str());
    return;
  }
  for (int i = 0; i < 4; ++i) tick();  // the map's events and the first paint
  for (auto _ : state) tick();
  editor->Remove();
  xcb_disconnect(conn);
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  std::shared_ptr<tarvinchorus::processor> p = tarvinchorus::newProcessor(tarvinchorus::edition::modern);
  tarvinchorus::chorusControls controls(*p, {});
  const tarvinchorus::chorusFrame frame = controls.frame();
  const tarvinchorus::DialStrip& strip = tarvinchorus::chorusDialStrip();
  const tarvinchorus::chorusFont& font = tarvinchorus::chorusFonts()[0];
  tarvinchorus::chorusPanelBitmap art;
  const EditorSize size{tarvinchorus::chorusWidth * k, tarvinchorus::chorusHeight * k};
  for (auto _ : state) {
    benchmark::DoNotOptimize(art.paint(strip, font, false, size, frame).data());
  }
}
BENCHMARK(BM_FullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
