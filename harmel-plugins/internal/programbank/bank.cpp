#include "harmel-plugins/internal/programbank/bank.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace programbank {

namespace {

void putUint64(uint8_t* dst, uint64_t v) noexcept {
  for (int i = 0; i < 8; ++i) dst[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t getUint64(const uint8_t* src) noexcept {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(src[i]) << (8 * i);
  return v;
}

// The program a plain selector value names, truncated toward zero; -1 when it names none.
int32_t programOf(double plain) noexcept {
  if (!(plain > -2147483649.0 && plain < 2147483648.0)) return -1;
  return static_cast<int32_t>(plain);
}

}  // namespace

const support::Error& ErrInvalidState() {
  static const support::Error e = support::New("invalid program bank state");
  return e;
}

Bank::Bank(std::vector<std::shared_ptr<Parameter>> controls, int count,
           const DefaultValueFunc& defaultValue)
    : controls_(std::move(controls)), count_(count < 0 ? 0 : count) {
  auto rows = std::make_shared<slotValues>(cellCount());
  const std::size_t width = controls_.size();
  for (int p = 0; p < count_; ++p) {
    for (std::size_t c = 0; c < width; ++c) {
      const double v = defaultValue ? defaultValue(p, static_cast<int>(c)) : 0.0;
      rows->values[static_cast<std::size_t>(p) * width + c].store(std::bit_cast<uint64_t>(v));
    }
  }
  std::lock_guard<std::mutex> lock(writersMu_);
  (void)slots_.Publish(std::move(rows));
}

void Bank::BindSelector(std::shared_ptr<Parameter> selector) noexcept {
  std::lock_guard<std::mutex> lock(writersMu_);
  if (selector == selector_.CurrentOwner()) return;
  try {
    (void)selector_.Publish(std::move(selector));
  } catch (const std::bad_alloc&) {
    // No room to keep the replaced binding alive for its readers: it stays bound.
  }
}

void Bank::Select(int32_t index) noexcept {
  if (index < 0 || index >= count_) return;
  int32_t previous = active_.exchange(index);
  // The caller sets the Program parameter after this returns, so it still names the program
  // being left; it wins over active, which a state load or the host may have bypassed.
  {
    const support::RetiringPtr<Parameter>::Reader selector(selector_);
    if (selector) previous = programOf(selector->GetPlain());
  }
  if (index == previous) return;

  const support::RetiringPtr<slotValues>::Reader rows(slots_);
  const std::size_t width = controls_.size();
  if (previous >= 0 && previous < count_) {
    const std::size_t row = static_cast<std::size_t>(previous) * width;
    rows->revision.fetch_add(1);  // odd: a row is being written
    for (std::size_t c = 0; c < width; ++c) {
      const double v = controls_[c] ? controls_[c]->GetNormalized() : 0.0;
      rows->values[row + c].store(std::bit_cast<uint64_t>(v));
    }
    rows->revision.fetch_add(1);  // even again
  }
  const std::size_t row = static_cast<std::size_t>(index) * width;
  for (std::size_t c = 0; c < width; ++c) {
    if (controls_[c]) controls_[c]->SetNormalized(std::bit_cast<double>(rows->values[row + c].load()));
  }
}

support::Error Bank::Save(support::Writer& w) const {
  const support::RetiringPtr<slotValues>::Reader rows(slots_);
  const std::size_t cells = rows->values.size();
  std::vector<uint8_t> payload(4 + 8 * cells);
  std::memcpy(payload.data(), recordSignature, 4);
  for (;;) {
    const uint64_t before = rows->revision.load();
    if (before & 1) {
      std::this_thread::yield();
      continue;
    }
    for (std::size_t i = 0; i < cells; ++i) {
      putUint64(payload.data() + 4 + 8 * i, rows->values[i].load());
    }
    if (rows->revision.load() == before) break;
  }
  return support::WriteAll(w, payload);
}

support::Error Bank::Load(support::Reader& r) {
  const std::size_t cells = cellCount();
  const std::size_t want = 4 + 8 * cells;
  // One byte more than a record may hold, so a longer stream shows.
  support::LimitedReader limited(r, want + 1);
  std::vector<uint8_t> data;
  if (support::Error err = support::ReadAll(limited, data)) return err;
  if (data.empty()) return {};
  if (data.size() != want || std::memcmp(data.data(), recordSignature, 4) != 0) {
    return ErrInvalidState();
  }

  auto rows = std::make_shared<slotValues>(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    const uint64_t bits = getUint64(data.data() + 4 + 8 * i);
    const double v = std::bit_cast<double>(bits);
    if (!(v >= 0 && v <= 1)) return ErrInvalidState();
    rows->values[i].store(bits);
  }

  std::lock_guard<std::mutex> lock(writersMu_);
  (void)slots_.Publish(std::move(rows));  // the replaced set waits for its last reader
  return {};
}

std::shared_ptr<Bank> New(std::vector<std::shared_ptr<Parameter>> controls, int count,
                          const Bank::DefaultValueFunc& defaultValue) {
  return std::make_shared<Bank>(std::move(controls), count, defaultValue);
}

}  // namespace programbank
