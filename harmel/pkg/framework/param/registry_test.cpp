/*
 * Checks the registry's order, duplicate handling, lookups by ID and snapshots, on one thread and
 * with a reader running beside the additions. The lookup tests register enough parameters to make
 * the index grow several times, because moving entries to a larger table is where one could get
 * lost.
 */
#include "harmel/pkg/framework/param/registry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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
  // The second 1 ends the call, so 3 is not reached although its ID is free.
  auto err = reg.Add({param(1), param(2), param(1), param(3)});
  EXPECT_EQ(err.Message(), "parameter ID already registered: 1");
  EXPECT_TRUE(support::Is(err, ErrDuplicateID()));
  EXPECT_EQ(reg.Count(), 2);
  EXPECT_EQ(reg.Get(3), nullptr);
  // A null pointer is refused with an error and leaves the count alone.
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
  // Writes through the looked-up pointer; the registry's own read below must see it, as both use
  // the same object.
  found->SetNormalized(0.75);
  EXPECT_EQ(reg.GetNormalized(7), std::make_pair(0.75, true));
  EXPECT_EQ(reg.GetNormalized(8), std::make_pair(0.0, false));
  EXPECT_EQ(reg.GetOK(8), std::make_pair(static_cast<Parameter*>(nullptr), false));
}

// The lookup by ID works through every growth of its index, for IDs near and far apart.
TEST(Registry, LookupsFindEveryParameterAtAnySize) {
  Registry reg;
  std::vector<std::shared_ptr<Parameter>> added;
  for (uint32_t i = 0; i <= 300; ++i) {
    // Every third ID stays small, the others are scattered by a multiplication that wraps at 32
    // bits, and the last is the largest possible ID. The 301 entries take the index from 16 slots
    // to 1024.
    added.push_back(param(i == 300 ? 0xFFFFFFFFu : i % 3 == 0 ? i : i * 0x01000193u));
  }
  for (size_t n = 0; n < added.size(); ++n) {
    ASSERT_TRUE(reg.Add(added[n]).ok());
    // After each addition, the ones so far are found and the next is not yet.
    for (size_t k = 0; k <= n; k += 1 + n / 8) ASSERT_EQ(reg.Get(added[k]->ID), added[k].get());
    // The stride above can skip the newest entry: at n = 300 it is 38 and the last k is 266.
    ASSERT_EQ(reg.Get(added[n]->ID), added[n].get());
    if (n + 1 < added.size()) {
      ASSERT_FALSE(reg.GetOK(added[n + 1]->ID).second) << n;
    }
  }
  EXPECT_EQ(reg.Count(), static_cast<int32_t>(added.size()));
  EXPECT_EQ(reg.Get(12345678u), nullptr);
  EXPECT_EQ(Registry().Get(0), nullptr);  // an empty registry
}

// The audio thread looks parameters up while the main thread adds more; run under
// ThreadSanitizer this shows a race in the lookup.
TEST(Registry, LookupsWhileParametersAreAdded) {
  auto reg = NewRegistry();
  constexpr uint32_t kCount = 2000;
  std::vector<std::shared_ptr<Parameter>> params;
  for (uint32_t id = 0; id < kCount; ++id) params.push_back(param(id * 7));
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!done.load()) {
      for (uint32_t id = 0; id < kCount; id += 13) {
        auto [p, ok] = reg->GetOK(id * 7);
        // A miss is legitimate while additions are still running, so only a hit with the wrong
        // parameter counts.
        if (ok && (p == nullptr || p->ID != id * 7)) wrong.fetch_add(1);
        if (ok) p->SetNormalized(0.5);
      }
    }
  });
  for (const auto& p : params) ASSERT_TRUE(reg->Add(p).ok());
  done.store(true);
  // Joining first ensures that the reader's last counts are in before wrong is checked.
  reader.join();
  EXPECT_EQ(wrong.load(), 0);
  // With all additions finished, a miss is no longer allowed for any ID.
  for (uint32_t id = 0; id < kCount; ++id) ASSERT_EQ(reg->Get(id * 7), params[id].get());
}

TEST(Registry, AllIsASnapshot) {
  Registry reg;
  ASSERT_TRUE(reg.Add(param(1)).ok());
  // Taken between the two additions, so it must stay at one entry while a fresh call returns two.
  auto all = reg.All();
  ASSERT_TRUE(reg.Add(param(2)).ok());
  EXPECT_EQ(all.size(), 1u);
  EXPECT_EQ(reg.All().size(), 2u);
}

}  // namespace
}  // namespace harmel::framework::param
