#pragma once
// The nine factory programs. Program 0 is also the set a reset of the engine applies and the
// source of the parameters' defaults.

#include <array>
#include <string_view>

namespace tarvinchorus {

struct preset {
  std::string_view name;
  // Plain values in parameter order: Speed (Hz), Stages, Depth (%), Mix (%), Drift (%).
  std::array<double, 5> values;
};

inline constexpr std::array<preset, 9> presets{{
    {"Default", {0.2, 4, 5, 50, 8}},
    {"Soft Flange", {0.02, 2, 2, 50, 0.2}},
    {"Hard Flange", {0.04, 4, 4, 50, 0.4}},
    {"WishyWoshy", {0.62, 4, 4.5, 50, 19.8}},
    {"Full Chorus", {1.3, 6, 9.5, 77, 16.8}},
    {"2,5 Promille", {2.5, 1, 25, 25, 25}},
    {"Thick", {2.5, 1, 25, 25, 25}},
    {"Leave me alone", {0.33, 8, 57, 15, 25}},
    {"Extreme", {0.33, 8, 100, 72.7, 33.6}},
}};

}  // namespace tarvinchorus
