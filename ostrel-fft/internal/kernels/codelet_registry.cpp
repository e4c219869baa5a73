/*
 * Turns the rows of the codelet tables into registry entries and keeps a parallel record of each
 * registration. initCodeletRegistry calls one function per table; each hands its rows to
 * detail::registerRows, whose overload picks the registry of that precision. Both overloads meet
 * in registerRowsOf and share one record, which therefore runs in call order across precisions.
 */
#include "ostrel-fft/internal/kernels/codelet_registry.hpp"

#include <array>

namespace ostrel::fft::kernels {
namespace {

// Room for every row of the eight tables; a fixed array keeps the record free of dynamic
// initialisation and of allocation.
constinit std::array<RegistrationRecord, 256> records{};
// Shared by both precisions and never reset, so registering a table again appends its rows again.
constinit std::size_t recordCount = 0;

template <class C>
void registerRowsOf(registry::CodeletRegistry<C>& reg, std::string_view name,
                    std::span<const CodeletRow<C>> rows) {
  for (const CodeletRow<C>& row : rows) {
    registry::CodeletEntry<C> e;
    e.Size = row.Size;
    e.Forward = row.Forward;
    e.Inverse = row.Inverse;
    e.Algorithm = fftypes::KernelDIT;
    e.SIMDLevel = row.Level;
    e.Signature = row.Signature;
    e.Priority = row.Priority;
    e.KernelType = row.Type;
    e.RankLevel = row.RankLevel;
    e.TwiddleSize = row.TwiddleSize;
    e.PrepareTwiddle = row.PrepareTwiddle;
    // The bound limits the record only; a row beyond it still reaches Register. The eight tables
    // hold 212 rows, leaving 44 slots free.
    if (recordCount < records.size()) {
      records[recordCount++] = RegistrationRecord{name,        row.Size,         row.Signature,
                                                  row.Level,   row.Priority,     registry::Rank(e),
                                                  row.Type,    row.TwiddleSize};
    }
    reg.Register(e);
  }
}

}  // namespace

// Covers only the slots filled so far; a span taken earlier does not grow with later
// registrations.
std::span<const RegistrationRecord> RegistrationRecords() {
  return {records.data(), recordCount};
}

namespace detail {
void registerRows(std::span<const CodeletRow<fftypes::Complex64>> rows) {
  registerRowsOf(registry::Registry64.value, "Registry64", rows);
}
void registerRows(std::span<const CodeletRow<fftypes::Complex128>> rows) {
  registerRowsOf(registry::Registry128.value, "Registry128", rows);
}
}  // namespace detail

// Meant to run once: a second run would pass every row to Register again and fill the record to
// its limit.
void initCodeletRegistry() {
  registerDITCodelets64();
  registerDITCodelets128();
  registerSSE2DITCodelets64();
  registerSSE2DITCodelets128();
  registerAVX2DITCodelets64();
  registerAVX2DITCodelets128();
  registerAVX512DITCodelets64();
  registerAVX512DITCodelets128();
}

}  // namespace ostrel::fft::kernels
