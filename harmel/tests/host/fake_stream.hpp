/*
 * Gives the module an IBStream whose calls work on a byte vector that the test can fill beforehand
 * and inspect afterwards. Calls arrive through a C-style function table and find their way back to
 * the owning object through a pointer stored behind the interface. Reading, writing and seeking
 * share one position. References are counted but never destroy the object, so the test owns it and
 * must keep it alive while the module uses it.
 */
#pragma once
// A host IBStream over bytes in memory, with the misbehaviours a test may ask for.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harmel/include/vst3/bstream.hpp"

namespace harmel::tests::host {

class FakeStream {
 public:
  FakeStream() = default;
  explicit FakeStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
  // A copy's iface_ would still name the original as owner.
  FakeStream(const FakeStream&) = delete;
  FakeStream& operator=(const FakeStream&) = delete;

  vst3abi::IBStream* get() noexcept { return &iface_.base; }
  std::string Text() const { return std::string(data.begin(), data.end()); }

  std::vector<uint8_t> data;
  // May lie past the end after a seek: a read there gets 0 bytes, a write fills the gap with
  // zeros.
  int64_t pos = 0;
  int writes = 0;           // write calls
  int32_t writeLimit = -1;  // when >= 0: the most one write takes (and reports)
  // Anything but kResultOk refuses the write before data, pos or the reported count change.
  vst3abi::tresult writeAnswer = vst3abi::kResultOk;
  bool failTell = false;         // tell answers 1
  std::atomic<int32_t> refs{0};  // references the module holds

 private:
  // base must stay first: of() casts the interface pointer straight to Iface.
  struct Iface {
    vst3abi::IBStream base;
    FakeStream* owner;
  };
  static FakeStream* of(vst3abi::IBStream* s) { return reinterpret_cast<Iface*>(s)->owner; }

  static vst3abi::tresult queryInterface(vst3abi::IBStream* s, const vst3abi::TUID iid,
                                         void** obj) {
    if (vst3abi::TUIDEquals(iid, vst3abi::FUnknown_iid) ||
        vst3abi::TUIDEquals(iid, vst3abi::IBStream_iid)) {
      ++of(s)->refs;
      *obj = s;
      return vst3abi::kResultOk;
    }
    *obj = nullptr;
    return vst3abi::kNoInterface;
  }
  static uint32_t addRef(vst3abi::IBStream* s) { return static_cast<uint32_t>(++of(s)->refs); }
  static uint32_t release(vst3abi::IBStream* s) { return static_cast<uint32_t>(--of(s)->refs); }
  static vst3abi::tresult read(vst3abi::IBStream* s, void* buffer, int32_t n, int32_t* got) {
    FakeStream* f = of(s);
    // With 10 bytes and pos 12 the difference is -2, raised to 0.
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(f->data.size()) - f->pos);
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(n, left));
    if (count > 0) std::memcpy(buffer, f->data.data() + f->pos, static_cast<size_t>(count));
    f->pos += count;
    if (got != nullptr) *got = count;
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult write(vst3abi::IBStream* s, void* buffer, int32_t n, int32_t* written) {
    FakeStream* f = of(s);
    ++f->writes;
    if (f->writeAnswer != vst3abi::kResultOk) return f->writeAnswer;
    // With 10 bytes, pos 8, n 6 and writeLimit 4, count is 4, data grows to 12 and the answer is
    // still kResultOk.
    const int32_t count = f->writeLimit >= 0 ? std::min(n, f->writeLimit) : n;
    if (f->data.size() < static_cast<size_t>(f->pos + count)) {
      f->data.resize(static_cast<size_t>(f->pos + count));
    }
    std::memcpy(f->data.data() + f->pos, buffer, static_cast<size_t>(count));
    f->pos += count;
    if (written != nullptr) *written = count;
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult seek(vst3abi::IBStream* s, int64_t p, int32_t mode, int64_t* result) {
    FakeStream* f = of(s);
    const int64_t base = mode == vst3abi::kIBSeekSet   ? 0
                         : mode == vst3abi::kIBSeekCur ? f->pos
                                                       : static_cast<int64_t>(f->data.size());
    // Refuses a target before the start and leaves pos alone; from the end of 10 bytes, -4 gives
    // 6.
    if (base + p < 0) return vst3abi::kInvalidArgument;
    f->pos = base + p;
    if (result != nullptr) *result = f->pos;
    return vst3abi::kResultOk;
  }
  static vst3abi::tresult tell(vst3abi::IBStream* s, int64_t* p) {
    FakeStream* f = of(s);
    if (f->failTell) return vst3abi::kResultFalse;
    *p = f->pos;
    return vst3abi::kResultOk;
  }

  // Filled by position; read and write share a signature, so swapping them would still compile.
  static constexpr vst3abi::IBStreamVtbl kVtbl = {queryInterface, addRef, release, read,
                                                  write,          seek,   tell};
  Iface iface_{{&kVtbl}, this};
};

}  // namespace harmel::tests::host
