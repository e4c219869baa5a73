#include "support/cow_map.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace support {
namespace {

TEST(CowMap, UpdatePublishesACopyAndLeavesHeldSnapshotsAlone) {
  CowMap<int, int> m;
  std::shared_ptr<const std::map<int, int>> empty = m.Load();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(m.Update([](std::map<int, int>& next) {
    next[1] = 10;
    return true;
  }));
  std::shared_ptr<const std::map<int, int>> one = m.Load();
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(one->at(1), 10);

  // An abandoned edit publishes nothing, whatever it did to its copy.
  EXPECT_FALSE(m.Update([](std::map<int, int>& next) {
    next.clear();
    return false;
  }));
  EXPECT_EQ(m.Load(), one);
}

// Readers load while a writer publishes; run under ThreadSanitizer this shows any race in the
// snapshot pointer.
TEST(CowMap, ReadersSeeWholeSnapshotsWhileAWriterPublishes) {
  CowMap<int, int> m;
  constexpr int kUpdates = 500;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        std::shared_ptr<const std::map<int, int>> snap = m.Load();
        // Every snapshot holds the keys 0 .. n-1, each mapped to n.
        const int n = static_cast<int>(snap->size());
        for (const auto& [k, v] : *snap) {
          if (k >= n || v != n) torn.fetch_add(1);
        }
      }
    });
  }
  for (int i = 1; i <= kUpdates; ++i) {
    m.Update([i](std::map<int, int>& next) {
      for (auto& kv : next) kv.second = i;
      next[i - 1] = i;
      return true;
    });
  }
  done.store(true);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(m.Load()->size(), static_cast<size_t>(kUpdates));
}

}  // namespace
}  // namespace support
