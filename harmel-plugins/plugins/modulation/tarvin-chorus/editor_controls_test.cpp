#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_controls.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/error.hpp"

namespace tarvinchorus {
namespace {

using harmel::plugin::EditorContext;
using harmel::plugin::EditorParameters;

// One edit call as the host would see it.
struct call {
  char kind;  // 'b' begin, 'p' perform, 'e' end
  uint32_t id;
  double value;  // the normalized value of a perform, else 0

  bool operator==(const call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const call& c) {
  return os << c.kind << "(" << c.id << ", " << c.value << ")";
}

// Records every edit and applies performs to the processor's controls, as the binding does.
// during runs inside each call, before it returns (a host that re-enters the editor).
struct recorder : EditorParameters::Target {
  std::shared_ptr<processor> p;
  std::vector<call> calls;
  std::function<void(const call&)> during;
  bool refuseBegin = false;

  support::Error BeginEdit(uint32_t id) override {
    return record({'b', id, 0}, refuseBegin ? support::New("refused") : support::Error());
  }
  support::Error PerformEdit(uint32_t id, double normalized) override {
    p->Controls()[id]->SetNormalized(normalized);
    return record({'p', id, normalized}, {});
  }
  support::Error EndEdit(uint32_t id) override { return record({'e', id, 0}, {}); }

  support::Error record(call c, support::Error err) {
    calls.push_back(c);
    if (during) during(c);
    return err;
  }
};

// Controls of a real processor of edition e, attached, edits recorded.
struct dials {
  std::shared_ptr<processor> p;
  std::shared_ptr<recorder> host = std::make_shared<recorder>();
  chorusControls c;

  explicit dials(edition e)
      : p(newProcessor(e)),
        c(*p, EditorContext(EditorParameters(host), nullptr, nullptr, nullptr)) {
    host->p = p;
    c.attachControls();
  }

  double normalized(int id, double plain) const { return p->Controls()[id]->Normalize(plain); }
  void set(int id, double plain) { p->Controls()[id]->SetPlain(plain); }
  // The centre of dial id in window pixels at 1x.
  static int centreX(int id) { return dialLeft[id] + dialSize / 2; }
};

std::vector<std::string> readouts(const chorusFrame& f) {
  std::vector<std::string> out;
  for (const chorusReadout& r : f.readouts) out.emplace_back(r.view());
  return out;
}

TEST(ChorusDials, DefaultFramesAndReadouts) {
  const std::vector<std::string> texts = {"0.2 Hz", "4", "5 %", "50 %", "8 %"};
  dials modern(edition::modern);
  dials legacy(edition::legacyOrlen);
  EXPECT_EQ(modern.c.frame().glyphs, (std::array<int, 5>{21, 27, 3, 32, 18}));
  EXPECT_EQ(legacy.c.frame().glyphs, (std::array<int, 5>{20, 27, 3, 32, 18}));
  EXPECT_EQ(readouts(modern.c.frame()), texts);
  EXPECT_EQ(readouts(legacy.c.frame()), texts);
  EXPECT_EQ(speedDialExp(), std::pow(2.0, static_cast<double>(-1.8f)));
  EXPECT_NEAR(speedDialExp(), 0.2871745982409055, 1e-15);
}

TEST(ChorusDials, CaptionsAreLocaleFree) {
  struct row {
    int id;
    double v;
    const char* text;
  };
  const row rows[] = {
      {speedID, 0.2, "0.2 Hz"},  {speedID, 10, "10 Hz"},     {speedID, 1.25, "1.2 Hz"},
      {speedID, 0.005, "0 Hz"},  {speedID, 0.025, "0.02 Hz"}, {stagesID, 4, "4"},
      {stagesID, 4.5, "4"},      {stagesID, 7.5, "8"},        {mixID, 50, "50 %"},
      {mixID, 72.7, "72.7 %"},   {mixID, 100, "100 %"},       {depthID, 1, "1 %"},
      {driftID, 99.95, "100 %"}, {driftID, 8.57568359375, "8.6 %"},
  };
  // A comma locale must not change the texts (printf's %g would print "0,2").
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // (Where neither is installed the texts are checked in the C locale.)
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "fr_FR.UTF-8");
  for (const row& r : rows) {
    EXPECT_EQ(dialCaption(r.id, r.v).view(), r.text) << r.id << " " << r.v;
  }
  std::setlocale(LC_ALL, before.c_str());
}

TEST(ChorusDials, PositionsAndFrames) {
  struct row {
    edition e;
    int id;
    double plain;
    int glyph;
  };
  // Dial p = 1 and 0.999 in both editions; Speed below the dial range; Drift at 25 %.
  const row rows[] = {
      {edition::legacyOrlen, mixID, 100, 64}, {edition::legacyOrlen, mixID, 99.9, 64},
      {edition::modern, mixID, 99.9, 64},     {edition::modern, mixID, 99.1, 63},
      {edition::legacyOrlen, mixID, 99.1, 64}, {edition::modern, speedID, 0.005, 0},
      {edition::modern, driftID, 25, 32},     {edition::legacyOrlen, driftID, 25, 32},
      {edition::modern, stagesID, 8, 64},     {edition::legacyOrlen, depthID, 0, 0},
  };
  for (const row& r : rows) {
    dials d(r.e);
    d.set(r.id, r.plain);
    EXPECT_EQ(d.c.frame().glyphs[r.id], r.glyph) << r.id << " " << r.plain;
  }
  dials d(edition::modern);
  EXPECT_EQ(d.c.dialPosition(driftID, 25), 0.5);
  EXPECT_EQ(d.c.dialValue(driftID, 0.5), 25);
  EXPECT_EQ(d.c.dialPosition(depthID, -5), 0);
  EXPECT_EQ(d.c.dialPosition(depthID, 500), 1);
  d.set(speedID, 0.005);
  EXPECT_EQ(d.c.frame().readouts[speedID].view(), "0 Hz");
}

TEST(ChorusDials, HitTest) {
  struct row {
    int w, h, x, y, dial;
  };
  const row rows[] = {
      {306, 89, 16, 32, 0},   {306, 89, 51, 67, 0},  {306, 89, 52, 50, -1},
      {306, 89, 30, 31, -1},  {306, 89, 30, 68, -1}, {306, 89, 76, 40, 1},
      {306, 89, 289, 60, 4},  {306, 89, 290, 60, -1}, {612, 178, 32, 64, 0},
      {612, 178, 31, 64, -1}, {612, 178, 32, 63, -1}, {612, 178, 579, 135, 4},
      {306, 89, -1, 40, -1},
  };
  dials d(edition::modern);
  for (const row& r : rows) {
    d.c.size = {r.w, r.h};
    EXPECT_EQ(d.c.dialAt(r.x, r.y), r.dial) << r.w << "x" << r.h << " (" << r.x << ", " << r.y
                                           << ")";
  }
}

TEST(ChorusDials, WheelStepsAreCompleteGestures) {
  const double expected[] = {0.22145509719848633, 4.070000171661377, 6, 51, 8.57568359375};
  for (int id = 0; id < 5; ++id) {
    dials d(edition::modern);
    EXPECT_TRUE(d.c.wheel(id, false, 1));
    const auto uid = static_cast<uint32_t>(id);
    EXPECT_EQ(d.host->calls, (std::vector<call>{{'b', uid, 0},
                                                {'p', uid, d.normalized(id, expected[id])},
                                                {'e', uid, 0}}))
        << id;
    EXPECT_EQ(d.c.plain(id), expected[id]) << id;
    EXPECT_EQ(d.c.editID, -1);
  }
  // Shift steps a tenth; at the top a step changes nothing and sends nothing.
  dials d(edition::modern);
  EXPECT_TRUE(d.c.wheel(mixID, true, -1));
  EXPECT_EQ(d.c.plain(mixID), static_cast<float>(49.9f));
  d.set(mixID, 100);
  d.host->calls.clear();
  EXPECT_TRUE(d.c.wheel(mixID, false, 1));
  EXPECT_TRUE(d.host->calls.empty());
}

TEST(ChorusDials, WheelRefusals) {
  const double inf = std::numeric_limits<double>::infinity();
  dials modern(edition::modern);
  for (double distance : {0.0, inf, -inf, std::nan("")}) {
    EXPECT_FALSE(modern.c.wheel(mixID, false, distance)) << distance;
  }
  EXPECT_FALSE(modern.c.wheel(-1, false, 1));
  ASSERT_EQ(modern.c.press(false, dials::centreX(mixID), 50, false), 2);
  EXPECT_FALSE(modern.c.wheel(mixID, false, 1));  // during a drag
  modern.c.finish();
  modern.c.detachControls();
  EXPECT_FALSE(modern.c.wheel(mixID, false, 1));
  EXPECT_TRUE(modern.host->calls.empty());

  dials legacy(edition::legacyOrlen);
  EXPECT_FALSE(legacy.c.wheel(mixID, false, 1));
  EXPECT_TRUE(legacy.host->calls.empty());
}

TEST(ChorusDials, LinearMixDrag) {
  struct row {
    edition e;
    bool shift;
    double mix;
  };
  const row rows[] = {{edition::modern, false, 70},
                      {edition::modern, true, 52},
                      {edition::legacyOrlen, false, 60},
                      {edition::legacyOrlen, true, 51}};
  for (const row& r : rows) {
    for (bool twice : {false, true}) {  // and at 2x: 80 window pixels are 40 logical ones
      dials d(r.e);
      const int k = twice ? 2 : 1;
      d.c.size = {chorusWidth * k, chorusHeight * k};
      const int x = dials::centreX(mixID) * k;
      ASSERT_EQ(d.c.press(false, x, 50 * k, false), 2);
      EXPECT_TRUE(d.host->calls.empty());
      d.c.move(x, 50 * k, r.shift);  // no movement, no edit
      EXPECT_TRUE(d.host->calls.empty());
      d.c.move(x, 10 * k, r.shift);
      EXPECT_NEAR(d.c.plain(mixID), r.mix, 1e-5) << r.shift;
      d.c.move(x + 5, 50 * k, r.shift);  // back down to the start
      EXPECT_NEAR(d.c.plain(mixID), 50, 1e-5);
      d.c.finish();
      d.c.move(x, 0, r.shift);  // after the gesture's end
      std::string kinds;
      for (const call& c : d.host->calls) {
        kinds += c.kind;
        EXPECT_EQ(c.id, mixID);
      }
      ASSERT_EQ(kinds, "bppe");
      EXPECT_NEAR(d.host->calls[1].value, r.mix / 100, 1e-7)
          << static_cast<int>(r.e) << " shift " << r.shift << " scale " << k;
    }
  }
}

TEST(ChorusDials, LegacyCircularDragAndItsWrap) {
  dials d(edition::legacyOrlen);
  const int cx = dials::centreX(mixID);
  ASSERT_EQ(d.c.press(true, cx, 40, false), 2);
  EXPECT_TRUE(d.c.circular);
  struct row {
    int dx, dy;   // from the dial's centre (cx, 50), y down
    double mix;   // the value after the move; NaN for no edit
  };
  const double none = std::nan("");
  const row rows[] = {
      {0, -30, 50.5},                                     // top: 135 degrees
      {-30, 0, static_cast<float>(101.0 * 45 / 270)},     // left
      {30, 0, static_cast<float>(101.0 * 225 / 270)},     // right
      {30, 28, none},                                     // just before the end: beyond 100
      {28, 30, static_cast<float>(101.0 * (std::atan2(28.0, -30.0) * 180 / std::numbers::pi +
                                           135) / 270 - 101)},  // past the end: wraps to the start
  };
  for (const row& r : rows) {
    const double before = d.c.plain(mixID);
    const std::size_t n = d.host->calls.size();
    d.c.move(cx + r.dx, 50 + r.dy, false);
    if (std::isnan(r.mix)) {
      EXPECT_EQ(d.c.plain(mixID), before);
      EXPECT_EQ(d.host->calls.size(), n);
    } else {
      EXPECT_EQ(d.c.plain(mixID), r.mix) << r.dx << ", " << r.dy;
    }
  }
  d.c.finish();
  EXPECT_LT(d.c.plain(mixID), 1);
  ASSERT_EQ(d.host->calls.size(), 6u);  // begin, four performs, end
  EXPECT_EQ(d.host->calls.front().kind, 'b');
  EXPECT_EQ(d.host->calls.back(), (call{'e', mixID, 0}));
}

TEST(ChorusDials, ResetClicks) {
  // Plain: Control+right resets to the dial minimum as one gesture, no drag; nothing when
  // already there; right without Control does nothing.
  dials m(edition::modern);
  const int depthX = dials::centreX(depthID);
  EXPECT_EQ(m.c.press(true, depthX, 50, false), 0);
  EXPECT_TRUE(m.host->calls.empty());
  EXPECT_EQ(m.c.press(true, depthX, 50, true), 1);
  EXPECT_EQ(m.c.dragID, -1);
  EXPECT_EQ(m.host->calls,
            (std::vector<call>{{'b', depthID, 0}, {'p', depthID, 0}, {'e', depthID, 0}}));
  EXPECT_EQ(m.c.plain(depthID), 1);
  m.host->calls.clear();
  EXPECT_EQ(m.c.press(true, depthX, 50, true), 1);
  EXPECT_TRUE(m.host->calls.empty());
  EXPECT_EQ(m.c.press(false, depthX, 50, true), 2);  // Control+left is a plain drag
  EXPECT_TRUE(m.host->calls.empty());

  // Orlen: Control+left resets to the reset value, then drags as a second gesture.
  dials l(edition::legacyOrlen);
  const int mixX = dials::centreX(mixID);
  l.set(mixID, 70);
  EXPECT_EQ(l.c.press(false, mixX, 50, true), 2);
  EXPECT_EQ(l.host->calls, (std::vector<call>{{'b', mixID, 0}, {'p', mixID, 0.5}, {'e', mixID, 0}}));
  EXPECT_EQ(l.c.dragID, mixID);
  l.c.move(mixX, 46, false);
  l.c.move(mixX, 42, false);
  l.c.finish();
  ASSERT_EQ(l.host->calls.size(), 7u);
  EXPECT_EQ(l.host->calls[3].kind, 'b');
  EXPECT_EQ(l.host->calls[4].kind, 'p');
  EXPECT_EQ(l.host->calls[5].kind, 'p');
  EXPECT_EQ(l.host->calls[6], (call{'e', mixID, 0}));
  EXPECT_EQ(l.c.plain(mixID), 52);
}

TEST(ChorusDials, HostCallbacksThatReenterOrRemove) {
  // A press, wheel or edit from inside a host callback is ignored.
  {
    dials d(edition::modern);
    int ignored = 0;
    d.host->during = [&](const call& c) {
      if (c.kind != 'b') return;
      ignored += d.c.press(false, dials::centreX(mixID), 50, false) == 0;
      ignored += !d.c.wheel(depthID, false, 1);
      d.c.edit(depthID, 50);
    };
    EXPECT_TRUE(d.c.wheel(mixID, false, 1));
    EXPECT_EQ(ignored, 2);
    EXPECT_EQ(d.host->calls.size(), 3u);
    EXPECT_EQ(d.c.plain(depthID), 5);
  }
  // Removal during a perform closes the edit once the perform returns.
  {
    dials d(edition::modern);
    ASSERT_EQ(d.c.press(false, dials::centreX(mixID), 50, false), 2);
    d.host->during = [&](const call& c) {
      if (c.kind == 'p') d.c.detachControls();
    };
    d.c.move(dials::centreX(mixID), 40, false);
    d.host->during = nullptr;
    EXPECT_EQ(d.c.editID, -1);
    EXPECT_EQ(d.c.dragID, -1);
    ASSERT_EQ(d.host->calls.size(), 3u);
    EXPECT_EQ(d.host->calls[2], (call{'e', mixID, 0}));
    d.c.move(dials::centreX(mixID), 30, false);
    EXPECT_EQ(d.host->calls.size(), 3u);
  }
  // A refused begin-edit performs nothing; the next change asks again.
  {
    dials d(edition::modern);
    d.host->refuseBegin = true;
    ASSERT_EQ(d.c.press(false, dials::centreX(mixID), 50, false), 2);
    d.c.move(dials::centreX(mixID), 40, false);
    EXPECT_EQ(d.host->calls, (std::vector<call>{{'b', mixID, 0}}));
    d.host->refuseBegin = false;
    d.c.move(dials::centreX(mixID), 30, false);
    d.c.finish();
    ASSERT_EQ(d.host->calls.size(), 4u);
    EXPECT_EQ(d.host->calls[1].kind, 'b');
    EXPECT_EQ(d.host->calls[2].kind, 'p');
    EXPECT_EQ(d.host->calls[3].kind, 'e');
  }
}

TEST(ChorusDials, AHostCallThatThrowsOnceIgnoresNoLaterGesture) {
  // The host's begin, perform or end call of a drag throws once; the next drag and wheel step
  // reach the host. An edit left open by a failed perform is closed by the next press.
  struct row {
    char throwsAt;
    const char* next;  // the calls of the next drag on Mix
  };
  const row rows[] = {{'b', "bppe"}, {'p', "ebppe"}, {'e', "bppe"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.throwsAt);
    dials d(edition::modern);
    const int x = dials::centreX(mixID);
    bool thrown = false;
    d.host->during = [&](const call& c) {
      if (c.kind != r.throwsAt || thrown) return;
      thrown = true;
      throw std::runtime_error("host failure");
    };
    try {
      ASSERT_EQ(d.c.press(false, x, 50, false), 2);
      d.c.move(x, 40, false);
      d.c.move(x, 30, false);
      d.c.finish();
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(thrown);
    EXPECT_FALSE(d.c.notifying);
    d.host->calls.clear();
    ASSERT_EQ(d.c.press(false, x, 50, false), 2);
    d.c.move(x, 40, false);
    d.c.move(x, 30, false);
    d.c.finish();
    std::string kinds;
    for (const call& c : d.host->calls) kinds += c.kind;
    EXPECT_EQ(kinds, r.next);
    d.host->calls.clear();
    EXPECT_TRUE(d.c.wheel(depthID, false, 1));
    EXPECT_EQ(d.host->calls.size(), 3u);
  }
}

}  // namespace
}  // namespace tarvinchorus
