// Loading a module runs its initialisation; a product that cannot register stops the load.

#include <gtest/gtest.h>

#include <csignal>

#include "harmel/tests/host/host_module.hpp"

namespace harmel::tests::host {
namespace {

TEST(ModuleLoading, FailedProductRegistrationIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT((void)LoadModule(HARMEL_FAILING_TEST_MODULE), ::testing::KilledBySignal(SIGABRT),
              "^harmel: register classes: at least one plugin is required\n$");
}

}  // namespace
}  // namespace harmel::tests::host
