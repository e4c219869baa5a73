/*
 * Checks that Lazy runs its builder once, whether it returns or throws, by counting runs in a
 * shared counter that each test resets first.
 */
#include "support/lazy.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace support {
namespace {

std::atomic<int> builds{0};

std::string buildText() {
  builds++;
  return std::string(64, 'x');  // long enough to live on the heap
}

std::string buildFailure() {
  builds++;
  throw std::runtime_error("broken asset");
}

TEST(Lazy, ConcurrentFirstCallsBuildOnceAndShareTheValue) {
  builds = 0;
  // constinit makes compilation fail if Lazy ever stops being constant-initialised.
  static constinit Lazy<std::string> lazy{buildText};
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); i++)
    threads.emplace_back([&, i] { seen[i] = &lazy.Get(); });
  // Each thread writes only its own slot, so joining is all the checks below need before reading
  // seen.
  for (auto& t : threads) t.join();
  EXPECT_EQ(builds, 1);
  for (const std::string* s : seen) {
    // Equal addresses prove one shared object; equal text alone would also pass for copies.
    EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(*s, std::string(64, 'x'));
  }
}

TEST(Lazy, AFailedBuildIsRaisedAgainToEveryCallerWithoutRebuilding) {
  builds = 0;
  static constinit Lazy<std::string> lazy{buildFailure};
  for (int i = 0; i < 3; i++) {
    try {
      lazy.Get();
      ADD_FAILURE() << "no exception on call " << i;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "broken asset");
    }
  }
  EXPECT_EQ(builds, 1);
}

}  // namespace
}  // namespace support
