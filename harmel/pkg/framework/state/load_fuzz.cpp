// Feeds arbitrary bytes to Manager::Load, with and without a custom load hook, and checks what a
// load promises: a failed load changes no value (apart from the reported missing loader), a hook
// that succeeded is never followed by a failure, and a stream that loaded saves and loads back
// to the same values.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/framework/state/manager.hpp"

namespace {

using harmel::framework::param::New;
using harmel::framework::param::NewRegistry;
using harmel::framework::param::Registry;
using harmel::framework::state::ErrNoCustomLoader;
using harmel::framework::state::Manager;

std::shared_ptr<Registry> makeRegistry() {
  auto reg = NewRegistry();
  (void)reg->Add({New(0, "A").Range(0.001, 10).Logarithmic(10000).Build(),
                  New(1, "B").Range(1, 9).Steps(8).Build(), New(2, "C").Build(),
                  New(5, "D").Range(0, 8).Steps(8).Build()});
  return reg;
}

std::vector<double> values(const Registry& reg) {
  std::vector<double> v;
  for (const auto& p : reg.All()) v.push_back(p->GetNormalized());
  return v;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void run(const uint8_t* data, size_t size, bool withHook) {
  auto reg = makeRegistry();
  int i = 0;
  for (const auto& p : reg->All()) p->SetNormalized(0.125 * ++i);
  const std::vector<double> before = values(*reg);

  Manager m(reg);
  bool hookRan = false;
  bool hookOK = false;
  std::vector<uint8_t> block;
  if (withHook) {
    m.SetCustomLoadFunc([&](support::Reader& r) -> support::Error {
      hookRan = true;
      uint8_t header[8];
      support::IOResult res = support::ReadFull(r, header);
      if (res.err) return res.err;
      block.assign(header, header + 8);
      if (support::Error err = support::ReadAll(r, block)) return err;
      hookOK = header[0] != 'X';  // some blocks are refused, as a product would
      return hookOK ? support::Error() : support::New("refused");
    });
  }
  support::BytesReader r(std::span<const uint8_t>(data, size));
  support::Error err = m.Load(r);

  if (err && !support::Is(err, ErrNoCustomLoader())) {
    check(values(*reg) == before);
    check(!(hookRan && hookOK));
    return;
  }
  for (double v : values(*reg)) check(v >= 0 && v <= 1 && !std::signbit(v));

  // What loaded saves and loads back to the same values.
  support::BytesWriter w;
  check(Manager(reg).Save(w).ok());
  auto again = makeRegistry();
  support::BytesReader back(w.Bytes());
  check(Manager(again).Load(back).ok());
  check(values(*again) == values(*reg));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  run(data, size, false);
  run(data, size, true);
  return 0;
}
