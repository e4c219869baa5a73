/*
 * Exercises entry, typed lookup and deletion on the process-wide table, reading the Panic text to
 * tell one failed lookup from another. The table outlives each test, so new handles are compared
 * with one another, not with fixed numbers, and each test deletes what it entered.
 */
#include "harmel/pkg/plugin/handle_table.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harmel/pkg/plugin/containment.hpp"

namespace harmel::plugin {
namespace {

struct Thing {
  int value = 0;
};
// Needs no members: a lookup compares only the type.
struct OtherThing {};

// The Panic a lookup raises, as text; empty when it raised none.
template <class T>
std::string lookupFailure(uintptr_t h) {
  try {
    (void)handleValue<T>(h);
  } catch (const Panic& p) {
    return p.what();
  }
  return "";
}

TEST(HandleTable, NamesObjectsUntilDeletedAndNeverReusesAHandle) {
  auto thing = std::make_shared<Thing>();
  const uintptr_t a = newHandle(thing);
  const uintptr_t b = newHandle(std::make_shared<Thing>());
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(handleValue<Thing>(a).get(), thing.get());

  EXPECT_TRUE(deleteHandle(a));
  EXPECT_FALSE(deleteHandle(a));
  EXPECT_EQ(lookupFailure<Thing>(a), "plugin: invalid handle " + std::to_string(a));
  EXPECT_EQ(lookupFailure<Thing>(0), "plugin: invalid handle 0");
  // Made after a was deleted, so a table that recycled freed numbers would fail the next check.
  const uintptr_t c = newHandle(std::make_shared<Thing>());
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_TRUE(deleteHandle(b));
  EXPECT_TRUE(deleteHandle(c));
}

TEST(HandleTable, ALookupOfAnotherKindFails) {
  const uintptr_t h = newHandle(std::make_shared<Thing>());
  EXPECT_EQ(lookupFailure<OtherThing>(h),
            "plugin: handle " + std::to_string(h) + " names another kind of object");
  // The mismatch removed nothing; the right type still finds the object.
  EXPECT_EQ(lookupFailure<Thing>(h), "");
  EXPECT_TRUE(deleteHandle(h));
}

TEST(HandleTable, AnObjectFoundOutlivesTheDeletionOfItsHandle) {
  std::weak_ptr<Thing> watch;
  {
    auto owned = std::make_shared<Thing>();
    watch = owned;
    // Moving owned in leaves the table as sole owner, so after the deletion only found keeps the
    // object alive.
    const uintptr_t h = newHandle(std::move(owned));
    std::shared_ptr<Thing> found = handleValue<Thing>(h);
    EXPECT_TRUE(deleteHandle(h));
    EXPECT_FALSE(watch.expired());  // the caller's reference keeps it
    found->value = 7;
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace harmel::plugin
