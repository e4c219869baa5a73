// Controller calls of one instance from two threads at once: one thread reads and edits
// parameters as an editor does, the other selects programs, toggles processing and saves and
// loads the state. Meant to run under ThreadSanitizer too (the tsan preset).

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "harmel/tests/host/binding_instance.hpp"
#include "harmel/tests/host/counting_handler.hpp"

namespace harmel::tests::host {
namespace {

TEST(BindingThreads, UICallsBesideProgramSelectionAndStateSaves) {
  CountingHandler handler;  // outlives the instance, which holds it to its final release
  BindingInstance in;
  ASSERT_TRUE(in.controller);
  ASSERT_EQ(in.Initialize(), vst3abi::kResultOk);
  ASSERT_EQ(in.controller->lpVtbl->setComponentHandler(in.controller.get(), handler.get()),
            vst3abi::kResultOk);
  vst3abi::IEditController* e = in.controller.get();
  constexpr int kRounds = 2000;
  std::atomic<bool> failed{false};

  std::thread ui([&] {
    for (int i = 0; i < kRounds && !failed; ++i) {
      vst3abi::ParameterInfo info;
      const int32_t count = e->lpVtbl->getParameterCount(e);
      if (e->lpVtbl->getParameterInfo(e, i % count, &info) != vst3abi::kResultOk) failed = true;
      char16_t text[128];
      (void)e->lpVtbl->getParamStringByValue(e, binding::kProgram, in.Get(binding::kProgram), text);
      (void)e->lpVtbl->setParamNormalized(e, binding::kGain, (i % 10) / 10.0);
      const double gain = in.Get(binding::kGain);
      if (!(gain >= 0 && gain <= 1)) failed = true;
      (void)in.Get(binding::kLeft);
    }
  });
  std::thread programs([&] {
    for (int i = 0; i < kRounds && !failed; ++i) {
      if (in.Set(binding::kProgram, (i % 3) / 2.0) != vst3abi::kResultOk) failed = true;
      if (i % 7 == 0) (void)in.SetProcessing(i % 14 == 0);
      std::vector<uint8_t> state = in.SaveState();
      if (state.size() < 6 || std::memcmp(state.data(), "HARMEL", 6) != 0) failed = true;
      if (i % 5 == 0 && in.LoadState(state) != vst3abi::kResultOk) failed = true;
    }
  });
  ui.join();
  programs.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(handler.refs, 1);
}

}  // namespace
}  // namespace harmel::tests::host
