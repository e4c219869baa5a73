/*
 * Builds plain and joined error values and searches an error's causes. Is() recurses depth first
 * through Unwrap(), so it reaches errors inside a join and inside a wrapped cause alike.
 */
#include "support/error.hpp"

namespace support {
namespace {

class TextError final : public ErrorValue {
 public:
  explicit TextError(std::string message) : message_(std::move(message)) {}
  std::string Message() const override { return message_; }

 private:
  std::string message_;
};

class JoinError final : public ErrorValue {
 public:
  explicit JoinError(std::vector<Error> errs) : errs_(std::move(errs)) {}
  std::string Message() const override {
    std::string out;
    for (size_t i = 0; i < errs_.size(); ++i) {
      if (i) out += '\n';
      out += errs_[i].Message();
    }
    return out;
  }
  std::span<const Error> Unwrap() const override { return errs_; }

 private:
  std::vector<Error> errs_;
};

}  // namespace

Error New(std::string message) {
  return Error(std::make_shared<TextError>(std::move(message)));
}

bool Is(const Error& err, const Error& target) {
  // An empty error matches only another empty one; returning here also keeps the value()
  // dereferences below from touching null.
  if (!err || !target) return err.SameAs(target);
  if (err.SameAs(target) || err.value()->Matches(*target.value())) return true;
  for (const Error& e : err.Unwrap()) {
    if (Is(e, target)) return true;
  }
  return false;
}

Error Join(std::vector<Error> errs) {
  std::vector<Error> kept;
  for (auto& e : errs) {
    if (e) kept.push_back(std::move(e));
  }
  if (kept.empty()) return Error();
  // A single kept error is still put in a JoinError, so Is() finds it but SameAs() does not.
  return Error(std::make_shared<JoinError>(std::move(kept)));
}

}  // namespace support
