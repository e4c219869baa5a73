// A product that fails inside a host call of a built module: the call answers its contained
// value, the failure is logged with the entry's name and the stack, and the next call works.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "harmel/tests/host/binding_instance.hpp"
#include "harmel/tests/host/counting_handler.hpp"
#include "harmel/tests/host/stderr_capture.hpp"

namespace harmel::tests::host {
namespace {

// The log record of a contained failure: the line, then at least one line of stack.
void ExpectPanicLog(const std::string& log, std::string_view operation) {
  const std::string line =
      "harmel: panic in " + std::string(operation) + ": " + std::string(binding::kFaultText) + "\n";
  ASSERT_EQ(log.substr(0, line.size()), line) << log;
  EXPECT_GT(log.size(), line.size() + 1) << "no stack";
  EXPECT_EQ(log.substr(log.size() - 2), "\n\n") << log;
}

TEST(CallContainment, AFailingCallAnswersItsContainedValueAndTheNextOneWorks) {
  struct Case {
    binding::Fault fault;
    const char* operation;
    std::function<int64_t(BindingInstance&)> call;
    int64_t contained, next;
  };
  const Case cases[] = {
      {binding::kFaultSetActiveThrows, "GoComponentSetActive",
       [](BindingInstance& in) { return in.component->lpVtbl->setActive(in.component.get(), 1); },
       1, 0},
      {binding::kFaultSaveThrows, "GoComponentGetState",
       [](BindingInstance& in) {
         FakeStream s;
         return in.component->lpVtbl->getState(in.component.get(), s.get());
       },
       1, 0},
      {binding::kFaultLatencyThrows, "GoAudioGetLatencySamples",
       [](BindingInstance& in) {
         return int64_t{in.processor->lpVtbl->getLatencySamples(in.processor.get())};
       },
       0, binding::kDefaultProgram * binding::kLatencyPerProgram},
      {binding::kFaultApplyThrows, "GoEditControllerSetParamNormalized",
       [](BindingInstance& in) { return int64_t{in.Set(binding::kProgram, 1.0)}; }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    BindingInstance in;
    ASSERT_EQ(in.Initialize(), vst3abi::kResultOk);
    in.Arm(c.fault);
    StderrCapture err;
    EXPECT_EQ(c.call(in), c.contained);
    const std::string log = err.Take();
    ExpectPanicLog(log, c.operation);
    StderrCapture quiet;
    EXPECT_EQ(c.call(in), c.next);
    EXPECT_EQ(quiet.Take(), "");
  }
}

TEST(CallContainment, AFailingTerminateAtTheFinalReleaseStillReleasesTheHandler) {
  struct Case {
    binding::Fault fault;
    std::string log;  // empty: a panic record
  };
  const Case cases[] = {
      {binding::kFaultTerminateFails, "harmel: terminate component on final release: " +
                                          std::string(binding::kTerminateRefused) + "\n"},
      {binding::kFaultTerminateThrows, ""},
  };
  for (const Case& c : cases) {
    CountingHandler handler;
    {
      BindingInstance in;
      ASSERT_EQ(in.controller->lpVtbl->setComponentHandler(in.controller.get(), handler.get()),
                vst3abi::kResultOk);
      in.Arm(c.fault);
      StderrCapture err;
      in = BindingInstance();  // the final release of the armed instance
      const std::string log = err.Take();
      if (c.log.empty()) {
        ExpectPanicLog(log, "GoReleaseComponent");
      } else {
        EXPECT_EQ(log, c.log);
      }
    }
    EXPECT_EQ(handler.refs, 0);
  }
}

}  // namespace
}  // namespace harmel::tests::host
