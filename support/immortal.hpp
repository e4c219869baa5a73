#pragma once
// A process-wide object that is built at compile time and never destroyed.
//
// Hosts may still call into the module from their audio or UI threads while the process runs
// its exit handlers; a table destroyed by those handlers would then be read after its end.
// Immortal<T> keeps T alive until the process is gone (T must be constant-initialisable).

#include <utility>

namespace support {

template <class T>
union Immortal {
  constexpr Immortal() noexcept : value() {}
  ~Immortal() {}  // deliberately leaves value alive
  T value;
};

}  // namespace support
