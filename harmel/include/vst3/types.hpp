#pragma once
// Basic types, result codes and identifier helpers of the VST 3 binary interface (Linux x86-64).
//
// Everything here is plain data with the published layout: System V calling convention, natural
// alignment, no packing. References of the published signatures are pointers at this level.

#include <cstdint>
#include <cstring>

namespace harmel::vst3abi {

using tresult = int32_t;
using TBool = uint8_t;
using char8 = char;
using char16 = char16_t;
using String128 = char16[128];
using FIDString = const char*;  // 16 raw TUID bytes, or NUL-terminated text (view and platform types)
using TUID = uint8_t[16];
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using TSamples = int64_t;
using CtrlNumber = int16_t;
using ScaleFactor = float;
using TimerInterval = uint64_t;  // milliseconds
using FileDescriptor = int;
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using UnitID = int32_t;
using ProgramListID = int32_t;

static_assert(sizeof(TUID) == 16);
static_assert(sizeof(String128) == 256);
static_assert(sizeof(char16) == 2);

// Result codes (Linux values).
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
inline constexpr tresult kNoInterface = -1;

// A TUID initialiser from the four 32-bit words of an identifier, each most significant byte
// first (the Linux layout: no swapping of the first half).
#define HARMEL_VST3_TUID_WORD(w)                                            \
  static_cast<uint8_t>(static_cast<uint32_t>(w) >> 24),                     \
      static_cast<uint8_t>(static_cast<uint32_t>(w) >> 16),                 \
      static_cast<uint8_t>(static_cast<uint32_t>(w) >> 8),                  \
      static_cast<uint8_t>(static_cast<uint32_t>(w))
#define HARMEL_VST3_TUID(w1, w2, w3, w4)                                    \
  {                                                                         \
    HARMEL_VST3_TUID_WORD(w1), HARMEL_VST3_TUID_WORD(w2),                   \
        HARMEL_VST3_TUID_WORD(w3), HARMEL_VST3_TUID_WORD(w4)                \
  }

// True when the 16 bytes at iid are id. A NULL iid equals nothing.
inline bool TUIDEquals(const void* iid, const TUID id) noexcept {
  return iid != nullptr && std::memcmp(iid, id, sizeof(TUID)) == 0;
}

}  // namespace harmel::vst3abi
