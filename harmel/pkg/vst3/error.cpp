/*
 * Turns codes into text and into error values that support::Is can compare by code. NewError and
 * NewStreamError wrap the two error classes in shared pointers; a StreamError also carries an
 * ErrStreamFailure error as its cause.
 */
#include "harmel/pkg/vst3/error.hpp"

#include <memory>
#include <utility>

#include "support/format.hpp"

namespace harmel::vst3 {

const char* ErrorText(int32_t code) noexcept {
  switch (code) {
    case ErrNotImplemented: return "not implemented";
    case ErrInvalidArgument: return "invalid argument";
    case ErrNilStream: return "nil stream";
    case ErrShortRead: return "short read";
    case ErrInvalidLength: return "invalid length";
    case ErrStreamFailure: return "stream failure";
    case ErrShortWrite: return "short write";
    default: return "unknown error";
  }
}

// A StreamError target fails the cast, so only another Error with the same code matches, whatever
// its text.
bool Error::Matches(const support::ErrorValue& target) const {
  const auto* other = dynamic_cast<const Error*>(&target);
  return other != nullptr && other->code_ == code_;
}

support::Error NewError(int32_t code) {
  return support::Error(std::make_shared<Error>(code));
}

// The cause is stored because Unwrap returns a span over it.
StreamError::StreamError(std::string op, int32_t code)
    : Op(std::move(op)), Code(code), cause_(NewError(ErrStreamFailure)) {}

std::string StreamError::Message() const {
  // The cast keeps negative results unsigned: -1 prints as 0xFFFFFFFF.
  return support::Sprintf("vst3: stream %s failed with tresult 0x%08X", Op, static_cast<uint32_t>(Code));
}

support::Error NewStreamError(std::string op, int32_t code) {
  return support::Error(std::make_shared<StreamError>(std::move(op), code));
}

}  // namespace harmel::vst3
