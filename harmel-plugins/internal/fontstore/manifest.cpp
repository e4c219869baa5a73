// The font manifest's text form.

#include <cstdint>
#include <limits>

#include "harmel-plugins/internal/fontstore/fontstore.hpp"
#include "support/format.hpp"

namespace fontstore {

namespace {

// The fixed ASCII set keeps trimming and splitting independent of the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  // Runs of whitespace count as one separator, so no field is ever empty: the outer loop may end
  // on trailing blanks, where start equals i and nothing is pushed.
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !isSpace(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// A decimal signed 64-bit integer with an optional sign.
support::Result<int64_t> parseInt(std::string_view s) {
  const support::Error syntax = support::Errorf("parsing %q: invalid syntax", s);
  size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) i = 1;
  if (i == s.size()) return syntax;
  uint64_t v = 0;
  // The limit is a magnitude: 2^63 for negative input, one more than for positive input, so the
  // lowest int64_t still parses.
  const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  bool overflow = false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return syntax;
    const uint64_t d = uint64_t(s[i] - '0');
    // Tests v * 10 + d > limit without computing it. With v = 922337203685477580 and a positive
    // limit, digit 7 fits and digit 8 overflows. The loop runs on after an overflow, so a later
    // bad character still reports invalid syntax.
    if (v > (limit - d) / 10) overflow = true;
    if (!overflow) v = v * 10 + d;
  }
  if (overflow) return support::Errorf("parsing %q: value out of range", s);
  // Negating in unsigned arithmetic keeps 2^63 defined.
  return negative ? int64_t(~v + 1) : int64_t(v);
}

}  // namespace

support::Result<std::vector<Entry>> ParseManifest(std::string_view text) {
  std::vector<Entry> out;
  int number = 0;
  // The count advances in the loop header, so skipped blank and comment lines still count towards
  // the line number in errors.
  for (size_t start = 0; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> f = fields(line);
    if (f.size() != 4 || f[0].size() != 64) {
      return support::Errorf(
          "fontstore: manifest line %d: want SHA-256, size, store path and staged path",
          number + 1);
    }
    auto size = parseInt(f[1]);
    if (!size.ok()) return support::Errorf("fontstore: manifest line %d: %w", number + 1, size.error());
    out.push_back({std::string(f[0]), *size, std::string(f[2]), std::string(f[3])});
  }
  return out;
}

}  // namespace fontstore
