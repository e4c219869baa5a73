#include "harmel/pkg/framework/param/registry.hpp"

#include <mutex>

#include "support/format.hpp"

namespace harmel::framework::param {

namespace {

const support::Error& errNullParameter() {
  static const support::Error e = support::New("parameter must not be null");
  return e;
}

}  // namespace

support::Error Registry::Add(std::shared_ptr<Parameter> param) {
  return Add(std::span<const std::shared_ptr<Parameter>>(&param, 1));
}

support::Error Registry::Add(std::span<const std::shared_ptr<Parameter>> params) {
  std::unique_lock lock(mu_);
  for (const std::shared_ptr<Parameter>& p : params) {
    if (!p) return errNullParameter();
    if (params_.contains(p->ID)) return support::Errorf("%w: %d", ErrDuplicateID(), p->ID);
    // Room in the order first, so a failed allocation leaves both containers unchanged.
    order_.reserve(order_.size() + 1);
    params_.emplace(p->ID, p);
    order_.push_back(p->ID);
  }
  return support::Error();
}

std::pair<Parameter*, bool> Registry::GetOK(uint32_t id) const noexcept {
  std::shared_lock lock(mu_);
  auto it = params_.find(id);
  if (it == params_.end()) return {nullptr, false};
  return {it->second.get(), true};
}

std::pair<double, bool> Registry::GetNormalized(uint32_t id) const noexcept {
  auto [p, ok] = GetOK(id);
  if (!ok) return {0, false};
  return {p->GetNormalized(), true};
}

Parameter* Registry::GetByIndex(int32_t index) const noexcept {
  std::shared_lock lock(mu_);
  if (index < 0 || static_cast<size_t>(index) >= order_.size()) return nullptr;
  auto it = params_.find(order_[static_cast<size_t>(index)]);
  return it == params_.end() ? nullptr : it->second.get();
}

int32_t Registry::Count() const noexcept {
  std::shared_lock lock(mu_);
  return static_cast<int32_t>(order_.size());
}

std::vector<std::shared_ptr<Parameter>> Registry::All() const {
  std::shared_lock lock(mu_);
  std::vector<std::shared_ptr<Parameter>> out;
  out.reserve(order_.size());
  for (uint32_t id : order_) out.push_back(params_.at(id));
  return out;
}

std::shared_ptr<Registry> NewRegistry() { return std::make_shared<Registry>(); }

}  // namespace harmel::framework::param
