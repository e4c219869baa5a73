/*
 * Loads a shared module with the dynamic loader, looks up its three entry points by name and keeps
 * the result in a mutex-guarded map, so a second call with the same path string gets the first
 * call's pointer.
 */
#include "harmel/tests/host/host_module.hpp"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "support/format.hpp"

namespace harmel::tests::host {

namespace {

std::string loaderError() {
  // dlerror answers null when no error is pending, and a std::string must not be built from null.
  const char* e = ::dlerror();
  return e != nullptr ? e : "unknown loader error";
}

template <class Fn>
Fn resolve(void* handle, const char* name) {
  return reinterpret_cast<Fn>(::dlsym(handle, name));
}

}  // namespace

support::Result<const HostModule*> LoadModule(const std::string& path) {
  static std::mutex mu;
  static std::map<std::string, std::unique_ptr<HostModule>> loaded;
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = loaded.find(path); it != loaded.end()) return it->second.get();

  auto m = std::make_unique<HostModule>();
  m->path = path;
  m->handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m->handle == nullptr) return support::Errorf("load %s: %s", path, loaderError());
  m->ModuleEntry = resolve<vst3abi::ModuleEntryProc>(m->handle, "ModuleEntry");
  m->ModuleExit = resolve<vst3abi::ModuleExitProc>(m->handle, "ModuleExit");
  m->GetPluginFactory = resolve<vst3abi::GetPluginFactoryProc>(m->handle, "GetPluginFactory");
  if (m->ModuleEntry == nullptr || m->ModuleExit == nullptr || m->GetPluginFactory == nullptr) {
    return support::Errorf("load %s: missing export", path);
  }
  // Taken before the move empties m; the heap object stays put, so the pointer remains valid after
  // the call.
  const HostModule* result = m.get();
  loaded.emplace(path, std::move(m));
  return result;
}

}  // namespace harmel::tests::host
