#pragma once
// The process road: what componentImpl::Process does with one host block on the audio thread.
//
// The road fills the current process context (sample rate, transport, channel views per bus,
// note events, parameter changes), carries out a pending program selection, and hands the block
// to the processor whole, or in chunks cut at the sample offsets of the parameter changes with
// each group of changes applied between chunks. The controls a program switch rewrites go back
// to the host in the block's output parameter changes. It allocates nothing in the steady state, takes
// no component lock and never logs.

#include <cstdint>

#include "support/error.hpp"

namespace harmel::plugin {

// The road's errors, compared by identity. They are made without allocating, so the audio
// thread may return them.
const support::Error& errNilProcessData() noexcept;   // "process: nil process data"
const support::Error& errNoProcessConfig() noexcept;  // "process: processing not set up"
// "process: host requested an unsupported sample size"
const support::Error& errSampleSize() noexcept;

// A host note velocity (0 .. 1) as a MIDI velocity: v * 127 rounded half away from zero,
// limited to 0 .. 127; NaN and negative values give 0.
uint8_t velocityToMIDI(float v) noexcept;

}  // namespace harmel::plugin
