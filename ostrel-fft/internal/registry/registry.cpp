/*
 * Stores codelets by transform size and picks the first one in rank order that the processor can
 * run. Register copies the current index, swaps in a new list for one size and publishes the
 * result, while Lookup works on whichever snapshot it loaded. Replaced snapshots and lists stay
 * linked through their older pointers until the destructor frees them.
 */
#include "ostrel-fft/internal/registry/registry.hpp"

#include <algorithm>

namespace ostrel::fft::registry {

bool CPUSupports(const cpu::Features& f, fftypes::SIMDLevel level) {
  // Overrides the detected features, so even a supported SIMD level is turned down.
  if (f.ForceGeneric) {
    return level == fftypes::SIMDNone;
  }
  switch (level) {
    case fftypes::SIMDNone:
      return true;
    case fftypes::SIMDSSE2:
      return f.HasSSE2;
    case fftypes::SIMDSSE3:
      return f.HasSSE3;
    case fftypes::SIMDAVX2:
      return cpu::UsesAVX2(f);
    case fftypes::SIMDAVX512:
      return f.HasAVX512;
    case fftypes::SIMDNEON:
      return f.HasNEON;
    default:
      return false;
  }
}

template <class C>
const typename CodeletRegistry<C>::List* CodeletRegistry<C>::Snapshot::find(std::int64_t size) const {
  // lower_bound yields the first size not below the wanted one: among 4 and 16, a search for 8
  // stops at 16, and the equality test turns that into null.
  auto it = std::lower_bound(bySize.begin(), bySize.end(), size,
                             [](const auto& p, std::int64_t s) { return p.first < s; });
  return it != bySize.end() && it->first == size ? it->second : nullptr;
}

template <class C>
CodeletRegistry<C>::~CodeletRegistry() {
  for (const Snapshot* s = codelets_.load(std::memory_order_relaxed); s != nullptr;) {
    // The link is read before the delete, as it lies in the object being freed.
    const Snapshot* older = s->olderSnapshot;
    delete s;
    s = older;
  }
  for (const List* l = lists_; l != nullptr;) {
    const List* older = l->olderList;
    delete l;
    l = older;
  }
}

template <class C>
void CodeletRegistry<C>::Create() {
  std::lock_guard<std::mutex> lock(mu_);
  // Relaxed is enough here because codelets_ is stored only under mu_.
  if (codelets_.load(std::memory_order_relaxed) == nullptr) {
    codelets_.store(new Snapshot(), std::memory_order_release);
  }
}

template <class C>
void CodeletRegistry<C>::Register(const Entry& e) {
  std::lock_guard<std::mutex> lock(mu_);
  const Snapshot* cur = codelets_.load(std::memory_order_relaxed);
  auto* next = new Snapshot();
  next->olderSnapshot = cur;
  // The lists are shared with the old snapshot, never copied.
  if (cur != nullptr) {
    // Room for one more size, so the insert below does not reallocate.
    next->bySize.reserve(cur->bySize.size() + 1);
    next->bySize.assign(cur->bySize.begin(), cur->bySize.end());
  }
  // A new list is made even for a known size, since readers may be scanning the published one.
  auto* list = new List();
  list->olderList = lists_;
  lists_ = list;
  auto slot = std::lower_bound(next->bySize.begin(), next->bySize.end(), e.Size,
                               [](const auto& p, std::int64_t s) { return p.first < s; });
  const bool present = slot != next->bySize.end() && slot->first == e.Size;
  if (present) {
    list->entries.reserve(slot->second->entries.size() + 1);
    list->entries.assign(slot->second->entries.begin(), slot->second->entries.end());
  }
  list->entries.push_back(e);
  // Stable: an entry that ties with earlier ones goes behind them.
  std::stable_sort(list->entries.begin(), list->entries.end(), [](const Entry& a, const Entry& b) {
    const int ra = Rank(a);
    const int rb = Rank(b);
    return ra != rb ? ra > rb : a.Priority > b.Priority;
  });
  if (present) {
    // Changes the unpublished copy only; the older snapshot keeps its own list.
    slot->second = list;
  } else {
    next->bySize.insert(slot, {e.Size, list});
  }
  // Pairs with the acquire load in Lookup: a reader that sees this pointer also sees the finished
  // snapshot and lists.
  codelets_.store(next, std::memory_order_release);
}

template <class C>
const typename CodeletRegistry<C>::Entry* CodeletRegistry<C>::Lookup(std::int64_t size,
                                                                     const cpu::Features& f) const {
  const Snapshot* s = codelets_.load(std::memory_order_acquire);
  if (s == nullptr) {
    return nullptr;
  }
  const List* list = s->find(size);
  if (list == nullptr) {
    return nullptr;
  }
  for (const Entry& e : list->entries) {
    // The list is sorted by rank first, so a negative priority can stand ahead of usable entries
    // and is skipped rather than ending the scan.
    if (e.Priority >= 0 && CPUSupports(f, e.SIMDLevel)) {
      return &e;
    }
  }
  return nullptr;
}

// The member templates are defined in this source file, so both element types are instantiated
// here for other users to link against.
template class CodeletRegistry<fftypes::Complex64>;
template class CodeletRegistry<fftypes::Complex128>;

constinit support::Immortal<CodeletRegistry<fftypes::Complex64>> Registry64;
constinit support::Immortal<CodeletRegistry<fftypes::Complex128>> Registry128;

void InitRegistries() {
  Registry64.value.Create();
  Registry128.value.Create();
}

}  // namespace ostrel::fft::registry
