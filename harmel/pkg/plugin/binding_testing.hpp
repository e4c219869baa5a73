#pragma once
// For the package's tests: processors that record what the binding does with them, and
// components registered without a host-facing object.

#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/framework/plugin/base_processor.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/contract/host_call.hpp"
#include "harmel/pkg/plugin/contract/processor.hpp"

namespace harmel::plugin::testing {

// Parameters 0 ("A", 0 .. 10) and 1 ("B"); observes host calls; answers queued results for
// Terminate and SetProcessing (success when the queue is empty).
class RecordingProcessor : public framework::plugin::BaseProcessor,
                           public HostCallObserver,
                           public ControllerParameterProcessor,
                           public TerminatingProcessor,
                           public ProcessingStateProcessor {
 public:
  RecordingProcessor() {
    (void)Parameters()->Add({framework::param::New(0, "A").Range(0, 10).Build(),
                             framework::param::New(1, "B").Build()});
  }
  void ProcessAudio(framework::process::Context&) override {}

  void ObserveHostCall(const HostCall& call) override {
    std::lock_guard lock(mu);
    calls.push_back(call);
  }
  void ControllerParameterChanged(uint32_t id, double normalized) override {
    controllerChanges.emplace_back(id, normalized);
  }
  support::Error Terminate() override {
    ++terminateCalls;
    return next(terminateResults);
  }
  support::Error SetProcessing(bool) override { return next(setProcessingResults); }

  // The reports of method, in order.
  std::vector<HostCall> Reports(std::string_view method) {
    std::lock_guard lock(mu);
    std::vector<HostCall> out;
    for (const HostCall& c : calls) {
      if (c.Method == method) out.push_back(c);
    }
    return out;
  }

  std::mutex mu;
  std::vector<HostCall> calls;
  std::vector<std::pair<uint32_t, double>> controllerChanges;
  std::deque<support::Error> terminateResults;
  std::deque<support::Error> setProcessingResults;
  int terminateCalls = 0;

 private:
  static support::Error next(std::deque<support::Error>& q) {
    if (q.empty()) return {};
    support::Error e = q.front();
    q.pop_front();
    return e;
  }
};

// RecordingProcessor with factory programs: list id 0, parameter 5, the names given (nine by
// default), default index 0. Each ApplyFactoryProgram is recorded with the program the Program
// parameter showed during the call.
class ProgramProcessor : public RecordingProcessor, public FactoryProgramProvider {
 public:
  explicit ProgramProcessor(std::vector<std::string> names = {"P0", "P1", "P2", "P3", "P4", "P5",
                                                              "P6", "P7", "P8"})
      : names_(std::move(names)) {}

  FactoryProgramList FactoryPrograms() override {
    FactoryProgramList list;
    list.ID = 0;
    list.Name = "Programs";
    list.ParameterID = 5;
    list.Names = names_;
    list.DefaultIndex = 0;
    return list;
  }
  void ApplyFactoryProgram(int32_t index) override {
    framework::param::Parameter* p = GetParameters()->Get(5);
    applied.emplace_back(index, p ? static_cast<int32_t>(p->GetPlain()) : -1);
  }

  std::vector<std::pair<int32_t, int32_t>> applied;  // (index, program shown meanwhile)

 private:
  std::vector<std::string> names_;
};

// A component of processor registered as instance creation registers it, without the
// host-facing object; unregistered when dropped.
class Registered {
 public:
  explicit Registered(std::shared_ptr<Processor> processor) {
    impl = std::make_shared<componentImpl>(processor);
    if (auto* provider = dynamic_cast<FactoryProgramProvider*>(processor.get())) {
      auto programs = newFactoryPrograms(*provider, processor->GetParameters());
      if (programs.ok()) impl->programs = *programs;
    }
    entry = std::make_shared<componentWrapper>(impl, impl.get());
    impl->wrapper = entry.get();
    id = registerComponent(entry);
  }
  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;
  ~Registered() { (void)unregisterComponent(id); }

  std::shared_ptr<componentImpl> impl;
  std::shared_ptr<componentWrapper> entry;
  uintptr_t id = 0;
};

}  // namespace harmel::plugin::testing
