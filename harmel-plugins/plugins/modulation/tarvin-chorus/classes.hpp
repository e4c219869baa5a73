#pragma once
// The three plug-in classes of the chorus, one per edition, and the product that registers them.

#include <memory>
#include <string_view>

#include "harmel-plugins/internal/product/product.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"
#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/pkg/plugin/contract/plugin.hpp"

namespace tarvinchorus {

// The product's identity. Hosts derive the class identifiers from productID (and its edition
// suffixes) and store them in saved projects and presets: these values must NEVER change, or
// every saved instance of the module is lost.
inline constexpr std::string_view productID = "org.zuvarin.tarvinchorus";
inline constexpr std::string_view productName = "Tarvin Chorus";
inline constexpr std::string_view vendorName = "Zuvarin Project";
inline constexpr std::string_view vendorURL = "https://zuvarin.org";

// One plug-in class: an edition of the chorus.
class chorusClass final : public harmel::plugin::Plugin {
 public:
  explicit chorusClass(::tarvinchorus::edition e) noexcept : edition_(e) {}

  // [main-thread] A new processor of this edition.
  std::shared_ptr<harmel::plugin::Processor> CreateProcessor() override;
  // [main-thread & loading] ID and name carry the edition's suffix.
  harmel::framework::plugin::Info GetInfo() override;

 private:
  ::tarvinchorus::edition edition_;
};

// The chorus product: the vendor information and the plain, Orlen and Generic classes in this
// order.
product::Product Product();

}  // namespace tarvinchorus
