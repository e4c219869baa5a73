#pragma once
// What a product hands the binding: one Plugin per factory class, and the factory information.

#include <memory>
#include <string>

#include "harmel/pkg/plugin/contract/processor.hpp"

// The class record (harmel/pkg/framework/plugin/info.hpp), which sits above this contract with
// the base processor: a product that implements GetInfo includes it.
namespace harmel::framework::plugin {
struct Info;
}

namespace harmel::plugin {

// One plug-in class of a product.
class Plugin {
 public:
  virtual ~Plugin() = default;
  // [main-thread] A new, independent processor for one component instance; nullptr makes the
  // instance creation fail.
  virtual std::shared_ptr<Processor> CreateProcessor() = 0;
  // [main-thread & loading] The class information; read once when the classes are registered.
  virtual framework::plugin::Info GetInfo() = 0;
};

// The vendor information the factory reports.
struct FactoryInfo {
  std::string Vendor;
  std::string URL;
  std::string Email;

  bool operator==(const FactoryInfo&) const = default;
};

}  // namespace harmel::plugin
