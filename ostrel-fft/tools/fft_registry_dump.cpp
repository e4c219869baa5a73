// Prints the codelet registries as the module's load leaves them, so their whole state can be
// checked from outside; runs one entry on standard input; times the module's load.
//
//   fft_registry_dump                      one line per Register call, in call order
//   fft_registry_dump --lists              per registry and size, the entries in order
//   fft_registry_dump --lookup SET         per registry and size, the entry a lookup gives
//   fft_registry_dump --load PATH          dlopen the module, call GetPluginFactory, time it;
//                                          then time the FFT library's load steps in this process
//   fft_registry_dump --transform REGISTRY SIGNATURE forward|inverse
//                                          N little-endian complex values in, N out

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel-fft/init/init.hpp"
#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/fftypes/fftypes.hpp"
#include "ostrel-fft/internal/kernels/butterflies.hpp"
#include "ostrel-fft/internal/kernels/codelet_registry.hpp"
#include "ostrel-fft/internal/kernels/dit.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/planner/strategy_names.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"

namespace {

using namespace ostrel::fft;

int usage() {
  std::fprintf(stderr,
               "usage: fft_registry_dump [--lists | --lookup SET | --load PATH |"
               " --transform REGISTRY SIGNATURE forward|inverse]\n");
  return 2;
}

void printRecords() {
  for (const kernels::RegistrationRecord& r : kernels::RegistrationRecords()) {
    std::string twiddle = "-";
    if (r.TwiddleSize != nullptr) {
      twiddle = std::to_string(r.TwiddleSize(r.Size));
    }
    std::printf("%.*s %lld %.*s %.*s %lld %d %.*s %s\n", static_cast<int>(r.Registry.size()),
                r.Registry.data(), static_cast<long long>(r.Size),
                static_cast<int>(r.Signature.size()), r.Signature.data(),
                static_cast<int>(fftypes::String(r.Level).size()), fftypes::String(r.Level).data(),
                static_cast<long long>(r.Priority), r.Rank,
                static_cast<int>(fftypes::String(r.Type).size()), fftypes::String(r.Type).data(),
                twiddle.c_str());
  }
}

template <class C>
void printLists(const registry::CodeletRegistry<C>& reg, const char* name) {
  const auto* snap = reg.snapshot();
  if (snap == nullptr) return;
  for (const auto& [size, list] : snap->bySize) {
    std::printf("%s %lld", name, static_cast<long long>(size));
    for (const auto& e : list->entries) std::printf(" %s", e.Signature.c_str());
    std::printf("\n");
  }
}

template <class C>
void printLookups(const registry::CodeletRegistry<C>& reg, const char* name,
                  const cpu::Features& f) {
  const auto* snap = reg.snapshot();
  if (snap == nullptr) return;
  for (const auto& [size, list] : snap->bySize) {
    const auto* e = reg.Lookup(size, f);
    std::printf("%s %lld %s\n", name, static_cast<long long>(size),
                e != nullptr ? e->Signature.c_str() : "-");
  }
}

// Each set adds to the one before; "generic" forces the generic level with every flag set.
bool featureSet(std::string_view set, cpu::Features& f) {
  if (set == "detected") {
    f = cpu::DetectFeatures();
    return true;
  }
  static constexpr std::string_view order[] = {"sse2", "sse3", "avx2-nofma", "avx2", "avx512"};
  const bool all = set == "generic";
  for (std::string_view step : order) {
    if (step == "sse2") f.HasSSE2 = true;
    if (step == "sse3") f.HasSSE3 = true;
    if (step == "avx2-nofma") f.HasAVX = f.HasAVX2 = true;
    if (step == "avx2") f.HasFMA = true;
    if (step == "avx512") f.HasAVX512 = true;
    if (!all && step == set) return true;
  }
  if (all) {
    f.HasSSE = f.HasSSSE3 = f.HasSSE41 = true;
    f.ForceGeneric = true;
    return true;
  }
  return false;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The module's total, from dlopen through the first GetPluginFactory, as a host sees it; then
// the FFT library's own load steps run one by one in this process (its copy of the library is
// not the module's), in the module's order, each timed.
int load(const char* path) {
  const auto start = Clock::now();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "fft_registry_dump: %s\n", dlerror());
    return 1;
  }
  using Factory = void* (*)();
  auto factory = reinterpret_cast<Factory>(dlsym(handle, "GetPluginFactory"));
  if (factory == nullptr || factory() == nullptr) {
    std::fprintf(stderr, "fft_registry_dump: no plug-in factory in %s\n", path);
    return 1;
  }
  std::printf("load_ms %.3f\n", msSince(start));

  auto t = Clock::now();
  cpu::initCycleCounter();
  std::printf("calibration_ms %.3f\n", msSince(t));
  t = Clock::now();
  registry::InitRegistries();
  planner::InitStrategyNames();
  std::printf("registries_ms %.3f\n", msSince(t));
  t = Clock::now();
  kernels::initKernelVariables();
  std::printf("tables_ms %.3f\n", msSince(t));
  t = Clock::now();
  kernels::initCodeletRegistry();
  std::printf("registrations_ms %.3f\n", msSince(t));
  t = Clock::now();
  kernels::initRadixTables();
  std::printf("radix_tables_ms %.3f\n", msSince(t));
  return 0;
}

template <class C>
int transform(const registry::CodeletRegistry<C>& reg, std::string_view signature, bool inverse) {
  const registry::CodeletEntry<C>* entry = nullptr;
  if (const auto* snap = reg.snapshot()) {
    for (const auto& [size, list] : snap->bySize) {
      for (const auto& e : list->entries) {
        if (e.Signature == signature) entry = &e;
      }
    }
  }
  if (entry == nullptr) {
    std::fprintf(stderr, "fft_registry_dump: no entry %.*s\n", static_cast<int>(signature.size()),
                 signature.data());
    return 1;
  }
  if (!registry::CPUSupports(cpu::DetectFeatures(), entry->SIMDLevel)) {
    std::fprintf(stderr, "fft_registry_dump: this processor cannot run %s (level %.*s)\n",
                 entry->Signature.c_str(),
                 static_cast<int>(fftypes::String(entry->SIMDLevel).size()),
                 fftypes::String(entry->SIMDLevel).data());
    return 1;
  }
  const auto n = static_cast<std::size_t>(entry->Size);
  std::vector<C> src(n), dst(n), scratch(n);
  if (std::fread(src.data(), sizeof(C), n, stdin) != n) {
    std::fprintf(stderr, "fft_registry_dump: short input: %zu values needed\n", n);
    return 1;
  }
  const std::vector<C> twiddle = kernels::EntryTwiddleTable(*entry, inverse);
  const auto fn = inverse ? entry->Inverse : entry->Forward;
  if (!fn(dst, src, twiddle, scratch)) {
    std::fprintf(stderr, "fft_registry_dump: %s refused the call\n", entry->Signature.c_str());
    return 1;
  }
  if (std::fwrite(dst.data(), sizeof(C), n, stdout) != n) {
    std::fprintf(stderr, "fft_registry_dump: write failed\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--load") {
    return load(argv[2]);
  }
  // The module's two FFT steps, as the load runs them.
  InitCycleCounterAndRegistries();
  kernels::InitCodeletRegistration();
  if (args.empty()) {
    printRecords();
    return 0;
  }
  if (args.size() == 1 && args[0] == "--lists") {
    printLists(registry::Registry64.value, "Registry64");
    printLists(registry::Registry128.value, "Registry128");
    return 0;
  }
  if (args.size() == 2 && args[0] == "--lookup") {
    cpu::Features f;
    if (!featureSet(args[1], f)) return usage();
    printLookups(registry::Registry64.value, "Registry64", f);
    printLookups(registry::Registry128.value, "Registry128", f);
    return 0;
  }
  if (args.size() == 4 && args[0] == "--transform" &&
      (args[3] == "forward" || args[3] == "inverse")) {
    const bool inverse = args[3] == "inverse";
    if (args[1] == "Registry64") return transform(registry::Registry64.value, args[2], inverse);
    if (args[1] == "Registry128") return transform(registry::Registry128.value, args[2], inverse);
    std::fprintf(stderr, "fft_registry_dump: no registry %s\n", argv[2]);
    return 1;
  }
  return usage();
}
