/*
 * Checks that errors stay recognisable by identity and by value after wrapping and joining, that
 * joins drop empty errors, and that Result tells a value from an error. Causes are wrapped through
 * Errorf, so these tests also rely on how the formatter treats %w.
 */
#include "support/error.hpp"

#include <gtest/gtest.h>

#include "support/format.hpp"

namespace support {
namespace {

TEST(Error, WrapKeepsIdentityThroughChains) {
  Error sentinel = New("invalid length");
  Error other = New("invalid length");
  // Two levels of wrapping, so Is() has to recurse twice before it meets sentinel.
  Error wrapped = Errorf("read state: %w", Errorf("chunk %d: %w", 3, sentinel));
  EXPECT_EQ(wrapped.Message(), "read state: chunk 3: invalid length");
  EXPECT_TRUE(Is(wrapped, sentinel));
  EXPECT_FALSE(Is(wrapped, other));  // same text, other identity
  EXPECT_FALSE(Is(Error(), sentinel));
  EXPECT_TRUE(Is(Error(), Error()));
  // %v formats the message but does not wrap.
  EXPECT_FALSE(Is(Errorf("x: %v", sentinel), sentinel));
}

TEST(Error, JoinListsMessagesInOrderAndSkipsEmpty) {
  Error a = New("first"), b = New("second");
  EXPECT_TRUE(Join({Error(), Error()}).ok());
  Error j = Join({a, Error(), b});
  EXPECT_EQ(j.Message(), "first\nsecond");
  EXPECT_TRUE(Is(j, a));
  EXPECT_TRUE(Is(j, b));
  EXPECT_TRUE(Is(Errorf("builder errors: %w", j), b));
}

struct CodeError final : ErrorValue {
  explicit CodeError(int c) : code(c) {}
  int code;
  std::string Message() const override { return "code " + std::to_string(code); }
  // The cast gives null for other error types, so only a CodeError with an equal code matches.
  bool Matches(const ErrorValue& t) const override {
    auto* o = dynamic_cast<const CodeError*>(&t);
    return o && o->code == code;
  }
};

TEST(Error, ValueComparisonAndAs) {
  Error e = Errorf("ctx: %w", Error(std::make_shared<CodeError>(-5)));
  // The two errors are separate allocations, so identity fails and Matches() has to decide.
  EXPECT_TRUE(Is(e, Error(std::make_shared<CodeError>(-5))));
  EXPECT_FALSE(Is(e, Error(std::make_shared<CodeError>(-4))));
  ASSERT_NE(As<CodeError>(e), nullptr);
  EXPECT_EQ(As<CodeError>(e)->code, -5);
}

TEST(Result, HoldsValueOrError) {
  Result<int> r = 7;
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, 7);
  Result<int> f = New("bad");
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.error().Message(), "bad");
}

}  // namespace
}  // namespace support
