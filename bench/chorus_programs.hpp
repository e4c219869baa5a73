// What the chorus benchmarks share: the engine settings a processor derives from a factory
// program's plain values.
#pragma once

#include <cmath>
#include <cstddef>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/presets.hpp"

namespace chorusbench {

inline tarvinchorus::chorusSettings programSettings(int program) {
  const auto& v = tarvinchorus::presets[static_cast<std::size_t>(program)].values;
  return {.speed = static_cast<double>(static_cast<float>(v[0])),
          .depth = static_cast<double>(static_cast<float>(v[2])) * 0.01,
          .mix = static_cast<double>(static_cast<float>(v[3])) * 0.01,
          .drift = static_cast<double>(static_cast<float>(v[4])) * 0.01,
          .stages = static_cast<int>(std::nearbyint(v[1]))};
}

}  // namespace chorusbench
