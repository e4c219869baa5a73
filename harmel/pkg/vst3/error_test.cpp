/*
 * Checks the texts of both error classes and that comparison works by code, also through wrapped
 * errors. Each test builds errors with the factory functions and asks support::Is or support::As
 * about them.
 */
#include "harmel/pkg/vst3/error.hpp"

#include <gtest/gtest.h>

#include "support/format.hpp"

namespace harmel::vst3 {
namespace {

// The codes 0, 1 and -8 lie just outside the listed range of -1 to -7 and must reach the default
// text.
TEST(Error, TextsOfEveryCode) {
  const struct {
    int32_t code;
    const char* text;
  } cases[] = {
      {-1, "not implemented"}, {-2, "invalid argument"}, {-3, "nil stream"},   {-4, "short read"},
      {-5, "invalid length"},  {-6, "stream failure"},   {-7, "short write"},  {0, "unknown error"},
      {-8, "unknown error"},   {1, "unknown error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NewError(c.code).Message(), c.text) << c.code;
    EXPECT_STREQ(ErrorText(c.code), c.text) << c.code;
  }
}

TEST(Error, ComparesByValueThroughWrapping) {
  const support::Error wrapped = support::Errorf("set component state: %w", NewError(ErrInvalidLength));
  EXPECT_TRUE(support::Is(wrapped, NewError(ErrInvalidLength)));
  EXPECT_FALSE(support::Is(wrapped, NewError(ErrShortRead)));
  EXPECT_TRUE(support::Is(NewError(ErrInvalidArgument), NewError(ErrInvalidArgument)));
  // Equal text is not enough: the target here is not an Error, so the cast in Matches fails.
  EXPECT_FALSE(support::Is(NewError(ErrInvalidArgument), support::New("invalid argument")));
}

TEST(StreamError, TextShowsTheResultAsUnsignedHexAndUnwrapsToStreamFailure) {
  const struct {
    const char* op;
    int32_t code;
    const char* text;
  } cases[] = {
      {"write", 1, "vst3: stream write failed with tresult 0x00000001"},
      {"read", -1, "vst3: stream read failed with tresult 0xFFFFFFFF"},
      {"seek", 0x7ABCDEF0, "vst3: stream seek failed with tresult 0x7ABCDEF0"},
  };
  for (const auto& c : cases) {
    const support::Error err = NewStreamError(c.op, c.code);
    EXPECT_EQ(err.Message(), c.text);
    EXPECT_TRUE(support::Is(err, NewError(ErrStreamFailure)));
    EXPECT_FALSE(support::Is(err, NewError(ErrShortRead)));
    // se is used after the temporary wrapper is gone, so it must point at the StreamError that err
    // keeps alive.
    const auto* se = support::As<StreamError>(support::Errorf("load: %w", err));
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(se->Op, c.op);
    EXPECT_EQ(se->Code, c.code);
  }
}

}  // namespace
}  // namespace harmel::vst3
