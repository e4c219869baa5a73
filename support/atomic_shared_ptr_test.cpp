#include "support/atomic_shared_ptr.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace support {
namespace {

// Counts the objects alive, so a double free or a leak shows.
struct counted {
  explicit counted(int v) : value(v) { alive.fetch_add(1); }
  ~counted() { alive.fetch_sub(1); }
  int value;
  static inline std::atomic<int> alive{0};
};

TEST(AtomicSharedPtr, ExchangeAnswersTheReplacedObject) {
  AtomicSharedPtr<counted> p(std::make_shared<counted>(1));
  EXPECT_EQ(p.load()->value, 1);
  std::shared_ptr<counted> old = p.exchange(std::make_shared<counted>(2));
  EXPECT_EQ(old->value, 1);
  EXPECT_EQ(p.load()->value, 2);
  p.store(nullptr);
  EXPECT_EQ(p.load(), nullptr);
  old.reset();
  EXPECT_EQ(counted::alive.load(), 0);
}

// Readers hold what they loaded while writers replace it: every object is whole when read and
// freed exactly once. Meant for the sanitizer builds.
TEST(AtomicSharedPtr, ReadersAndWritersRace) {
  {
    AtomicSharedPtr<counted> p(std::make_shared<counted>(0));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
      readers.emplace_back([&] {
        while (!stop.load()) {
          std::shared_ptr<counted> v = p.load();
          if (!v || v->value < 0) bad.fetch_add(1);
        }
      });
    }
    for (int i = 1; i <= 20000; ++i) p.store(std::make_shared<counted>(i));
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(p.load()->value, 20000);
  }
  EXPECT_EQ(counted::alive.load(), 0);
}

}  // namespace
}  // namespace support
