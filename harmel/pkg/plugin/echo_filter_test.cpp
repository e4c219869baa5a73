#include "harmel/pkg/plugin/echo_filter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "harmel/pkg/plugin/binding_testing.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/editor_parameters.hpp"

namespace harmel::plugin {
namespace {

// Each case is a sequence of steps on a fresh filter over parameters 1 and 2; a controller step
// says whether it is to be taken as an echo.
TEST(EchoFilter, TellsEchoesFromEdits) {
  enum Kind { kRecord, kController };
  struct Step {
    Kind kind;
    uint32_t id;
    double value;
    bool echo = false;  // controller steps: expected answer of TakeEcho
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a recorded value is forgiven once",
       {{kRecord, 1, 0.3}, {kController, 1, 0.3, true}, {kController, 1, 0.3, false}}},
      {"an older value and the newest alike",
       {{kRecord, 1, 0.3}, {kRecord, 1, 0.6}, {kController, 1, 0.3, true},
        {kController, 1, 0.6, true}}},
      {"a value nothing brought is an edit", {{kRecord, 1, 0.3}, {kController, 1, 0.4, false}}},
      {"parameters are apart", {{kRecord, 1, 0.3}, {kController, 2, 0.3, false}}},
      {"an edit forgets what came before it",
       {{kRecord, 1, 0.3}, {kController, 1, 0.5, false}, {kController, 1, 0.3, false}}},
      {"what is recorded after an edit is forgiven",
       {{kController, 1, 0.5, false}, {kRecord, 1, 0.3}, {kController, 1, 0.3, true}}},
      {"a repeated value takes one slot, forgiven once",
       {{kRecord, 1, 0.3}, {kRecord, 1, 0.3}, {kController, 1, 0.3, true},
        {kController, 1, 0.3, false}}},
      {"four slots: the oldest value goes first",
       {{kRecord, 1, 0.1}, {kRecord, 1, 0.2}, {kRecord, 1, 0.3}, {kRecord, 1, 0.4},
        {kRecord, 1, 0.5}, {kController, 1, 0.2, true}, {kController, 1, 0.1, false}}},
      {"compared as the controller stores it",
       {{kRecord, 1, 1.5}, {kRecord, 1, -0.0}, {kController, 1, 1.0, true},
        {kController, 1, 0.0, true}}},
      {"NaN, infinities and unknown ids are passed over",
       {{kRecord, 1, std::nan("")}, {kRecord, 1, INFINITY}, {kRecord, 9, 0.3},
        {kController, 1, std::nan(""), false}, {kController, 1, 1.0, false},
        {kController, 9, 0.3, false}}},
  };
  const std::vector<uint32_t> ids = {2, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    echoFilter filter(ids);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.kind == kRecord) {
        filter.Record(s.id, s.value);
        continue;
      }
      const bool echo = filter.TakeEcho(s.id, s.value);
      EXPECT_EQ(echo, s.echo) << "step " << i;
      if (!echo) filter.Forget(s.id);  // as the controller does with an edit
    }
  }
}

// The adapter asks the filter for the host's setParamNormalized only: an edit of the module's
// own editor is always new, even when it repeats a value the host may still echo.
TEST(EchoFilter, OnlyTheHostsValuesAreFiltered) {
  testing::Registered r(std::make_shared<testing::RecordingProcessor>());
  const std::vector<uint32_t> ids = {1};
  r.impl->echoes = std::make_unique<echoFilter>(ids);
  const auto value = [&] { return r.impl->GetParamNormalized(1); };
  ASSERT_FALSE(r.impl->SetParamNormalized(1, 0.5));  // an edit
  EXPECT_EQ(value(), 0.5);
  r.impl->echoes->Record(1, 0.75);                    // the road announced 0.75
  ASSERT_FALSE(r.impl->SetParamNormalized(1, 0.75));  // and the host echoes it
  EXPECT_EQ(value(), 0.5);
  r.impl->echoes->Record(1, 0.25);
  ASSERT_FALSE(editorParametersOf(r.entry).PerformEdit(1, 0.25));
  EXPECT_EQ(value(), 0.25);
}

}  // namespace
}  // namespace harmel::plugin
