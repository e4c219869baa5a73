#pragma once
// What the load check needs of a module's factory: the object a module's GetPluginFactory
// answers starts with a pointer to a table whose first three slots are query, add-reference
// and release (System V, x86-64). The check only releases it, so only that much is declared
// here: the FFT library's checks stay free of the host binding's headers.

#include <cstddef>
#include <cstdint>

namespace ostrel::fft::hygiene {

struct FactoryObject;
struct FactoryObjectTable {
  std::int32_t (*queryInterface)(FactoryObject* self, const std::uint8_t* iid, void** obj);
  std::uint32_t (*addRef)(FactoryObject* self);
  std::uint32_t (*release)(FactoryObject* self);
};
struct FactoryObject {
  const FactoryObjectTable* table;
};

static_assert(offsetof(FactoryObjectTable, release) == 2 * sizeof(void*));

}  // namespace ostrel::fft::hygiene
