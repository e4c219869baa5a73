/*
 * Checks that default-constructed editor handles answer every request with an error: not
 * implemented for the context, invalid argument for parameter edits.
 */
#include "harmel/pkg/plugin/contract/editor.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "harmel/pkg/vst3/error.hpp"

namespace harmel::plugin {
namespace {

// Compares through support::Is against a newly made error, so a match does not depend on both
// being the same object.
bool isCode(const support::Error& err, int32_t code) {
  return support::Is(err, vst3::NewError(code));
}

TEST(EditorContext, CallsWithoutTheirFunctionAreNotImplemented) {
  const EditorContext context;
  auto started = context.StartTimer(std::chrono::milliseconds(32), [] {});
  EXPECT_TRUE(isCode(started.error(), vst3::ErrNotImplemented));
  EXPECT_TRUE(isCode(context.RequestResize({306, 89}), vst3::ErrNotImplemented));
  EXPECT_TRUE(isCode(context.MarkDirty(), vst3::ErrNotImplemented));
}

TEST(EditorParameters, WithoutARegistryEntryEveryEditIsInvalid) {
  const EditorParameters params;
  EXPECT_TRUE(isCode(params.BeginEdit(0), vst3::ErrInvalidArgument));
  EXPECT_TRUE(isCode(params.PerformEdit(0, 0.5), vst3::ErrInvalidArgument));
  EXPECT_TRUE(isCode(params.EndEdit(0), vst3::ErrInvalidArgument));
}

}  // namespace
}  // namespace harmel::plugin
