#pragma once
// A product as the module registers it at load: its name, the factory's vendor information and
// its plug-in classes.

#include <memory>
#include <string>
#include <vector>

#include "harmel/pkg/plugin/contract/plugin.hpp"
#include "support/error.hpp"

namespace product {

struct Product {
  std::string Name;
  harmel::plugin::FactoryInfo Factory;  // all empty: the binding's default stays
  std::vector<std::shared_ptr<harmel::plugin::Plugin>> Classes;

  // [main-thread & loading] Sets the factory information (unless it is all empty) and registers the
  // classes in order. No classes: nothing changes and nothing fails. A registration error comes
  // back as "<Name>: <error>", still wrapping the binding's error.
  support::Error Register() const;

  // [main-thread & loading] Register; an error is fatal: it is raised as a harmel::plugin::Panic, which
  // aborts the module's loading.
  void MustRegister() const;
};

}  // namespace product
