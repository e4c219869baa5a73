/*
 * Presents the chorus to the host as three plug-in classes: Product builds one object per edition,
 * and the stored edition_ alone decides the suffixes in GetInfo and what newProcessor is given.
 */
#include "harmel-plugins/plugins/modulation/tarvin-chorus/classes.hpp"

#include <string>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/processor.hpp"
#include "harmel/pkg/framework/plugin/info.hpp"

namespace tarvinchorus {

std::shared_ptr<harmel::plugin::Processor> chorusClass::CreateProcessor() {
  return newProcessor(edition_);
}

harmel::framework::plugin::Info chorusClass::GetInfo() {
  harmel::framework::plugin::Info info{
      .ID = std::string(productID),
      .Name = std::string(productName),
      .Version = "1.0.0",
      .Vendor = std::string(vendorName),
      .Category = "Fx|Modulation",
  };
  // The suffixes keep the three IDs distinct. The modern edition adds none, so its ID is productID
  // unchanged, while legacyOrlen ends in "-orlen" and is named "Tarvin Chorus (Orlen)".
  switch (edition_) {
    case edition::legacyOrlen:
      info.ID += "-orlen";
      info.Name += " (Orlen)";
      break;
    case edition::generic:
      info.ID += "-generic";
      info.Name += " (Generic)";
      break;
    case edition::modern:
      break;
  }
  return info;
}

// Each call makes new class objects, which the returned product holds by shared_ptr.
product::Product Product() {
  return product::Product{
      .Name = std::string(productName),
      .Factory = {.Vendor = std::string(vendorName), .URL = std::string(vendorURL), .Email = ""},
      .Classes = {std::make_shared<chorusClass>(edition::modern),
                  std::make_shared<chorusClass>(edition::legacyOrlen),
                  std::make_shared<chorusClass>(edition::generic)},
  };
}

}  // namespace tarvinchorus
