#pragma once
// FUnknown: reference counting and interface queries, slots 0..2 of every interface.

#include <cstddef>

#include "harmel/include/vst3/types.hpp"

namespace harmel::vst3abi {

inline constexpr TUID FUnknown_iid = HARMEL_VST3_TUID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

struct FUnknown;
struct FUnknownVtbl {
  // Answers the object's interface iid in *obj with one more reference, or kNoInterface. [any-thread]
  tresult (*queryInterface)(FUnknown* self, const TUID iid, void** obj);
  // Adds a reference; answers the new count. [any-thread]
  uint32_t (*addRef)(FUnknown* self);
  // Drops a reference, freeing the object at 0; answers the new count. [any-thread]
  uint32_t (*release)(FUnknown* self);
};
struct FUnknown {
  const FUnknownVtbl* lpVtbl;
};

static_assert(sizeof(FUnknownVtbl) == 3 * sizeof(void*));
static_assert(offsetof(FUnknownVtbl, release) == 16);

}  // namespace harmel::vst3abi
