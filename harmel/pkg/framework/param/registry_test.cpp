#include "harmel/pkg/framework/param/registry.hpp"

#include <gtest/gtest.h>

#include "harmel/pkg/framework/param/builder.hpp"

namespace harmel::framework::param {
namespace {

std::shared_ptr<Parameter> param(uint32_t id) { return New(id, "P" + std::to_string(id)).Build(); }

TEST(Registry, KeepsTheOrderOfAddition) {
  auto reg = NewRegistry();
  ASSERT_TRUE(reg->Add({param(9), param(2), param(5)}).ok());
  ASSERT_EQ(reg->Count(), 3);
  EXPECT_EQ(reg->GetByIndex(0)->ID, 9u);
  EXPECT_EQ(reg->GetByIndex(1)->ID, 2u);
  EXPECT_EQ(reg->GetByIndex(2)->ID, 5u);
  EXPECT_EQ(reg->GetByIndex(3), nullptr);
  EXPECT_EQ(reg->GetByIndex(-1), nullptr);
  auto all = reg->All();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->ID, 9u);
  EXPECT_EQ(all[2]->ID, 5u);
}

TEST(Registry, DuplicateStopsTheAddAndKeepsWhatCameBefore) {
  Registry reg;
  auto err = reg.Add({param(1), param(2), param(1), param(3)});
  EXPECT_EQ(err.Message(), "parameter ID already registered: 1");
  EXPECT_TRUE(support::Is(err, ErrDuplicateID()));
  EXPECT_EQ(reg.Count(), 2);
  EXPECT_EQ(reg.Get(3), nullptr);
  EXPECT_FALSE(reg.Add(std::shared_ptr<Parameter>()).ok());
  EXPECT_EQ(reg.Count(), 2);
}

TEST(Registry, LookupsShareTheParameters) {
  Registry reg;
  auto p = param(7);
  ASSERT_TRUE(reg.Add(p).ok());
  auto [found, ok] = reg.GetOK(7);
  ASSERT_TRUE(ok);
  EXPECT_EQ(found, p.get());
  found->SetNormalized(0.75);
  EXPECT_EQ(reg.GetNormalized(7), std::make_pair(0.75, true));
  EXPECT_EQ(reg.GetNormalized(8), std::make_pair(0.0, false));
  EXPECT_EQ(reg.GetOK(8), std::make_pair(static_cast<Parameter*>(nullptr), false));
}

TEST(Registry, AllIsASnapshot) {
  Registry reg;
  ASSERT_TRUE(reg.Add(param(1)).ok());
  auto all = reg.All();
  ASSERT_TRUE(reg.Add(param(2)).ok());
  EXPECT_EQ(all.size(), 1u);
  EXPECT_EQ(reg.All().size(), 2u);
}

}  // namespace
}  // namespace harmel::framework::param
