#pragma once
// The product of the test module, shared with the tests that load it: what the factory must
// report, byte for byte.

#include <string_view>

namespace harmel::tests::host::testmodule {

inline constexpr std::string_view kVendor = "Harmel Test Vendor";
inline constexpr std::string_view kURL = "https://tests.harmel.example.org";
inline constexpr std::string_view kEmail = "";  // left empty: the factory reports it empty

struct TestClass {
  std::string_view id;
  std::string_view name;      // as registered
  std::string_view reported;  // as the 64-byte class-name array carries it
};

inline constexpr TestClass kClasses[] = {
    {"harmel.tests.passthrough", "Harmel Test Passthrough", "Harmel Test Passthrough"},
    // 63 bytes: the array holds it whole.
    {"harmel.tests.sixty-three", "Harmel Test Sixty-Three: a class name filling the array exactly",
     "Harmel Test Sixty-Three: a class name filling the array exactly"},
    // 64 bytes whose last character takes bytes 62 and 63: cut before it.
    {"harmel.tests.cut", "Harmel Test Cut: the two-byte letter crosses the last byte: ol\xC3\xA9",
     "Harmel Test Cut: the two-byte letter crosses the last byte: ol"},
};

static_assert(kClasses[1].name.size() == 63);
static_assert(kClasses[2].name.size() == 64);

}  // namespace harmel::tests::host::testmodule
