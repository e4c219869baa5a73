// The dial strip PNG, drawn at build time by tools/dial_strip.cpp.

#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_assets.hpp"
#include "support/embed.hpp"

SUPPORT_EMBED(tarvinchorus_chorusKnobPNG, TARVINCHORUS_DIAL_STRIP);
SUPPORT_EMBEDDED(tarvinchorus_chorusKnobPNG);

namespace tarvinchorus::detail {

std::span<const uint8_t> chorusKnobPNG() noexcept {
  return {tarvinchorus_chorusKnobPNG, tarvinchorus_chorusKnobPNG_end};
}

}  // namespace tarvinchorus::detail
