// Feeds arbitrary bytes to the chorus processor's state load as the binding hands a host's state
// to it: the "HARMEL" stream with the "TC01" chunk and its "PB01" bank record. The controller's
// state takes the same road, since the chorus keeps no state of the controller's own. Checks
// that a refused state changes nothing the state holds (parameters, seed, program rows) and
// that an accepted one saves back the same: its chunk as it came, and a state that loads into a
// fresh instance and saves again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/state_fuzz.hpp"

namespace {

using namespace tarvinchorus;

void check(bool ok) {
  if (!ok) std::abort();
}

uint32_t le32(std::span<const uint8_t> b, std::size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The custom block of a stream that loaded: version 2 carries its length, version 1 runs to
// the end. None when the marker is 0.
std::optional<std::span<const uint8_t>> customBlock(std::span<const uint8_t> s) {
  const uint32_t version = le32(s, 6);
  const std::size_t records = 14 + 12 * static_cast<std::size_t>(le32(s, 10));
  if (le32(s, records) == 0) return std::nullopt;
  if (version == 1) return s.subspan(records + 4);
  uint64_t length = 0;
  std::memcpy(&length, s.data() + records + 4, 8);
  return s.subspan(records + 12, static_cast<std::size_t>(length));
}

void run(std::span<const uint8_t> data, edition e) {
  std::shared_ptr<processor> p = fuzz::newInstance(e);
  check(p != nullptr);
  // Move away from the factory state, so that a load that changes anything shows.
  p->ApplyFactoryProgram(4);
  for (const auto& control : p->Controls()) control->SetNormalized(0.375);
  const std::vector<uint8_t> before = fuzz::saveState(*p);
  check(!before.empty());

  support::BytesReader r(data);
  if (fuzz::managerOf(*p).Load(r)) {
    check(fuzz::saveState(*p) == before);
    return;
  }

  const std::vector<uint8_t> saved = fuzz::saveState(*p);
  check(!saved.empty());
  // The chorus always saves its chunk; a loaded chunk comes back as it was, and a header alone
  // (an empty bank record keeps the rows) comes back with the seed it carried.
  const std::optional<std::span<const uint8_t>> in = customBlock(data);
  const std::optional<std::span<const uint8_t>> out = customBlock(saved);
  check(out && out->size() == chunkSize);
  if (in && in->size() == chunkSize) {
    check(std::memcmp(in->data(), out->data(), chunkSize) == 0);
  } else if (in) {
    check(in->size() == 8 && std::memcmp(in->data(), out->data(), 8) == 0);
  }

  std::shared_ptr<processor> q = fuzz::newInstance(e);
  check(q != nullptr);
  support::BytesReader back(saved);
  check(!fuzz::managerOf(*q).Load(back));
  check(fuzz::saveState(*q) == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The editions share the state format; the length picks one, so every edition is reached.
  run({data, size}, static_cast<edition>(size % 3));
  return 0;
}
