/*
 * Fills one process-wide map from window type to its figures and hands it out by const reference.
 * Writer and reader reach the same map through table(). The once flag covers only the filling, so
 * InitMetadata must have returned before another thread reads.
 */
#include "ostrel-dsp/dsp/window/metadata.hpp"

#include <bit>
#include <cstdint>
#include <mutex>

namespace ostrel::dsp::window {

namespace {

// Built on the first call, so it does not depend on the order in which static objects are
// initialised.
std::unordered_map<Type, Metadata>& table() noexcept {
  static std::unordered_map<Type, Metadata> m;
  return m;
}

}  // namespace

void InitMetadata() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    // The quiet NaN with the lowest payload bit set, as the table has always stored it.
    const double nan = std::bit_cast<double>(std::uint64_t{0x7FF8000000000001});
    auto& m = table();
    // Room for all the rows below, so that inserting them causes no rehash.
    m.reserve(19);
    m[TypeRectangular] = {"Rectangular", 1, -13.3, 1, 1};
    m[TypeHann] = {"Hann", 1.5, -31.5, 0.5, 0.25};
    m[TypeHamming] = {"Hamming", 1.363, -42.7, 0.54, 0.2916};
    // The last figure is a literal of its own: 0.1764 is not the same double as 0.42 * 0.42, so
    // computing it from the gain would change the table.
    m[TypeBlackman] = {"Blackman", 1.727, -58.1, 0.42, 0.1764};
    m[TypeBlackmanHarris4Term] = {"Blackman-Harris 4T", 2.004, -92, 0.35875, 0.1287015625};
    m[TypeFlatTop] = {"FlatTop", 3.77, -93, 0.21557895, 0.046474285619102496};
    m[TypeKaiser] = {"Kaiser", 1.7218, -63.24, 0.420698, 0.176986807204};
    m[TypeTukey] = {"Tukey", 1.2225, -15.12, 0.749817, 0.562225535489};
    m[TypeTriangle] = {"Triangle", 1.333, -26.5, 0.5, 0.25};
    // 2/pi and 4/pi^2, then 2/3 and 4/9, to the nearest double.
    m[TypeCosine] = {"Cosine", 1.233, -23, 0.6366197723675814, 0.4052847345693511};
    m[TypeWelch] = {"Welch", 1.2, -21.3, 0.6666666666666666, 0.4444444444444444};
    m[TypeLanczos] = {"Lanczos", 1.2994, -26.41, 0.589346, 0.347328712516};
    m[TypeGauss] = {"Gauss", 1.6719, -54.7, 0.424305, 0.180034732025};
    m[TypeExactBlackman] = {"Exact Blackman", 1.693, -68.2, 0.42659, 0.1819780281};
    m[TypeBlackmanHarris3Term] = {"Blackman-Harris 3T", 1.708, -70.9, 0.42323, 0.1791236329};
    m[TypeBlackmanNuttall] = {"Blackman-Nuttall", 1.976, -98.2, 0.3635819, 0.13219279958161};
    m[TypeNuttallCTD] = {"Nuttall CTD", 1.976, -98.1, 0.355768, 0.126570879824};
    m[TypeNuttallCFD] = {"Nuttall CFD", 2.021, -93.3, 0.338946, 0.114885391716};
    // This type does have a row, so a lookup succeeds, but comparing its figures with == or < is
    // always false.
    m[TypeFreeCosine] = {"Free Cosine", nan, nan, nan, nan};
  });
}

const std::unordered_map<Type, Metadata>& metadataByType() noexcept { return table(); }

}  // namespace ostrel::dsp::window
