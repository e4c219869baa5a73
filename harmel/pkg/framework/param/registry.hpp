#pragma once
// The parameters of one processor, in the order they were added (the index order the host sees).
//
// Lookups hold the read lock only for the lookup itself and allocate nothing, so the audio thread
// may use Get, GetOK and GetNormalized. Results point at the shared Parameter objects, which live
// as long as the registry (it is never emptied); their values are read and written with the
// parameter's atomic operations after the lock is released.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "harmel/pkg/framework/param/parameter.hpp"
#include "support/error.hpp"

namespace harmel::framework::param {

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // [main-thread] Adds the parameters in order. An ID already present ends the call with
  // "parameter ID already registered: <id>"; the ones added before it stay registered.
  support::Error Add(std::shared_ptr<Parameter> param);
  support::Error Add(std::span<const std::shared_ptr<Parameter>> params);
  support::Error Add(std::initializer_list<std::shared_ptr<Parameter>> params) {
    return Add(std::span<const std::shared_ptr<Parameter>>(params.begin(), params.size()));
  }

  // [any thread, real-time] The parameter and true, or nullptr and false.
  std::pair<Parameter*, bool> GetOK(uint32_t id) const noexcept;
  // [any thread, real-time] The parameter or nullptr.
  Parameter* Get(uint32_t id) const noexcept { return GetOK(id).first; }
  // [any thread, real-time] (its normalized value, true), or (0, false).
  std::pair<double, bool> GetNormalized(uint32_t id) const noexcept;
  // [any thread] The parameter at that place of the order, or nullptr.
  Parameter* GetByIndex(int32_t index) const noexcept;
  // [any thread] The number of registered parameters.
  int32_t Count() const noexcept;
  // [main-thread] A new list of all parameters in order; later additions do not change it.
  std::vector<std::shared_ptr<Parameter>> All() const;

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<uint32_t, std::shared_ptr<Parameter>> params_;
  std::vector<uint32_t> order_;
};

// An empty registry.
std::shared_ptr<Registry> NewRegistry();

}  // namespace harmel::framework::param
