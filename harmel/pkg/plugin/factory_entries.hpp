#pragma once
// The binding's entry functions behind the host-facing factory (harmel/bridge). Each waits for
// the module's initialisation and contains every failure.

#include <cstddef>
#include <cstdint>

namespace harmel::plugin {

// Sizes of the host's fixed arrays.
inline constexpr std::size_t kVendorSize = 64;
inline constexpr std::size_t kURLSize = 256;
inline constexpr std::size_t kEmailSize = 128;
inline constexpr std::size_t kCategorySize = 32;
inline constexpr std::size_t kClassNameSize = 64;

// The unicode flag of the factory information.
inline constexpr int32_t kFactoryFlagUnicode = 16;
// Class cardinality: many instances.
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;
// The category every class reports.
inline constexpr const char* kAudioModuleClass = "Audio Module Class";

// [main-thread] Copies the factory information into the arrays (NULL ones skipped) and sets
// *flags (when not NULL) to the unicode flag.
void GoGetFactoryInfo(char* vendor, char* url, char* email, int32_t* flags) noexcept;

// [main-thread] The number of registered classes; 0 before registration.
int32_t GoCountClasses() noexcept;

// [main-thread] Describes class index: 16 identifier bytes, cardinality, category and name
// (NULL pointers skipped). No table or index out of range: 1 and nothing written; else 0.
int32_t GoGetClassInfo(int32_t index, uint8_t* cid, int32_t* cardinality, char* category,
                       char* name) noexcept;

// [main-thread] Creates an instance of class cid (16 identifier bytes) and answers its
// interface iid (16 bytes) in *obj with the one reference the host owns: 0. obj NULL: 2,
// nothing written; else *obj = NULL first; cid or iid NULL: 2. Unknown class, no processor,
// refused factory programs or no memory: -1. An interface the component does not offer: -1,
// and the new instance is torn down at once.
int32_t GoCreateInstance(const char* cid, const char* iid, void** obj) noexcept;

}  // namespace harmel::plugin
