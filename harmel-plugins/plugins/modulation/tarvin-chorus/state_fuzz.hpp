#pragma once
// What the state fuzzer and its seed writer share: a chorus processor set up as the binding sets
// one up (with the Program parameter the binding adds from the program list), and the binding's
// state manager over it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/presets.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/processor.hpp"
#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/framework/state/manager.hpp"

namespace tarvinchorus::fuzz {

inline std::shared_ptr<processor> newInstance(edition e) {
  std::shared_ptr<processor> p = newProcessor(e);
  std::vector<harmel::framework::param::ChoiceOption> options;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    options.push_back({static_cast<double>(i), std::string(presets[i].name), {}});
  }
  if (p->GetParameters()->Add(harmel::framework::param::Choice(programID, "Program", options)
                                  .AddFlags(harmel::framework::param::IsProgramChange)
                                  .Build())) {
    return nullptr;
  }
  // Binds the bank to the Program parameter; a low rate keeps the delay lines small.
  if (p->Initialize(8, 8)) return nullptr;
  return p;
}

inline harmel::framework::state::Manager managerOf(processor& p) {
  harmel::framework::state::Manager m(p.GetParameters());
  m.SetCustomLoadFunc([&p](support::Reader& r) { return p.LoadCustomState(r); });
  m.SetCustomSaveFunc([&p](support::Writer& w) { return p.SaveCustomState(w); });
  return m;
}

// The whole state; empty when the save fails.
inline std::vector<uint8_t> saveState(processor& p) {
  support::BytesWriter w;
  if (managerOf(p).Save(w)) return {};
  return std::move(w.Bytes());
}

}  // namespace tarvinchorus::fuzz
