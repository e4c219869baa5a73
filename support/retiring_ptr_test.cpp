#include "support/retiring_ptr.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace support {
namespace {

struct counted {
  explicit counted(int v, std::atomic<int>* live) : value(v), live(live) { ++*live; }
  ~counted() { --*live; }
  int value;
  std::atomic<int>* live;
};

TEST(RetiringPtr, ReplacedObjectsLiveUntilNoReaderIsOpen) {
  std::atomic<int> live{0};
  RetiringPtr<counted> p;
  p.Publish(std::make_shared<counted>(1, &live));
  {
    const RetiringPtr<counted>::Reader r(p);
    p.Publish(std::make_shared<counted>(2, &live));
    EXPECT_EQ(r->value, 1);  // the reader keeps what it found
    EXPECT_EQ(live.load(), 2);
    EXPECT_EQ(p.Retired(), 1u);
    EXPECT_FALSE(p.Collect());
    EXPECT_EQ(RetiringPtr<counted>::Reader(p)->value, 2);  // later readers see the new one
  }
  EXPECT_EQ(live.load(), 2);  // closing a reader frees nothing
  EXPECT_TRUE(p.Collect());
  EXPECT_EQ(live.load(), 1);
  EXPECT_EQ(p.Current()->value, 2);
}

// Readers on one thread, a writer on another: every reader sees a whole, live object. Meant to
// run under ThreadSanitizer too.
TEST(RetiringPtr, ReadersNeverSeeAFreedObject) {
  std::atomic<int> live{0};
  RetiringPtr<counted> p;
  std::mutex writers;
  p.Publish(std::make_shared<counted>(0, &live));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const RetiringPtr<counted>::Reader r(p);
      if (!r || r->value < 0 || r->live != &live) bad.fetch_add(1);
    }
  });
  for (int i = 1; i <= 5000; ++i) {
    std::lock_guard lock(writers);
    p.Publish(std::make_shared<counted>(i, &live));
  }
  stop = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_TRUE(p.Collect());
  EXPECT_EQ(live.load(), 1);
}

}  // namespace
}  // namespace support
