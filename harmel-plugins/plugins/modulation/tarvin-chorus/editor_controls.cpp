/*
 * Converts plain parameter values to dial positions and back, and turns drags, reset clicks and
 * wheel steps into begin, perform and end calls on the host. For painting, a control's value goes
 * through dialPosition to a frame and a readout; a linear drag or wheel step goes back through
 * dialValue to edit, which opens the host edit at the first real change. The host may re-enter
 * while such a call runs, so notifying shuts out nested gestures, and the attachment and gesture
 * counters tell the outer method on return that its gesture is over.
 */
#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_controls.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace tarvinchorus {
namespace {

double single(double x) noexcept { return static_cast<double>(static_cast<float>(x)); }

// Round half to even, whatever the thread's floating-point rounding mode is.
double roundToEven(double x) noexcept {
  const double r = std::round(x);
  // An exact tie rounds half the value and doubles it, which lands on the even neighbour: 2.5
  // gives 2 * round(1.25) = 2, 3.5 gives 2 * round(1.75) = 4.
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2 * std::round(x / 2);
  return r;
}

// The dial travel in single precision, as both editions compute it.
double span(int id) noexcept { return single(dialMax[id] - dialMin[id]); }

void append(chorusReadout& r, std::string_view s) noexcept {
  const std::size_t n = std::min(s.size(), r.bytes.size() - r.length);
  std::copy_n(s.data(), n, r.bytes.data() + r.length);
  r.length = static_cast<uint8_t>(r.length + n);
}

// v in the general format with at most digits significant digits (trailing zeros dropped).
void appendGeneral(chorusReadout& r, double v, int digits) noexcept {
  char* first = r.bytes.data() + r.length;
  const auto res = std::to_chars(first, r.bytes.data() + r.bytes.size(), v,
                                 std::chars_format::general, digits);
  if (res.ec == std::errc()) r.length = static_cast<uint8_t>(res.ptr - r.bytes.data());
}

// Holds notifying for the span of one host call and clears it however the call ends: a host
// call that throws must not leave every later gesture ignored.
class hostCall {
 public:
  // Guards must not nest, since the destructor clears the flag instead of restoring it; callers
  // test notifying first.
  explicit hostCall(bool& notifying) noexcept : notifying_(notifying) { notifying_ = true; }
  ~hostCall() { notifying_ = false; }
  hostCall(const hostCall&) = delete;
  hostCall& operator=(const hostCall&) = delete;

 private:
  bool& notifying_;
};

}  // namespace

double speedDialExp() noexcept {
  static const double e = std::pow(2.0, static_cast<double>(-1.8f));
  return e;
}

chorusReadout dialCaption(int id, double v) noexcept {
  chorusReadout r;
  if (id < 0 || id >= static_cast<int>(controlCount)) return r;
  switch (id) {
    case speedID:
      // Rounds twice, first to hundredths and then to two significant digits: 0.025 becomes 0.02,
      // and 1.25 becomes 1.2.
      appendGeneral(r, roundToEven(v * 100) / 100, 2);
      append(r, " Hz");
      break;
    case stagesID:
      appendGeneral(r, roundToEven(v), 17);
      break;
    default:
      appendGeneral(r, roundToEven(v * 10) / 10, 3);
      append(r, " %");
      break;
  }
  return r;
}

chorusControls::chorusControls(const processor& p, harmel::plugin::EditorContext ctx)
    : context(std::move(ctx)), controls_(p.Controls()), edition_(p.Edition()) {}

int chorusControls::dialAt(int x, int y) const noexcept {
  if (size.Width <= 0 || size.Height <= 0) return -1;
  // Floor, not truncation, keeps a pixel just left of the panel at -1 instead of 0.
  const double lx = std::floor(x * static_cast<double>(chorusWidth) / size.Width);
  const double ly = std::floor(y * static_cast<double>(chorusHeight) / size.Height);
  if (ly < dialTop || ly > dialTop + dialSize - 1) return -1;
  for (int i = 0; i < static_cast<int>(controlCount); ++i) {
    if (dialLeft[i] <= lx && lx < dialLeft[i] + dialSize) return i;
  }
  return -1;
}

double chorusControls::plain(int id) const noexcept { return single(controls_[id]->GetPlain()); }

double chorusControls::dialPosition(int id, double plainValue) const noexcept {
  const double d = plainValue - dialMin[id];
  // The two divisions can differ in the last bit, so they are not interchangeable.
  double p = legacy() ? d / span(id) : single(1 / span(id)) * d;
  p = single(std::clamp(p, 0.0, 1.0));
  if (id == speedID) p = std::pow(p, speedDialExp());
  if (id == driftID) p = std::sqrt(p);
  if (!legacy()) p = single(p);
  return p;
}

double chorusControls::dialValue(int id, double p) const noexcept {
  p = std::clamp(p, 0.0, 1.0);
  if (!legacy()) p = single(p);
  if (id == speedID) p = std::pow(p, 1 / speedDialExp());
  if (id == driftID) p = p * p;
  if (legacy()) p = single(p);
  return single(dialMin[id] + p * span(id));
}

chorusFrame chorusControls::frame() const noexcept {
  chorusFrame f;
  for (int id = 0; id < static_cast<int>(controlCount); ++id) {
    const double v = plain(id);
    const double p = dialPosition(id, v);
    // At Speed 0.2 p is about 0.3205: 65 * p truncates to 20, while 64 * p rounds to 21. The min
    // catches p = 1, which would give 65.
    f.glyphs[id] = legacy() ? std::min(static_cast<int>(65 * p), dialFrames - 1)
                            : static_cast<int>(roundToEven(64 * p));
    f.readouts[id] = dialCaption(id, v);
  }
  return f;
}

void chorusControls::edit(int id, double v) {
  if (!attached || notifying) return;
  const Parameter& control = *controls_[id];
  const double current = plain(id);
  v = std::clamp(v, control.Min, control.Max);
  // Returning before BeginEdit keeps a gesture that changes nothing invisible to the host.
  if (v == current) return;
  const uint64_t a = attachment;
  const uint64_t g = gesture;
  const auto pid = static_cast<uint32_t>(id);
  if (editID != id) {
    support::Error err;
    {
      const hostCall call(notifying);
      err = context.Parameters.BeginEdit(pid);
    }
    if (err) return;
    editID = id;
    // A finish or detach made inside the host call could not close the edit, because endEdit
    // returns while notifying is set. It is closed here, after the guard's scope has ended.
    if (interrupted(a, g)) {
      endEdit();
      return;
    }
  }
  {
    const hostCall call(notifying);
    (void)context.Parameters.PerformEdit(pid, control.Normalize(v));
  }
  if (interrupted(a, g)) endEdit();
}

void chorusControls::endEdit() {
  if (editID < 0 || notifying) return;
  const auto id = static_cast<uint32_t>(editID);
  // Cleared before the host call, so an EndEdit that throws is not sent again for the same edit.
  editID = -1;
  const hostCall call(notifying);
  (void)context.Parameters.EndEdit(id);
}

void chorusControls::finish() {
  gesture += 1;
  dragID = -1;
  endEdit();
}

void chorusControls::attachControls() noexcept {
  // A detach and reattach within one host call leaves attached true; only the new count shows the
  // change.
  attachment += 1;
  attached = true;
}

void chorusControls::detachControls() {
  attached = false;
  finish();
}

int chorusControls::press(bool right, int x, int y, bool control) {
  const int id = dialAt(x, y);
  if (id < 0 || notifying || !attached) return 0;
  if (!legacy() && right && !control) return 0;
  const uint64_t a = attachment;
  const uint64_t g = gesture;
  finish();
  // Our own finish raised gesture by one, so g + 1 means nobody else intervened; after the second
  // finish the expected count is g + 2.
  if (interrupted(a, g + 1)) return 1;
  if (control && (legacy() || right)) {
    edit(id, legacy() ? legacyReset[id] : dialMin[id]);
    if (interrupted(a, g + 1)) return 1;
    finish();
    if (interrupted(a, g + 2) || !legacy()) return 1;
  }
  dragID = id;
  lastY = y;
  circular = right;
  return 2;
}

void chorusControls::move(int x, int y, bool fine) {
  if (dragID < 0 || notifying || size.Width <= 0 || size.Height <= 0) return;
  const int id = dragID;
  if (!circular) {
    double difference = (lastY - y) * static_cast<double>(chorusHeight) / size.Height;
    lastY = y;
    if (fine) difference *= 0.1;
    if (!legacy()) difference += difference;
    // Starts from the control's current value, so host changes during a drag are kept. 40 logical
    // pixels up move Mix from 50 to 60 in the legacy edition and to 70 in the other, where the
    // difference is doubled.
    edit(id, dialValue(id, dialPosition(id, plain(id)) + difference / 400));
    return;
  }
  lastY = y;
  const double cx = x * static_cast<double>(chorusWidth) / size.Width - (dialLeft[id] + 18);
  const double cy = -(static_cast<double>(chorusHeight) * y / size.Height - 50);
  // With x as the first argument the angle runs clockwise from the top; adding 135 puts zero at
  // the lower left, and 360 keeps fmod's input positive.
  const double angle = std::fmod(std::atan2(cx, cy) * 180 / std::numbers::pi + 135 + 360, 360);
  const double travel = dialMax[id] - dialMin[id] + 1;
  // Mix has a travel of 101, so the top (135 degrees) gives 50.5. At 268 degrees v is about
  // 100.25; the two wraps cancel and no edit follows. From 270 degrees on, one wrap restarts at 0.
  double v = angle / 270 * travel;
  if (v > dialMax[id]) v -= travel;
  if (v < dialMin[id]) v += travel;
  if (dialMin[id] <= v && v <= dialMax[id]) edit(id, single(v));
}

bool chorusControls::wheel(int id, bool fine, double distance) {
  if (id < 0 || id >= static_cast<int>(controlCount) || !attached || notifying || legacy() ||
      dragID >= 0 || distance == 0 || !std::isfinite(distance)) {
    return false;
  }
  double step = distance / 100;
  if (fine) step *= 0.1;
  const uint64_t a = attachment;
  const uint64_t g = gesture;
  edit(id, dialValue(id, dialPosition(id, plain(id)) + step));
  if (!attached || attachment != a) return true;
  // A changed gesture count means the gesture was already finished during the edit.
  if (gesture == g) finish();
  return true;
}

}  // namespace tarvinchorus
