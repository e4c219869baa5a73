#pragma once
// Spectral figures of merit of the window functions, built once while the module loads.

#include <string_view>
#include <unordered_map>

namespace ostrel::dsp::window {

// A window function.
enum Type : int {
  TypeRectangular = 0,
  TypeHann = 1,
  TypeHamming = 2,
  TypeBlackman = 3,
  TypeBlackmanHarris4Term = 4,
  TypeFlatTop = 5,
  TypeKaiser = 6,
  TypeTukey = 7,
  TypeTriangle = 8,
  TypeCosine = 9,
  TypeWelch = 10,
  TypeLanczos = 11,
  TypeGauss = 12,
  TypeExactBlackman = 13,
  TypeBlackmanHarris3Term = 14,
  TypeBlackmanNuttall = 15,
  TypeNuttallCTD = 16,
  TypeNuttallCFD = 17,
  TypeLawrey5Term = 18,
  TypeLawrey6Term = 19,
  TypeBurgessOptimized59dB = 20,
  TypeBurgessOptimized71dB = 21,
  TypeAlbrecht2Term = 22,
  TypeAlbrecht3Term = 23,
  TypeAlbrecht4Term = 24,
  TypeAlbrecht5Term = 25,
  TypeAlbrecht6Term = 26,
  TypeAlbrecht7Term = 27,
  TypeAlbrecht8Term = 28,
  TypeAlbrecht9Term = 29,
  TypeAlbrecht10Term = 30,
  TypeAlbrecht11Term = 31,
  TypeFreeCosine = 32,
};

struct Metadata {
  std::string_view Name;
  double ENBW = 0;             // equivalent noise bandwidth in bins
  double HighestSidelobe = 0;  // dB
  double CoherentGain = 0;
  double CoherentGainSquared = 0;  // a stored figure, not always CoherentGain squared
};

// Builds the table: 19 rows, none for types 18 to 31. Runs once however often it is called.
// [main-thread & loading]
void InitMetadata() noexcept;

// The table; empty until InitMetadata has run, constant afterwards. [any-thread, after load]
const std::unordered_map<Type, Metadata>& metadataByType() noexcept;

}  // namespace ostrel::dsp::window
