#pragma once
// A small VST 3 host for tests: loads a built module as a host does and holds its exports.

#include <string>
#include <string_view>

#include "harmel/include/vst3/factory.hpp"
#include "support/error.hpp"

namespace harmel::tests::host {

// A loaded module and its three exports.
struct HostModule {
  std::string path;
  void* handle = nullptr;
  vst3abi::ModuleEntryProc ModuleEntry = nullptr;
  vst3abi::ModuleExitProc ModuleExit = nullptr;
  vst3abi::GetPluginFactoryProc GetPluginFactory = nullptr;
};

// Loads the module at path and resolves its exports. A module is loaded once per process and
// stays loaded, as a host keeps it for its session; later calls answer the same HostModule.
// Fails with the loader's message when the file cannot be loaded or an export is missing.
support::Result<const HostModule*> LoadModule(const std::string& path);

// The text of a fixed char array from the host structures: up to the first NUL, or all of it.
template <std::size_t N>
std::string_view ArrayText(const char (&a)[N]) {
  std::size_t n = 0;
  while (n < N && a[n] != '\0') ++n;
  return std::string_view(a, n);
}

// True when every byte of a from index `from` on is 0.
template <std::size_t N>
bool ZeroFrom(const char (&a)[N], std::size_t from) {
  for (std::size_t i = from; i < N; ++i) {
    if (a[i] != '\0') return false;
  }
  return true;
}

}  // namespace harmel::tests::host
