/*
 * Collects settings into one shared Parameter and turns an option list into a list parameter with
 * its own text conversion. Steps write straight into the parameter or, when an argument is
 * rejected, add to a list of errors. The default waits as a plain value until TryBuild, which
 * normalizes it against the final settings, so steps may come in any order. Choice is put together
 * from the same steps.
 */
#include "harmel/pkg/framework/param/builder.hpp"

#include <cmath>
#include <limits>

#include "harmel/pkg/framework/param/fold.hpp"
#include "support/format.hpp"

namespace harmel::framework::param {

Builder::Builder(uint32_t id, std::string name) : param_(std::make_shared<Parameter>()) {
  param_->ID = id;
  // The copy must come before the move on the next line, which would leave nothing dependable to
  // copy.
  param_->ShortName = name;
  param_->Name = std::move(name);
}

Builder& Builder::Range(double minVal, double maxVal) & {
  param_->Min = minVal;
  param_->Max = maxVal;
  return *this;
}

Builder& Builder::Unit(std::string unit) & {
  param_->Unit = std::move(unit);
  return *this;
}

Builder& Builder::Logarithmic(double factor) & {
  if (!std::isfinite(factor) || !(factor > 0)) {
    errs_.push_back(support::Errorf("factor %v: %w", factor, ErrInvalidCurveFactor()));
    return *this;
  }
  param_->logarithmicFactor_ = factor;
  // Worked out once, together with the factor, so the two must change together. log1p stays
  // accurate for small factors; a factor of 10000 gives about 9.21.
  param_->logarithmicScale_ = std::log1p(factor);
  return *this;
}

Builder& Builder::Default(double value) & {
  if (!std::isfinite(value)) {
    errs_.push_back(support::Errorf("default value %v: %w", value, ErrInvalidNumber()));
    return *this;
  }
  // Not normalized yet, because Range or Logarithmic may still follow.
  rawDefault_ = value;
  return *this;
}

Builder& Builder::Steps(int32_t count) & {
  if (count < 0) {
    errs_.push_back(support::Errorf("step count %d: %w", count, ErrInvalidStepCount()));
    return *this;
  }
  param_->StepCount = count;
  return *this;
}

Builder& Builder::AddFlags(uint32_t flags) & {
  // Adds to the flags already set, so earlier ones such as CanAutomate remain.
  param_->Flags |= flags;
  return *this;
}

Builder& Builder::Formatter(FormatFunc format, ParseFunc parse) & {
  // Both functions are replaced together; passing an empty one clears whatever was there.
  param_->formatFunc_ = std::move(format);
  param_->parseFunc_ = std::move(parse);
  return *this;
}

std::pair<std::shared_ptr<Parameter>, support::Error> Builder::TryBuild() {
  Parameter& p = *param_;
  // Runs before validation, so a parameter returned with an error has had its values set as well.
  // Range 0..10 with default 2.5 gives 0.25.
  p.DefaultValue = p.Normalize(rawDefault_);
  p.SetNormalized(p.DefaultValue);

  // Works on a copy, so calling TryBuild again doesn't repeat the range and name errors.
  std::vector<support::Error> errs = errs_;
  if (p.Name.empty()) errs.push_back(ErrMissingName());
  if (p.Max <= p.Min) {
    errs.push_back(
        support::Errorf("%q: min %v, max %v: %w", p.Name, p.Min, p.Max, ErrInvalidRange()));
  }
  double span = p.Max - p.Min;
  // Steps must be exactly one plain unit wide: 0..4 with 4 steps passes, 0..1 with 3 steps
  // doesn't.
  if (p.StepCount > 0 && !(static_cast<double>(p.StepCount) == span)) {
    errs.push_back(support::Errorf("%q: range %v..%v does not span %d steps: %w", p.Name, p.Min,
                                   p.Max, p.StepCount, ErrInvalidStepCount()));
  }
  if (p.logarithmicFactor_ > 0 && p.StepCount > 0) {
    errs.push_back(support::Errorf(
        "%q: logarithmic normalization requires a continuous parameter: %w", p.Name,
        ErrInvalidStepCount()));
  }
  // Catches infinite and NaN bounds, and also finite ones whose difference overflows:
  // -1e308..1e308 spans infinity.
  if (p.logarithmicFactor_ > 0 && !std::isfinite(span)) {
    errs.push_back(support::Errorf(
        "%q: logarithmic normalization requires a finite range span: %w", p.Name,
        ErrInvalidRange()));
  }
  // The builder keeps its own reference, so later steps on it would change the parameter returned
  // here.
  return {param_, support::Join(std::move(errs))};
}

std::shared_ptr<Parameter> Builder::Build() { return TryBuild().first; }

Builder New(uint32_t id, std::string name) { return Builder(id, std::move(name)); }

Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options) {
  // Returns early because front() and back() below need at least one element. The error is stored
  // directly and surfaces in TryBuild.
  if (options.empty()) {
    Builder b(id, name);
    b.Formatter([](double) { return std::string(); }, nullptr);
    b.errs_.push_back(support::Errorf("%q: %w", name, ErrNoOptions()));
    return b;
  }
  // Shared by the formatter and the parser; aliases are compared lower-cased.
  struct Table {
    std::vector<ChoiceOption> options;
    // Runs parallel to options: entry i holds the aliases of option i.
    std::vector<std::vector<std::string>> lowerAliases;
  };
  auto table = std::make_shared<Table>();
  for (const ChoiceOption& o : options) {
    std::vector<std::string> lowered;
    lowered.reserve(o.Aliases.size());
    for (const std::string& a : o.Aliases) lowered.push_back(detail::ToLower(a));
    table->lowerAliases.push_back(std::move(lowered));
  }
  // The end values and the count must be read before the vector is moved into the table.
  double first = options.front().Value, last = options.back().Value;
  size_t count = options.size();
  table->options = std::move(options);

  auto format = [table](double plain) -> std::string {
    const std::vector<ChoiceOption>& opts = table->options;
    for (const ChoiceOption& o : opts) {
      if (o.Value == plain) return o.Name;
    }
    // Truncated toward zero; the range test first keeps NaN and huge values out of the cast.
    if (plain > -1 && plain < static_cast<double>(opts.size())) {
      // Falls back to the position in the list, not to the nearest option value: 1.7 gives the
      // entry at index 1.
      return opts[static_cast<size_t>(std::trunc(plain))].Name;
    }
    return "Unknown";
  };
  auto parse = [table](std::string_view text) -> support::Result<double> {
    std::string trimmedLower;
    bool haveTrimmed = false;
    for (size_t i = 0; i < table->options.size(); ++i) {
      const ChoiceOption& o = table->options[i];
      // Names are compared with the text as given, spaces included; only aliases see trimmed text.
      // An option's name and aliases are both tried before the next option, so the earliest match
      // wins.
      if (detail::EqualFold(text, o.Name)) return o.Value;
      if (table->lowerAliases[i].empty()) continue;
      if (!haveTrimmed) {
        trimmedLower = detail::ToLower(detail::TrimSpace(text));
        haveTrimmed = true;
      }
      for (const std::string& alias : table->lowerAliases[i]) {
        if (detail::EqualFold(trimmedLower, alias)) return o.Value;
      }
    }
    return support::Errorf("%w: %s", ErrUnknownOption(), text);
  };

  constexpr size_t kMaxSteps = static_cast<size_t>(std::numeric_limits<int32_t>::max());
  // The count is at least 1 here, so the subtraction can't wrap. Nine options give 8 steps, and
  // one option gives 0.
  int32_t steps = static_cast<int32_t>(count - 1 > kMaxSteps ? kMaxSteps : count - 1);
  Builder b(id, std::move(name));
  // TryBuild needs the step count to equal last minus first. Values 0, 1, 2 pass with 2 steps,
  // while 0, 2, 4 are reported. Callers may override any of these settings by chaining further
  // steps.
  b.Range(first, last).Steps(steps).Default(first).AddFlags(IsList).Formatter(format, parse);
  return b;
}

}  // namespace harmel::framework::param
