#pragma once
// Liberation Sans 2.1.5, Regular and Bold, as embedded in the module (read-only, process-long).

#include <cstdint>
#include <span>

namespace fontstore {

std::span<const uint8_t> LiberationSansRegular() noexcept;
std::span<const uint8_t> LiberationSansBold() noexcept;

}  // namespace fontstore
