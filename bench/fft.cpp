// The entry a lookup gives on this processor against FFTW's measured plan of the same size, out
// of place, interleaved complex, both precisions and directions. Twiddle tables, scratch and
// plans are made before timing. Each pair is first checked against FFTW (whose backward
// transform is unnormalised) within the library's accuracy bound; then, after the timings, one
// table: N, precision, direction, signature, our ns, FFTW ns, ours/FFTW, and for a portable
// entry also FFTW's scalar plan (FFTW_NO_SIMD) and ours against it.
//
//   fft [--features LEVEL] [benchmark flags]
//
// LEVEL (generic, sse2, sse3, avx2, avx512, detected; default detected) gives the lookup the
// detected feature record with every level above LEVEL cleared, so one machine measures the
// entries processors without its higher instruction sets get. A level the processor lacks is
// refused.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ostrel-fft/init/init.hpp"
#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/kernels/codelet_registry.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/memory/aligned.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"

namespace {

using namespace ostrel::fft;
using fftypes::Complex128;
using fftypes::Complex64;

// Every power of two: odd and even log2 sizes take different code paths.
constexpr std::int64_t kSizes[] = {16,   32,   64,   128,   256,   512,   1024,
                                   2048, 4096, 8192, 16384, 32768, 65536};

// FFTW's two precisions behind one face.
template <class C>
struct Fftw;
template <>
struct Fftw<Complex64> {
  using Plan = fftwf_plan;
  static Plan plan(int n, void* in, void* out, int sign, unsigned flags) {
    return fftwf_plan_dft_1d(n, static_cast<fftwf_complex*>(in), static_cast<fftwf_complex*>(out),
                             sign, flags);
  }
  static void execute(Plan p) { fftwf_execute(p); }
  static void* alloc(std::size_t n) { return fftwf_malloc(n * sizeof(Complex64)); }
  static void free(void* p) { fftwf_free(p); }
  static constexpr const char* name = "complex64";
  static constexpr double eps = 0x1p-24;
};
template <>
struct Fftw<Complex128> {
  using Plan = fftw_plan;
  static Plan plan(int n, void* in, void* out, int sign, unsigned flags) {
    return fftw_plan_dft_1d(n, static_cast<fftw_complex*>(in), static_cast<fftw_complex*>(out),
                            sign, flags);
  }
  static void execute(Plan p) { fftw_execute(p); }
  static void* alloc(std::size_t n) { return fftw_malloc(n * sizeof(Complex128)); }
  static void free(void* p) { fftw_free(p); }
  static constexpr const char* name = "complex128";
  static constexpr double eps = 0x1p-53;
};

// The record every lookup gets (set from --features before any pair is made).
cpu::Features lookupFeatures;
std::string levelName = "detected";

// The detected record with the levels above `level` cleared; false (and a message) for an
// unknown level or one the processor lacks.
bool levelFeatures(const std::string& level, cpu::Features& f) {
  f = cpu::DetectFeatures();
  const auto lacks = [&](const char* what) {
    std::fprintf(stderr, "fft: this processor has no %s: --features %s refused\n", what,
                 level.c_str());
    return false;
  };
  if (level == "detected") return true;
  if (level == "avx512") return f.HasAVX512 ? true : lacks("AVX-512");
  if (level == "avx2") {
    if (!cpu::UsesAVX2(f)) return lacks("AVX2 with FMA");
    f.HasAVX512 = false;
    return true;
  }
  if (level == "sse3" || level == "sse2" || level == "generic") {
    if (level == "sse3" && !f.HasSSE3) return lacks("SSE3");
    if (level == "sse2" && !f.HasSSE2) return lacks("SSE2");
    f.HasAVX = f.HasAVX2 = f.HasFMA = f.HasAVX512 = false;
    if (level != "sse3") f.HasSSE3 = f.HasSSSE3 = f.HasSSE41 = false;
    if (level == "generic") {
      f.HasSSE2 = false;
      f.ForceGeneric = true;
    }
    return true;
  }
  std::fprintf(stderr,
               "fft: unknown level %s (generic, sse2, sse3, avx2, avx512 or detected)\n",
               level.c_str());
  return false;
}

template <class C>
const registry::CodeletEntry<C>* lookup(std::int64_t n) {
  if constexpr (std::is_same_v<C, Complex64>) {
    return registry::Registry64.value.Lookup(n, lookupFeatures);
  } else {
    return registry::Registry128.value.Lookup(n, lookupFeatures);
  }
}

template <class C>
memory::AlignedArray<C> aligned(std::int64_t n) {
  if constexpr (std::is_same_v<C, Complex64>) {
    return memory::AllocAlignedComplex64(n);
  } else {
    return memory::AllocAlignedComplex128(n);
  }
}

// One size, precision and direction: our entry with its table and buffers, FFTW's plan.
template <class C>
struct Pair {
  std::int64_t n;
  bool inverse;
  const registry::CodeletEntry<C>* entry;
  std::vector<C> twiddle;
  memory::AlignedArray<C> src, dst, scratch;
  C* fIn;
  C* fOut;
  typename Fftw<C>::Plan plan;
  typename Fftw<C>::Plan scalarPlan;  // FFTW_NO_SIMD, portable entries only
};

struct Row {
  std::int64_t n;
  std::string precision, direction, signature;
  std::string ours, theirs, scalar;  // benchmark names; scalar empty for SIMD entries
};

std::vector<Row> rows;
std::map<std::string, double> nsByName;
bool checksFailed = false;

template <class C>
void addPairs(std::int64_t n) {
  const auto* entry = lookup<C>(n);
  if (entry == nullptr) {
    std::fprintf(stderr, "no entry for %s %lld\n", Fftw<C>::name, static_cast<long long>(n));
    checksFailed = true;
    return;
  }
  for (const bool inverse : {false, true}) {
    auto* p = new Pair<C>{n, inverse, entry, kernels::EntryTwiddleTable(*entry, inverse),
                          aligned<C>(n), aligned<C>(n), aligned<C>(n), nullptr, nullptr, {}, {}};
    const auto un = static_cast<std::size_t>(n);
    p->fIn = static_cast<C*>(Fftw<C>::alloc(un));
    p->fOut = static_cast<C*>(Fftw<C>::alloc(un));
    const int sign = inverse ? FFTW_BACKWARD : FFTW_FORWARD;
    p->plan = Fftw<C>::plan(static_cast<int>(n), p->fIn, p->fOut, sign, FFTW_MEASURE);
    const bool portable = entry->SIMDLevel == fftypes::SIMDNone;
    if (portable) {
      p->scalarPlan =
          Fftw<C>::plan(static_cast<int>(n), p->fIn, p->fOut, sign, FFTW_MEASURE | FFTW_NO_SIMD);
    }
    std::mt19937_64 rng(static_cast<std::uint64_t>(n) * 2 + (inverse ? 1 : 0));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::size_t i = 0; i < un; ++i) {
      using R = decltype(C::re);
      p->src.View[i] = C{static_cast<R>(u(rng)), static_cast<R>(u(rng))};
      p->fIn[i] = p->src.View[i];
    }
    // Ours against FFTW, normalised alike, before anything is timed.
    const auto fn = inverse ? entry->Inverse : entry->Forward;
    const bool ran = fn(p->dst.View, p->src.View, p->twiddle, p->scratch.View);
    Fftw<C>::execute(p->plan);
    long double errSq = 0, refSq = 0;
    const long double scale = inverse ? 1.0L / static_cast<long double>(n) : 1.0L;
    for (std::size_t i = 0; i < un; ++i) {
      const long double wr = p->fOut[i].re * scale, wi = p->fOut[i].im * scale;
      const long double dr = p->dst.View[i].re - wr, di = p->dst.View[i].im - wi;
      errSq += dr * dr + di * di;
      refSq += wr * wr + wi * wi;
    }
    const double err = static_cast<double>(std::sqrt(errSq / refSq));
    const double bound = 5.0 * std::log2(static_cast<double>(n)) * Fftw<C>::eps;
    const char* dir = inverse ? "inverse" : "forward";
    if (!ran || !(err <= bound)) {
      std::fprintf(stderr, "%s %s %lld %s: %s, relative error %g, bound %g\n", Fftw<C>::name, dir,
                   static_cast<long long>(n), entry->Signature.c_str(),
                   ran ? "outside the bound" : "refused", err, bound);
      checksFailed = true;
    }
    const std::string base = std::string(Fftw<C>::name) + "/" + dir + "/" + std::to_string(n);
    Row row{n,           Fftw<C>::name,   dir, entry->Signature, "ours/" + base,
            "fftw/" + base, portable ? "fftw_no_simd/" + base : ""};
    benchmark::RegisterBenchmark(row.ours.c_str(), [p, fn](benchmark::State& s) {
      for (auto _ : s) {
        fn(p->dst.View, p->src.View, p->twiddle, p->scratch.View);
        benchmark::DoNotOptimize(p->dst.View.data());
        benchmark::ClobberMemory();
      }
    });
    const auto registerFftw = [p](const std::string& name, typename Fftw<C>::Plan plan) {
      benchmark::RegisterBenchmark(name.c_str(), [p, plan](benchmark::State& s) {
        for (auto _ : s) {
          Fftw<C>::execute(plan);
          benchmark::DoNotOptimize(p->fOut);
          benchmark::ClobberMemory();
        }
      });
    };
    registerFftw(row.theirs, p->plan);
    if (portable) registerFftw(row.scalar, p->scalarPlan);
    rows.push_back(row);
    // The pairs live until the process ends: the registered benchmarks hold them.
  }
}

// Prints as usual and keeps each run's time per iteration in nanoseconds.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
        nsByName[r.benchmark_name()] = r.GetAdjustedRealTime() *
                                       benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                       benchmark::GetTimeUnitMultiplier(r.time_unit);
      }
    }
  }
};

}  // namespace

// Takes --features LEVEL (or --features=LEVEL) out of the arguments; false for a bad one.
bool takeLevel(int& argc, char** argv) {
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--features" || arg.rfind("--features=", 0) == 0) {
      if (arg == "--features") {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "fft: --features needs a level\n");
          return false;
        }
        levelName = argv[++i];
      } else {
        levelName = arg.substr(std::strlen("--features="));
      }
      continue;
    }
    argv[out++] = argv[i];
  }
  argc = out;
  return levelFeatures(levelName, lookupFeatures);
}

int main(int argc, char** argv) {
  if (!takeLevel(argc, argv)) return 2;
  InitCycleCounterAndRegistries();
  kernels::InitCodeletRegistration();
  for (std::int64_t n : kSizes) addPairs<Complex64>(n);
  for (std::int64_t n : kSizes) addPairs<Complex128>(n);
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nlevel %s\n%-6s %-10s %-8s %-34s %12s %12s %9s %12s %10s\n", levelName.c_str(),
              "N", "precision", "direction", "signature", "ours_ns", "fftw_ns", "ours/fftw",
              "nosimd_ns", "ours/nosimd");
  for (const Row& r : rows) {
    const auto ours = nsByName.find(r.ours), theirs = nsByName.find(r.theirs);
    if (ours == nsByName.end() || theirs == nsByName.end()) continue;
    std::printf("%-6lld %-10s %-8s %-34s %12.1f %12.1f %9.2f", static_cast<long long>(r.n),
                r.precision.c_str(), r.direction.c_str(), r.signature.c_str(), ours->second,
                theirs->second, ours->second / theirs->second);
    const auto scalar = r.scalar.empty() ? nsByName.end() : nsByName.find(r.scalar);
    if (scalar != nsByName.end()) {
      std::printf(" %12.1f %10.2f", scalar->second, ours->second / scalar->second);
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return checksFailed ? 1 : 0;
}
