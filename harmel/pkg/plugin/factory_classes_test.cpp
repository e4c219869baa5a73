/*
 * Tests class registration and the factory information through both the table itself and the entry
 * functions a host reaches. Each test registers its own fake plug-ins and then compares what the
 * entries answer with what the fakes hold. The table and the factory information are process-wide,
 * so a test sees whatever earlier ones left; tests therefore register first or, where nothing may
 * be registered, run in a separate process.
 */
#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harmel/pkg/plugin/factory_entries.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"

namespace harmel::plugin {
namespace {

// Supplies only an ID and a name, which is all registration reads; it creates no processor. The
// read counter lets a test prove that GetInfo is called once per registration and not again by the
// entries.
class FakePlugin : public Plugin {
 public:
  FakePlugin(std::string id, std::string name) {
    info_.ID = std::move(id);
    info_.Name = std::move(name);
  }
  std::shared_ptr<Processor> CreateProcessor() override { return nullptr; }
  framework::plugin::Info GetInfo() override {
    ++infoReads;
    return info_;
  }
  const framework::plugin::Info& info() const { return info_; }
  int infoReads = 0;

 private:
  framework::plugin::Info info_;
};

std::shared_ptr<Plugin> fake(std::string id, std::string name = "Fake") {
  return std::make_shared<FakePlugin>(std::move(id), std::move(name));
}

class FactoryClasses : public ::testing::Test {
 protected:
  // The entries wait for the module's initialisation, which no module runs here.
  void SetUp() override { MarkModuleInitComplete(); }
};

TEST_F(FactoryClasses, RegistrationErrorsPublishNothing) {
  const std::vector<std::shared_ptr<Plugin>> good = {fake("com.example.one"), fake("com.example.two")};
  ASSERT_TRUE(RegisterClasses(good).ok());
  // Keeping the pointer lets the cases below check that the very same table is still published,
  // not merely an equal one.
  const factoryTable* before = factoryClasses();

  struct Case {
    const char* what;
    std::vector<std::shared_ptr<Plugin>> plugins;
    const char* message;
  };
  // The number in each message is the position of the offending plug-in: in a, b, a the second a
  // is reported as class 2, after classes 0 and 1 were accepted.
  const Case cases[] = {
      {"empty list", {}, "register classes: at least one plugin is required"},
      {"nil plug-in", {fake("a"), nullptr}, "register class 1: plugin is nil"},
      {"empty ID", {fake("")}, "register class 0: plugin ID cannot be empty"},
      {"duplicate ID", {fake("a"), fake("b"), fake("a")},
       "register class 2: duplicate class ID for \"a\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const support::Error err = RegisterClasses(c.plugins);
    EXPECT_EQ(err.Message(), c.message);
    EXPECT_EQ(factoryClasses(), before);
  }
  // The message prefix must not hide the cause: the wrapped error can still be matched.
  EXPECT_TRUE(support::Is(RegisterClasses({fake("")}), framework::plugin::ErrEmptyPluginID()));
  EXPECT_EQ(GoCountClasses(), 2);
}

// Prints what a process in which nothing was registered answers, and ends it.
[[noreturn]] void reportTheEmptyTableAndExit() {
  // The fill value shows whether the entry wrote anything: a refused call has to leave the first
  // byte as it was.
  std::array<char, 64> name;
  name.fill('\xAA');
  const int32_t info = GoGetClassInfo(0, nullptr, nullptr, nullptr, name.data());
  std::fprintf(stderr, "table %s, count %d, class info %d, name %s\n",
               factoryClasses() == nullptr ? "none" : "present", GoCountClasses(), info,
               name[0] == '\xAA' ? "untouched" : "written");
  std::fflush(stderr);
  // Ends the child at once, without static destructors or exit handlers, so the exit code and the
  // text above are its whole result.
  std::_Exit(0);
}

// The class table is process-wide and is never taken back, so the other tests of this program
// leave theirs behind. The "threadsafe" death-test style runs the statement in a freshly started
// copy of the program that runs only this test, where nothing was registered; the expected text
// is the whole check.
TEST_F(FactoryClasses, NothingRegisteredAnswersNoClasses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(reportTheEmptyTableAndExit(), ::testing::ExitedWithCode(0),
              "table none, count 0, class info 1, name untouched");
}

TEST_F(FactoryClasses, EntriesDescribeTheClassesInOrder) {
  auto one = std::make_shared<FakePlugin>("com.example.chorus", "Chorus");
  // Seventy characters do not fit the 64-byte name array, so this name must come back as its first
  // 63 characters and a terminator.
  auto two = std::make_shared<FakePlugin>("com.example.chorus.b", std::string(70, 'n'));
  ASSERT_TRUE(RegisterClasses({one, two}).ok());
  EXPECT_EQ(one->infoReads, 1);
  ASSERT_EQ(GoCountClasses(), 2);

  const FakePlugin* plugins[] = {one.get(), two.get()};
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    uint8_t cid[16];
    int32_t cardinality = 0;
    char category[32];
    char name[64];
    std::memset(category, '\xAA', sizeof category);
    ASSERT_EQ(GoGetClassInfo(i, cid, &cardinality, category, name), 0);
    const framework::plugin::Info& info = plugins[i]->info();
    const auto uid = info.UID();
    EXPECT_EQ(std::memcmp(cid, uid.data(), 16), 0);
    // In the standard UUID layout these bits hold the version and the variant: the high half of
    // byte 6 is 4, and the top two bits of byte 8 are 10.
    EXPECT_EQ(cid[6] & 0xF0, 0x40);
    EXPECT_EQ(cid[8] & 0xC0, 0x80);
    EXPECT_EQ(cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(category, "Audio Module Class");
    // The array was filled with 0xAA and the text is far shorter than 31 characters, so a zero
    // here shows that the entry also cleared the tail.
    EXPECT_EQ(category[31], '\0');
    EXPECT_EQ(std::string(name), info.Name.substr(0, 63));
  }
  EXPECT_NE(factoryClasses()->classes[0].cid, factoryClasses()->classes[1].cid);
  EXPECT_EQ(factoryClasses()->classes[1].plugin.get(), two.get());

  uint8_t cid[16] = {0xAA};
  int32_t cardinality = 5;
  // With two classes the valid indexes are 0 and 1, so these are the nearest values outside on
  // either side.
  for (int32_t index : {-1, 2}) {
    EXPECT_EQ(GoGetClassInfo(index, cid, &cardinality, nullptr, nullptr), 1);
    EXPECT_EQ(cid[0], 0xAA);
    EXPECT_EQ(cardinality, 5);
  }
}

TEST_F(FactoryClasses, ALaterTableReplacesTheFirstAndLeavesItIntact) {
  ASSERT_TRUE(RegisterClasses({fake("first.a", "A"), fake("first.b", "B")}).ok());
  const factoryTable* first = factoryClasses();
  ASSERT_TRUE(RegisterClasses({fake("second", "C")}).ok());
  EXPECT_EQ(GoCountClasses(), 1);
  ASSERT_EQ(first->classes.size(), 2u);  // a reader still holding it sees it unchanged
  EXPECT_EQ(first->classes[1].name, "B");
}

TEST_F(FactoryClasses, FactoryInfoDefaultsAndReplacement) {
  char vendor[64], url[256], email[128];
  int32_t flags = 0;
  // The defaults can be seen only until the first SetFactoryInfo in the process, so they are read
  // before the replacement below.
  GoGetFactoryInfo(vendor, url, email, &flags);
  EXPECT_STREQ(vendor, "Harmel");
  EXPECT_NE(std::string(url), "");
  EXPECT_NE(std::string(email), "");
  EXPECT_EQ(flags, 16);

  SetFactoryInfo({"Example Audio", "https://audio.example.com", ""});
  std::memset(email, '\xAA', sizeof email);
  GoGetFactoryInfo(vendor, nullptr, email, nullptr);
  EXPECT_STREQ(vendor, "Example Audio");
  for (char c : email) ASSERT_EQ(c, '\0');  // all three fields are replaced, empty ones too
  EXPECT_EQ(globalFactoryInfo().URL, "https://audio.example.com");
}

}  // namespace
}  // namespace harmel::plugin
