#include "harmel/pkg/framework/state/manager.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "support/format.hpp"

namespace harmel::framework::state {

namespace {

constexpr size_t magicHeaderSize = 6;
constexpr std::array<uint8_t, magicHeaderSize> kMagic = {'H', 'A', 'R', 'M', 'E', 'L'};
// From this version on the custom block carries its length.
constexpr uint32_t customStateFramedVersion = 2;
// A custom block is read into memory in steps of this size, so a large declared length costs
// memory only as far as the stream really holds data.
constexpr size_t kBlockReadStep = size_t{1} << 16;

template <class T>
std::array<uint8_t, sizeof(T)> encodeLE(T v) {
  std::array<uint8_t, sizeof(T)> out;
  auto u = std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(v);
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
  return out;
}

template <class T>
T decodeLE(const std::array<uint8_t, sizeof(T)>& in) {
  std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t> u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<decltype(u)>(in[i]) << (8 * i);
  return std::bit_cast<T>(u);
}

template <class T>
support::Error writeLE(support::Writer& w, T v) {
  auto bytes = encodeLE(v);
  return support::WriteAll(w, bytes);
}

// Reads one little-endian value; the error is ReadFull's (EOF, unexpected EOF or the reader's).
template <class T>
support::Error readLE(support::Reader& r, T& v) {
  std::array<uint8_t, sizeof(T)> bytes;
  support::IOResult res = support::ReadFull(r, bytes);
  if (res.err) return res.err;
  v = decodeLE<T>(bytes);
  return support::Error();
}

// Reads exactly n bytes and drops them; a stream that ends first gives EOF.
support::Error discard(support::Reader& r, uint64_t n) {
  std::array<uint8_t, 4096> scratch;
  while (n > 0) {
    size_t step = static_cast<size_t>(std::min<uint64_t>(n, scratch.size()));
    support::IOResult res = support::ReadFull(r, std::span<uint8_t>(scratch.data(), step));
    if (res.err) {
      bool ended = support::Is(res.err, support::ErrEOF()) ||
                   support::Is(res.err, support::ErrUnexpectedEOF());
      return ended ? support::ErrEOF() : res.err;
    }
    n -= step;
  }
  return support::Error();
}

// Reads and drops everything up to the end of the stream.
support::Error discardRest(support::Reader& r) {
  std::array<uint8_t, 4096> scratch;
  for (;;) {
    support::IOResult res = r.Read(scratch);
    if (res.err) return support::Is(res.err, support::ErrEOF()) ? support::Error() : res.err;
    if (res.n == 0) return support::ErrUnexpectedEOF();  // no progress and no end: give up
  }
}

// Reads exactly n bytes into block. Growth follows the data actually read.
support::Error readBlock(support::Reader& r, uint64_t n, std::vector<uint8_t>& block) {
  block.clear();
  while (block.size() < n) {
    size_t step = static_cast<size_t>(std::min<uint64_t>(n - block.size(), kBlockReadStep));
    size_t at = block.size();
    block.resize(at + step);
    support::IOResult res = support::ReadFull(r, std::span<uint8_t>(block.data() + at, step));
    if (res.err) {
      bool ended = support::Is(res.err, support::ErrEOF()) ||
                   support::Is(res.err, support::ErrUnexpectedEOF());
      return ended ? support::ErrUnexpectedEOF() : res.err;
    }
  }
  return support::Error();
}

struct pendingValue {
  param::Parameter* param;
  double value;
};

}  // namespace

const support::Error& ErrNilRegistry() {
  static const support::Error e = support::New("state manager requires a parameter registry");
  return e;
}
const support::Error& ErrInvalidFormat() {
  static const support::Error e = support::New("invalid state format");
  return e;
}
const support::Error& ErrUnsupportedVersion() {
  static const support::Error e = support::New("unsupported state version");
  return e;
}
const support::Error& ErrNoCustomLoader() {
  static const support::Error e =
      support::New("state contains custom data but no custom load function is registered");
  return e;
}

support::Error Manager::Save(support::Writer& w) const {
  if (!registry_) return ErrNilRegistry();
  std::vector<std::shared_ptr<param::Parameter>> params = registry_->All();

  if (auto err = support::WriteAll(w, kMagic)) return support::Errorf("write state header: %w", err);
  if (auto err = writeLE<uint32_t>(w, FormatVersion)) {
    return support::Errorf("write state version: %w", err);
  }
  if (params.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return support::Errorf("%w: %d parameters exceed the format limit", ErrInvalidFormat(),
                           params.size());
  }
  if (auto err = writeLE<int32_t>(w, static_cast<int32_t>(params.size()))) {
    return support::Errorf("write parameter count: %w", err);
  }
  for (const auto& p : params) {
    if (auto err = writeLE<uint32_t>(w, p->ID)) {
      return support::Errorf("write parameter %d id: %w", p->ID, err);
    }
    if (auto err = writeLE<double>(w, p->GetNormalized())) {
      return support::Errorf("write parameter %d value: %w", p->ID, err);
    }
  }

  if (!customSave_) {
    if (auto err = writeLE<uint32_t>(w, 0)) {
      return support::Errorf("write custom state marker: %w", err);
    }
    return support::Error();
  }
  support::BytesWriter custom;
  if (auto err = customSave_(custom)) return support::Errorf("save custom state: %w", err);
  if (auto err = writeLE<uint32_t>(w, 1)) {
    return support::Errorf("write custom state marker: %w", err);
  }
  if (auto err = writeLE<uint64_t>(w, custom.Bytes().size())) {
    return support::Errorf("write custom state length: %w", err);
  }
  if (auto err = support::WriteAll(w, custom.Bytes())) {
    return support::Errorf("write custom state: %w", err);
  }
  return support::Error();
}

support::Error Manager::Load(support::Reader& r) const {
  if (!registry_) return ErrNilRegistry();

  std::array<uint8_t, magicHeaderSize> magic;
  if (support::IOResult res = support::ReadFull(r, magic); res.err) {
    return support::Errorf("read state header: %w", res.err);
  }
  if (magic != kMagic) return support::Errorf("%w: bad magic header", ErrInvalidFormat());

  uint32_t version = 0;
  if (auto err = readLE(r, version)) return support::Errorf("read state version: %w", err);
  if (version != 1 && version != 2) {
    return support::Errorf("%w: %d (supported: 1..%d)", ErrUnsupportedVersion(), version,
                           FormatVersion);
  }

  int32_t count = 0;
  if (auto err = readLE(r, count)) return support::Errorf("read parameter count: %w", err);
  if (count < 0) {
    return support::Errorf("%w: negative parameter count %d", ErrInvalidFormat(), count);
  }

  // The count comes from outside: nothing is sized from it. The pending list holds one entry per
  // registered parameter named in the stream; a repeated ID keeps its last finite value, which is
  // what applying every record in stream order would leave (non-finite values change nothing).
  std::vector<pendingValue> pending;
  std::unordered_map<uint32_t, size_t> pendingIndex;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    double value = 0;
    if (auto err = readLE(r, id)) return support::Errorf("read parameter id: %w", err);
    if (auto err = readLE(r, value)) {
      return support::Errorf("read parameter %d value: %w", id, err);
    }
    auto [p, ok] = registry_->GetOK(id);
    if (!ok || !std::isfinite(value)) continue;
    auto [it, fresh] = pendingIndex.try_emplace(id, pending.size());
    if (fresh) pending.push_back({p, value});
    else pending[it->second].value = value;
  }

  uint32_t marker = 0;
  if (auto err = readLE(r, marker)) return support::Errorf("read custom state marker: %w", err);

  support::Error customResult;
  if (marker != 0 && version >= customStateFramedVersion) {
    uint64_t length = 0;
    if (auto err = readLE(r, length)) return support::Errorf("read custom state length: %w", err);
    if (length > maxCustomStateSize) {
      return support::Errorf("%w: custom state length %d exceeds limit %d", ErrInvalidFormat(),
                             length, maxCustomStateSize);
    }
    if (customLoad_) {
      // The whole block must be there before the hook may replace the product's own state.
      std::vector<uint8_t> block;
      if (auto err = readBlock(r, length, block)) {
        return support::Errorf("read custom state: %w", err);
      }
      support::BytesReader blockReader(block);
      if (auto err = customLoad_(blockReader)) {
        customResult = support::Errorf("load custom state: %w", err);
      }
      // Bytes of the block the hook left unread were consumed with the block.
    } else {
      if (auto err = discard(r, length)) return support::Errorf("skip custom state: %w", err);
      customResult = ErrNoCustomLoader();
    }
  } else if (marker != 0) {
    // Version 1: the block runs to the end of the stream.
    if (customLoad_) {
      if (auto err = customLoad_(r)) customResult = support::Errorf("load custom state: %w", err);
    } else {
      if (auto err = discardRest(r)) return support::Errorf("skip custom state: %w", err);
      customResult = ErrNoCustomLoader();
    }
  }

  if (customResult && !support::Is(customResult, ErrNoCustomLoader())) return customResult;

  for (const pendingValue& pv : pending) pv.param->SetNormalized(pv.value);
  return customResult;
}

}  // namespace harmel::framework::state
