/*
 * Checks product registration through the binding's own global state: the class table and the
 * factory information. Both outlive a single test, so tests that expect no change take a snapshot
 * first and compare with it afterwards instead of assuming an initial value.
 */
#include "harmel-plugins/internal/product/product.hpp"

#include <gtest/gtest.h>

#include <string>

#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"

namespace product {
namespace {

namespace plugin = harmel::plugin;

// A plug-in with nothing but an identity. Its name is derived from the ID, so the class table can
// be read back by name, and an empty ID makes a class that registration refuses.
class namedPlugin final : public plugin::Plugin {
 public:
  explicit namedPlugin(std::string id) : id_(std::move(id)) {}
  std::shared_ptr<plugin::Processor> CreateProcessor() override { return nullptr; }
  harmel::framework::plugin::Info GetInfo() override {
    harmel::framework::plugin::Info info;
    info.ID = id_;
    info.Name = "Class " + id_;
    return info;
  }

 private:
  std::string id_;
};

std::vector<std::shared_ptr<plugin::Plugin>> classes(std::initializer_list<const char*> ids) {
  std::vector<std::shared_ptr<plugin::Plugin>> out;
  for (const char* id : ids) out.push_back(std::make_shared<namedPlugin>(id));
  return out;
}

std::vector<std::string> tableNames() {
  std::vector<std::string> names;
  // Without a table the list is empty.
  if (const plugin::factoryTable* t = plugin::factoryClasses()) {
    for (const plugin::factoryClass& c : t->classes) names.push_back(c.name);
  }
  return names;
}

TEST(ProductRegister, WithoutClassesChangesNothing) {
  const plugin::factoryTable* table = plugin::factoryClasses();
  const plugin::FactoryInfo info = plugin::globalFactoryInfo();
  // The vendor data is filled in so that applying it by mistake would show in the comparison
  // below.
  Product p{.Name = "Empty", .Factory = {"Someone", "https://someone.example", "a@b"}, .Classes = {}};
  EXPECT_TRUE(p.Register().ok());
  // Compares pointers: the very same table must still be in place, not just an equal one.
  EXPECT_EQ(plugin::factoryClasses(), table);
  EXPECT_EQ(plugin::globalFactoryInfo(), info);
}

TEST(ProductRegister, SetsTheFactoryInfoUnlessAllEmptyAndRegistersInOrder) {
  const plugin::FactoryInfo before = plugin::globalFactoryInfo();
  Product quiet{.Name = "Quiet", .Factory = {}, .Classes = classes({"q.one"})};
  ASSERT_TRUE(quiet.Register().ok());
  EXPECT_EQ(plugin::globalFactoryInfo(), before);
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"Class q.one"}));

  const plugin::FactoryInfo vendor{"Vendor", "https://vendor.example", ""};
  Product loud{.Name = "Loud", .Factory = vendor, .Classes = classes({"l.b", "l.a", "l.c"})};
  ASSERT_TRUE(loud.Register().ok());
  EXPECT_EQ(plugin::globalFactoryInfo(), vendor);
  // The IDs are deliberately unsorted, so any reordering shows. "Class q.one" is gone, since the
  // second registration replaces the table instead of adding to it.
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"Class l.b", "Class l.a", "Class l.c"}));
}

TEST(ProductRegister, ErrorsNameTheProductAndStayRecognizable) {
  const plugin::factoryTable* table = plugin::factoryClasses();
  // The valid class comes first and the empty ID second, hence "class 1" in the message, counted
  // from 0. The table must stay untouched although "b.one" alone would be acceptable.
  Product bad{.Name = "Broken", .Factory = {}, .Classes = classes({"b.one", ""})};
  support::Error err = bad.Register();
  EXPECT_EQ(err.Message(), "Broken: register class 1: plugin ID cannot be empty");
  EXPECT_TRUE(support::Is(err, harmel::framework::plugin::ErrEmptyPluginID()));
  EXPECT_EQ(plugin::factoryClasses(), table);

  try {
    bad.MustRegister();
    ADD_FAILURE() << "MustRegister returned";
  } catch (const plugin::Panic& p) {
    EXPECT_STREQ(p.what(), "Broken: register class 1: plugin ID cannot be empty");
  }
}

}  // namespace
}  // namespace product
