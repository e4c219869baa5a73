#include "support/stable_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace support {
namespace {

struct Item {
  int key;
  int seq;
};

TEST(StableSort, MatchesStdStableSortOnRandomInput) {
  std::mt19937 rng(1);
  for (int n : {0, 1, 2, 3, 17, 200}) {
    std::vector<Item> a(n);
    for (int i = 0; i < n; ++i) a[i] = {static_cast<int>(rng() % 8), i};
    auto b = a;
    auto less = [](const Item& x, const Item& y) { return x.key < y.key; };
    StableSort(std::span<Item>(a), less);
    std::stable_sort(b.begin(), b.end(), less);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(a[i].key, b[i].key);
      EXPECT_EQ(a[i].seq, b[i].seq);
    }
  }
}

}  // namespace
}  // namespace support
