/*
 * Throws different kinds of failure inside the recover forms and checks both the answer and the
 * text on standard error. stderrOf wraps each logging test, so the results are set inside its
 * lambda and the log is compared afterwards.
 */
#include "harmel/pkg/plugin/containment.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace harmel::plugin {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs f with standard error captured and answers what it wrote.
template <class F>
std::string stderrOf(F&& f) {
  ::testing::internal::CaptureStderr();
  // f must return normally, because the capture is ended only by the call after it.
  f();
  return ::testing::internal::GetCapturedStderr();
}

[[noreturn]] void failDeepInside() { throw Panic("index out of range [3] with length 2"); }

TEST(Containment, FailureIsLoggedAndAnswersTheFallback) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*raise)();
    const char* value;
  };
  const Case cases[] = {
      {"panic", [] { failDeepInside(); }, "index out of range [3] with length 2"},
      {"standard exception", [] { throw std::runtime_error("boom"); }, "boom"},
      {"text", [] { throw "plain text"; }, "plain text"},
      {"anything else", [] { throw 42; }, "unknown failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at 0, which is also what the body would return, so a 1 can come only from the
    // fallback.
    int32_t result = 0;
    const std::string log = stderrOf([&] {
      result = recoverPanicResult("GoAudioProcess", [&]() -> int32_t {
        c.raise();
        return 0;
      });
    });
    EXPECT_EQ(result, 1);
    const std::string head = std::string("harmel: panic in GoAudioProcess: ") + c.value + "\n";
    EXPECT_THAT(log, StartsWith(head));
    // A stack follows the line, and the record ends with an empty line.
    EXPECT_GT(log.size(), head.size() + 2);
    // The last frame's own line break followed by the empty line gives two in a row.
    EXPECT_EQ(log.substr(log.size() - 2), "\n\n");
  }
}

TEST(Containment, ValueAndVoidForms) {
  std::string log = stderrOf([] {
    EXPECT_EQ(recoverPanicValue<double>("GoEditControllerGetParamNormalized", 0.0,
                                        []() -> double { throw Panic("nil component"); }),
              0.0);
    // The fallback's type is named explicitly, since nullptr alone would not give a void pointer.
    EXPECT_EQ(recoverPanicValue<void*>("GoCreateInstance", nullptr,
                                       []() -> void* { throw std::bad_alloc(); }),
              nullptr);
    recoverPanic("GoReleaseComponent", [] { throw Panic("terminate failed"); });
  });
  EXPECT_THAT(log, HasSubstr("harmel: panic in GoEditControllerGetParamNormalized: nil component\n"));
  EXPECT_THAT(log, HasSubstr("harmel: panic in GoCreateInstance: std::bad_alloc\n"));
  EXPECT_THAT(log, HasSubstr("harmel: panic in GoReleaseComponent: terminate failed\n"));
}

TEST(Containment, SuccessPassesTheAnswerThroughSilently) {
  const std::string log = stderrOf([] {
    EXPECT_EQ(recoverPanicResult("GoComponentSetActive", [] { return 0; }), 0);
    // 3 differs from the fallback 0, so the answer must come from the body.
    EXPECT_EQ(recoverPanicValue<int32_t>("GoCountClasses", 0, [] { return 3; }), 3);
  });
  EXPECT_EQ(log, "");
}

TEST(Containment, PanicKeepsTheRaisingStack) {
  try {
    failDeepInside();
  } catch (const Panic& p) {
    // At least the raising function and its caller should be on the stack.
    EXPECT_GT(p.stack().size(), 1u);
    EXPECT_STREQ(p.what(), "index out of range [3] with length 2");
  }
}

}  // namespace
}  // namespace harmel::plugin
