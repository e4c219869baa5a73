/*
 * Hands a product's vendor information and classes to the plug-in binding, prefixing errors with
 * the product's name or raising them as a Panic.
 */
#include "harmel-plugins/internal/product/product.hpp"

#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"
#include "support/format.hpp"

namespace product {

support::Error Product::Register() const {
  // Returning here leaves even a filled Factory unapplied.
  if (Classes.empty()) return {};
  if (Factory != harmel::plugin::FactoryInfo{}) harmel::plugin::SetFactoryInfo(Factory);
  if (support::Error err = harmel::plugin::RegisterClasses(Classes)) {
    return support::Errorf("%s: %w", Name, err);
  }
  return {};
}

void Product::MustRegister() const {
  if (support::Error err = Register()) throw harmel::plugin::Panic(err.Message());
}

}  // namespace product
