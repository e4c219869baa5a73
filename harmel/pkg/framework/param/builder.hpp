#pragma once
// Declares a parameter step by step. No step fails on its own: a rejected argument is recorded
// and leaves its field as it was, and TryBuild reports every recorded problem at once.
//
//   auto speed = param::New(0, "Speed").Range(0.001, 10).Logarithmic(10000).Unit("Hz").Build();
//
// Steps chain on a named builder as well as on a temporary. [main-thread] Allocates.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harmel/pkg/framework/param/parameter.hpp"
#include "support/error.hpp"

namespace harmel::framework::param {

class Builder {
 public:
  Builder(uint32_t id, std::string name);
  Builder(Builder&&) noexcept = default;
  Builder& operator=(Builder&&) noexcept = default;
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // Min and Max; checked by TryBuild.
  Builder& Range(double minVal, double maxVal) &;
  Builder&& Range(double minVal, double maxVal) && { return std::move(Range(minVal, maxVal)); }
  Builder& Unit(std::string unit) &;
  Builder&& Unit(std::string unit) && { return std::move(Unit(std::move(unit))); }
  // A logarithmic curve with factor f > 0 (finite).
  Builder& Logarithmic(double factor) &;
  Builder&& Logarithmic(double factor) && { return std::move(Logarithmic(factor)); }
  // The default as a plain value (0 unless set).
  Builder& Default(double value) &;
  Builder&& Default(double value) && { return std::move(Default(value)); }
  // 0: continuous; n > 0: n steps.
  Builder& Steps(int32_t count) &;
  Builder&& Steps(int32_t count) && { return std::move(Steps(count)); }
  Builder& AddFlags(uint32_t flags) &;
  Builder&& AddFlags(uint32_t flags) && { return std::move(AddFlags(flags)); }
  // Replaces the standard formatting and parsing; either may be empty.
  Builder& Formatter(FormatFunc format, ParseFunc parse) &;
  Builder&& Formatter(FormatFunc format, ParseFunc parse) && {
    return std::move(Formatter(std::move(format), std::move(parse)));
  }

  // Sets the default and the current value, then validates. The parameter is returned even
  // when the error is not empty; the error joins every problem in the order found.
  std::pair<std::shared_ptr<Parameter>, support::Error> TryBuild();
  // TryBuild with the error dropped.
  std::shared_ptr<Parameter> Build();

 private:
  friend Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

  std::shared_ptr<Parameter> param_;
  double rawDefault_ = 0;
  std::vector<support::Error> errs_;
};

// A builder around a new parameter {id, name, short name = name, range 0..1, CanAutomate}.
Builder New(uint32_t id, std::string name);

// A builder for a list parameter: range first..last option value, one step per option, default
// the first option, IsList, and a formatter and parser over the option names and aliases.
Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

}  // namespace harmel::framework::param
