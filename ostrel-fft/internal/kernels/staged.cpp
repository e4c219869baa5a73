/*
 * Keeps one growing buffer per thread and element type, so repeated calls reuse it until a larger
 * size is requested.
 */
#include "ostrel-fft/internal/kernels/staged.hpp"

#include <memory>
#include <new>

namespace ostrel::fft::kernels::detail {

namespace {

template <class C>
struct ThreadStore {
  std::unique_ptr<C[]> data;
  std::size_t size = 0;
};

}  // namespace

template <class C>
C* stageStorage(std::size_t elements) noexcept {
  thread_local ThreadStore<C> store;
  if (store.size < elements) {
    // A failed allocation leaves the old buffer and size intact; successful growth frees the old
    // buffer, invalidating pointers returned earlier.
    C* grown = new (std::nothrow) C[elements];
    if (grown == nullptr) return nullptr;
    store.data.reset(grown);
    store.size = elements;
  }
  return store.data.get();
}

template Complex64* stageStorage<Complex64>(std::size_t) noexcept;
template Complex128* stageStorage<Complex128>(std::size_t) noexcept;

}  // namespace ostrel::fft::kernels::detail
