// A tiny host: loads a module, enters it, asks for its factory, releases it and leaves. Exit 0
// when the factory is not null. With --min-ms N it also requires the load (dlopen through the
// first GetPluginFactory) to take at least N ms, the load-time calibration's busy wait.
// CTest runs it natively and under qemu-x86_64 on a processor with SSE2 only, where one
// instruction beyond the baseline at load raises SIGILL.

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ostrel-fft/hygiene/factory_object.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <module.so> [--min-ms N]\n", argv[0]);
    return 2;
  }
  long minMs = 0;
  if (argc == 4 && std::strcmp(argv[2], "--min-ms") == 0) {
    minMs = std::atol(argv[3]);
  }
  const auto t0 = std::chrono::steady_clock::now();
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  using EntryFn = bool (*)(void*);
  using ExitFn = bool (*)();
  using FactoryFn = void* (*)();
  auto entry = reinterpret_cast<EntryFn>(dlsym(handle, "ModuleEntry"));
  auto leave = reinterpret_cast<ExitFn>(dlsym(handle, "ModuleExit"));
  auto factory = reinterpret_cast<FactoryFn>(dlsym(handle, "GetPluginFactory"));
  if (entry == nullptr || leave == nullptr || factory == nullptr) {
    std::fprintf(stderr, "missing entry point\n");
    return 1;
  }
  if (!entry(handle)) {
    std::fprintf(stderr, "ModuleEntry failed\n");
    return 1;
  }
  auto* f = static_cast<ostrel::fft::hygiene::FactoryObject*>(factory());
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  if (f == nullptr) {
    std::fprintf(stderr, "GetPluginFactory returned null\n");
    return 1;
  }
  f->table->release(f);
  leave();
  std::printf("loaded in %lld ms\n", static_cast<long long>(ms));
  if (ms < minMs) {
    std::fprintf(stderr, "load took %lld ms, expected at least %ld\n", static_cast<long long>(ms), minMs);
    return 1;
  }
  return 0;
}
