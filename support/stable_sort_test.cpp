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

// Sorted input of k runs of the same key range concatenated: the shape of changes gathered
// queue by queue, each queue already in order.
std::vector<Item> interleavedRuns(int n, int k, std::mt19937& rng) {
  std::vector<Item> items(n);
  int seq = 0;
  for (int r = 0; r < k; ++r) {
    const int begin = n * r / k, end = n * (r + 1) / k;
    for (int i = begin; i < end; ++i) items[i] = {static_cast<int>(rng() % 64), 0};
    std::sort(items.begin() + begin, items.begin() + end,
              [](const Item& x, const Item& y) { return x.key < y.key; });
    for (int i = begin; i < end; ++i) items[i].seq = seq++;
  }
  return items;
}

TEST(StableSort, WithScratchMatchesStdStableSort) {
  std::mt19937 rng(2);
  auto less = [](const Item& x, const Item& y) noexcept { return x.key < y.key; };
  static_assert(noexcept(StableSort(std::span<Item>(), std::span<Item>(), less)));
  enum Shape { Random, Runs1, Runs2, Runs3, Runs7, Descending };
  for (Shape shape : {Random, Runs1, Runs2, Runs3, Runs7, Descending}) {
    for (int n : {0, 1, 2, 3, 17, 1000}) {
      std::vector<Item> a;
      switch (shape) {
        case Random:
          for (int i = 0; i < n; ++i) a.push_back({static_cast<int>(rng() % 8), i});
          break;
        case Runs1: a = interleavedRuns(n, 1, rng); break;
        case Runs2: a = interleavedRuns(n, 2, rng); break;
        case Runs3: a = interleavedRuns(n, 3, rng); break;
        case Runs7: a = interleavedRuns(n, 7, rng); break;
        case Descending:
          for (int i = 0; i < n; ++i) a.push_back({(n - i) / 2, i});  // pairs of equal keys
          break;
      }
      auto want = a;
      std::stable_sort(want.begin(), want.end(), less);
      for (size_t room : {size_t(n), size_t(n) + 5, size_t(n) / 2}) {  // half: too little
        auto got = a;
        std::vector<Item> scratch(room, Item{-1, -1});
        StableSort(std::span<Item>(got), std::span<Item>(scratch), less);
        for (int i = 0; i < n; ++i) {
          ASSERT_EQ(got[i].key, want[i].key) << "shape " << shape << " n " << n << " at " << i;
          ASSERT_EQ(got[i].seq, want[i].seq) << "shape " << shape << " n " << n << " at " << i;
        }
      }
    }
  }
}

// An element that counts how often it is moved.
long moves = 0;
struct Counted {
  int key = 0;
  Counted() = default;
  explicit Counted(int k) : key(k) {}
  Counted(Counted&& o) noexcept : key(o.key) { ++moves; }
  Counted& operator=(Counted&& o) noexcept {
    key = o.key;
    ++moves;
    return *this;
  }
};

// Two queues of 8192 points each, gathered one after the other: the insertion sort needs tens
// of millions of moves here; merging needs one pass and the copy back.
TEST(StableSort, WithScratchMovesLinearlyOnFewRuns) {
  constexpr int kHalf = 8192;
  std::vector<Counted> items, scratch(2 * kHalf);
  for (int q = 0; q < 2; ++q)
    for (int i = 0; i < kHalf; ++i) items.emplace_back(2 * i + q);
  auto less = [](const Counted& x, const Counted& y) noexcept { return x.key < y.key; };
  moves = 0;
  StableSort(std::span<Counted>(items), std::span<Counted>(scratch), less);
  EXPECT_LE(moves, 2 * 2 * kHalf);
  for (int i = 0; i < 2 * kHalf; ++i) ASSERT_EQ(items[i].key, i);

  moves = 0;  // sorted input is left alone
  StableSort(std::span<Counted>(items), std::span<Counted>(scratch), less);
  EXPECT_EQ(moves, 0);
}

}  // namespace
}  // namespace support
