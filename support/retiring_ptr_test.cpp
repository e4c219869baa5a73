#include "support/retiring_ptr.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace support {
namespace {

struct counted {
  explicit counted(int v, std::atomic<int>* live) : value(v), live(live) { ++*live; }
  ~counted() { --*live; }
  int value;
  std::atomic<int>* live;
};

using Ptr = RetiringPtr<counted>;

std::shared_ptr<counted> make(int v, std::atomic<int>& live) {
  return std::make_shared<counted>(v, &live);
}

TEST(RetiringPtr, ReplacedObjectsLiveUntilTheirReadersClose) {
  std::atomic<int> live{0};
  Ptr p;
  EXPECT_TRUE(p.Publish(make(1, live)).empty());
  {
    const Ptr::Reader r(p);
    EXPECT_TRUE(p.Publish(make(2, live)).empty());
    EXPECT_EQ(r->value, 1);  // the reader keeps what it found
    EXPECT_EQ(live.load(), 2);
    EXPECT_EQ(p.Retired(), 1u);
    EXPECT_TRUE(p.Collect().empty());
    EXPECT_EQ(Ptr::Reader(p)->value, 2);  // later readers see the new one
  }
  EXPECT_EQ(live.load(), 2);  // closing a reader frees nothing
  {
    // Handed back, not freed: the writer drops it where it likes (after its mutex).
    Ptr::Garbage g = p.Collect();
    EXPECT_FALSE(g.empty());
    EXPECT_EQ(p.Retired(), 0u);
    EXPECT_EQ(live.load(), 2);
  }
  EXPECT_EQ(live.load(), 1);
  EXPECT_EQ(p.Current()->value, 2);
}

// Readers that overlap, so one is always open (several audio threads, or one processing back
// to back): each retired object is freed once the readers open at its retirement have closed,
// whatever opened after.
TEST(RetiringPtr, ReadersOpenedLaterNeverHoldUpARetiredObject) {
  std::atomic<int> live{0};
  Ptr p;
  (void)p.Publish(make(0, live));
  std::optional<Ptr::Reader> readers[2];
  readers[0].emplace(p);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    std::optional<Ptr::Reader>& older = readers[(i - 1) % 2];
    std::optional<Ptr::Reader>& newer = readers[i % 2];
    EXPECT_TRUE(p.Publish(make(i, live)).empty());  // the older reader may hold i - 1
    newer.emplace(p);
    EXPECT_EQ((*newer)->value, i);
    older.reset();
    EXPECT_FALSE(p.Collect().empty());  // freed while newer is still open
    EXPECT_EQ(live.load(), 1);
  }
  readers[1].reset();
  EXPECT_TRUE(p.Collect().empty());
  EXPECT_EQ(live.load(), 1);
}

// A reader opened before two replacements, in the epoch a later flip returns to, still holds
// what it found.
TEST(RetiringPtr, ALongReaderKeepsItsObjectThroughLaterFlips) {
  std::atomic<int> live{0};
  Ptr p;
  (void)p.Publish(make(0, live));
  (void)p.Publish(make(1, live));  // 0 freed: no reader
  EXPECT_EQ(live.load(), 1);
  const Ptr::Reader longReader(p);  // holds 1
  for (int i = 2; i <= 4; ++i) {
    (void)p.Publish(make(i, live));
    (void)p.Collect();
  }
  EXPECT_EQ(longReader->value, 1);
  EXPECT_GE(live.load(), 2);
  EXPECT_EQ(p.Retired(), static_cast<size_t>(live.load() - 1));
}

TEST(RetiringPtr, TakeAllHandsBackEverythingRetired) {
  std::atomic<int> live{0};
  Ptr p;
  (void)p.Publish(make(0, live));
  {
    const Ptr::Reader r(p);
    (void)p.Publish(make(1, live));
    (void)p.Publish(make(2, live));
  }
  EXPECT_EQ(live.load(), 3);
  (void)p.TakeAll();
  EXPECT_EQ(live.load(), 1);
  EXPECT_EQ(p.Retired(), 0u);
}

// Readers on two threads whose reads overlap, a writer on a third: every reader sees a whole,
// live object, and once the readers stop everything retired is freed. Meant to run under the
// thread and address sanitizers too.
TEST(RetiringPtr, ReadersNeverSeeAFreedObject) {
  std::atomic<int> live{0};
  Ptr p;
  std::mutex writers;
  (void)p.Publish(make(0, live));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  const auto read = [&] {
    while (!stop.load()) {
      const Ptr::Reader r(p);
      if (!r || r->value < 0 || r->live != &live) bad.fetch_add(1);
    }
  };
  std::thread a(read);
  std::thread b(read);
  for (int i = 1; i <= 5000; ++i) {
    Ptr::Garbage garbage;
    std::lock_guard lock(writers);
    garbage = p.Publish(make(i, live));
  }
  stop = true;
  a.join();
  b.join();
  EXPECT_EQ(bad.load(), 0);
  (void)p.Collect();
  (void)p.Collect();
  EXPECT_EQ(p.Retired(), 0u);
  EXPECT_EQ(live.load(), 1);
}

}  // namespace
}  // namespace support
