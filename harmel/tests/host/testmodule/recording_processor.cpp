// The recording module's product: a processor that writes down what the process road shows it,
// and an idle one with the same parameters that does nothing (for benchmarks).
//
// Both have Gain, Pan and Tone and four factory programs. The recording processor also observes
// host calls and automation, so its journal shows the order in which the road applies changes,
// selects programs and calls ProcessAudio.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/framework/plugin/base_processor.hpp"
#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/pkg/framework/process/context.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"
#include "harmel/pkg/plugin/contract/plugin.hpp"
#include "harmel/tests/host/testmodule/recording_log.hpp"

namespace harmel::tests::host::testmodule {

// The module's allocation counter (allocation_counter.cpp); null when it cannot count.
const std::atomic<int64_t>* ModuleAllocations() noexcept;

namespace {

using framework::process::Context;

// Shared by both processors, so the idle one offers the same parameter IDs as the recording one.
void addParameters(framework::plugin::BaseProcessor& p) {
  (void)p.Parameters()->Add({framework::param::New(kGainID, "Gain").Build(),
                             framework::param::New(kPanID, "Pan").Build(),
                             framework::param::New(kToneID, "Tone").Build()});
}

// The position of a name is the program index, which ApplyFactoryProgram turns into a Gain value:
// "Two" is index 2.
plugin::FactoryProgramList programList() {
  return {.ID = 0,
          .Name = "Recording Programs",
          .ParameterID = kProgramID,
          .Names = {"Zero", "One", "Two", "Three"},
          .DefaultIndex = 0};
}

class IdleProcessor : public framework::plugin::BaseProcessor,
                      public plugin::FactoryProgramProvider {
 public:
  IdleProcessor() { addParameters(*this); }
  void ProcessAudio(Context&) override {}
  void ApplyFactoryProgram(int32_t) override {}
  plugin::FactoryProgramList FactoryPrograms() override { return programList(); }
};

// Turns each callback into one journal entry through add(), in the order the calls arrive. Without
// a log the processor still works but records nothing.
class RecordingProcessor : public framework::plugin::BaseProcessor,
                           public plugin::FactoryProgramProvider,
                           public plugin::AutomationParameterProcessor,
                           public plugin::HostCallObserver {
 public:
  explicit RecordingProcessor(RecordingLog* log) : log_(log) {
    addParameters(*this);
    // Room for 8 * 4 = 32 events up front. Up to that many input events, collecting them does not
    // grow the vector, which would count as an allocation inside ProcessAudio.
    events_.reserve(kMaxEvents * 4);
    // Hands the test the address of the module's counter; it is null in builds that do not count.
    if (log_ != nullptr) log_->allocations = ModuleAllocations();
  }

  void ProcessAudio(Context& ctx) override {
    // Without a log the outputs are left as they were, too.
    if (log_ == nullptr) return;
    // Counted even when the journal is full, so the scripted call numbers still match later calls.
    const int32_t call = log_->processCalls++;
    if (Entry* e = add(EntryKind::Process)) {
      e->numSamples = ctx.NumSamples();
      e->sampleRate = ctx.SampleRate;
      e->inputChannels = static_cast<int32_t>(ctx.Input.size());
      e->outputChannels = static_cast<int32_t>(ctx.Output.size());
      // The channel counts above are the full ones, while pointers and lengths stop at
      // kMaxChannels. Six channels are recorded as 6 with data for the first four.
      for (size_t j = 0; j < ctx.Input.size() && j < kMaxChannels; ++j) {
        e->input[j] = ctx.Input[j].data();
        e->inputLength[j] = static_cast<int64_t>(ctx.Input[j].size());
      }
      for (size_t j = 0; j < ctx.Output.size() && j < kMaxChannels; ++j) {
        e->output[j] = ctx.Output[j].data();
        e->outputLength[j] = static_cast<int64_t>(ctx.Output[j].size());
      }
      e->hasBuses = ctx.Buses != nullptr;
      // Without buses the bus fields keep the zeros that add() gave them, and busViewsMatch stays
      // false.
      if (ctx.Buses) {
        const auto& ins = ctx.Buses->InputBuses;
        const auto& outs = ctx.Buses->OutputBuses;
        e->inputBusViews = static_cast<int32_t>(ins.size());
        e->outputBusViews = static_cast<int32_t>(outs.size());
        e->inputBus0Channels = ins.empty() ? 0 : static_cast<int32_t>(ins[0].Channels.size());
        e->outputBus0Channels = outs.empty() ? 0 : static_cast<int32_t>(outs[0].Channels.size());
        // True only if the views of all buses in order make up the whole channel list, on the
        // input side and on the output side.
        e->busViewsMatch = matches(ins, ctx.Input) && matches(outs, ctx.Output);
      }
      e->transport = ctx.Transport;
      // Clearing keeps the reserved capacity for the next block.
      events_.clear();
      ctx.Events().InputQueue().AppendAllEvents(events_);
      // The full number of events, which may exceed the kMaxEvents that are stored below.
      e->eventCount = static_cast<int32_t>(events_.size());
      for (size_t k = 0; k < events_.size() && k < kMaxEvents; ++k) {
        const midi::Event& m = events_[k];
        e->events[k] = {m.Offset, static_cast<uint8_t>(m.Type), m.Channel, m.Data1, m.Data2};
      }
    }
    // The default of -1 matches no call, since counting starts at 0. Notes are queued after the
    // input events were recorded.
    if (call == log_->notesOnCall) {
      for (int32_t k = 0; k < log_->noteCount && k < kMaxEvents; ++k) {
        const ScriptedNote& n = log_->notes[k];
        midi::Event m;
        m.Offset = n.offset;
        m.Type = static_cast<midi::EventType>(n.type);
        m.Channel = n.channel;
        m.Data1 = n.note;
        m.Data2 = n.velocity;
        ctx.Events().OutputQueue().Add(m);
      }
    }
    // Writes every output sample, so a test can tell a processed block from an untouched one.
    for (size_t j = 0; j < ctx.Output.size(); ++j) {
      const std::span<float> out = ctx.Output[j];
      for (size_t i = 0; i < out.size(); ++i) {
        // Input plus one, or just 1 where there is no input sample: 0.25 becomes 1.25. Each sample
        // is read before it is written, so output channel j may share its memory with input
        // channel j.
        out[i] = (j < ctx.Input.size() && i < ctx.Input[j].size() ? ctx.Input[j][i] : 0) + 1;
      }
    }
    // Thrown last, so the journal entry, the queued notes and the written samples of this call are
    // already in place.
    if (call == log_->throwOnCall) throw std::runtime_error(kThrowText);
  }

  void ApplyFactoryProgram(int32_t index) override {
    // Recorded before Gain changes, so this entry shows the old Gain and the next one the new:
    // program 3 sets 0.3.
    if (Entry* e = add(EntryKind::Program)) e->A = index;
    if (auto* gain = Parameters()->Get(kGainID)) gain->SetNormalized(index / 10.0);
  }
  plugin::FactoryProgramList FactoryPrograms() override { return programList(); }

  void AutomationParameterChanged(uint32_t id, double normalized) override {
    if (Entry* e = add(EntryKind::Automation)) {
      e->A = id;
      e->Value = normalized;
    }
  }

  void ObserveHostCall(const plugin::HostCall& call) override {
    // Two kinds of host call are recorded; others pass without an entry.
    if (call.Method == plugin::hostcall::AudioProcessParameter) {
      if (Entry* e = add(EntryKind::ParameterReport)) {
        e->A = call.Int[0];
        e->B = call.Int[1];
        e->Value = call.Float;
      }
    } else if (call.Method == plugin::hostcall::AudioProcess) {
      if (Entry* e = add(EntryKind::ProcessReport)) {
        e->A = call.Int[0];
        e->B = call.Int[1];
        e->C = call.Int[2];
      }
    }
  }

 private:
  // The next entry with the parameter values of now, or null when the journal is full.
  Entry* add(EntryKind kind) {
    if (log_ == nullptr) return nullptr;
    // At 512 entries new ones are dropped and overflow is set, so the earliest part of the journal
    // survives and a test can see that it is incomplete.
    if (log_->count >= RecordingLog::kCapacity) {
      log_->overflow = true;
      return nullptr;
    }
    Entry* e = &log_->entries[log_->count++];
    *e = Entry{};
    e->kind = kind;
    // Taken at the moment of the entry, which lets a test see which changes were applied before
    // it.
    for (int k = 0; k < kValueCount; ++k) e->values[k] = Parameters()->GetNormalized(kValueIDs[k]).first;
    return e;
  }

  // Each bus view holds the next channels of the list, in order, as the very same views.
  static bool matches(const std::vector<framework::process::BusBuffers>& buses,
                      const framework::process::ChannelList& list) {
    // Runs on across buses: two stereo buses must match list channels 0, 1 and then 2, 3.
    size_t next = 0;
    for (const auto& bus : buses) {
      for (const std::span<float>& ch : bus.Channels) {
        // The bound is tested first, so list[next] is not read past the end. Comparing address and
        // length, not samples, demands the same memory.
        if (next >= list.size() || ch.data() != list[next].data() ||
            ch.size() != list[next].size()) {
          return false;
        }
        ++next;
      }
    }
    // Channels left over in the list mean the buses do not cover it.
    return next == list.size();
  }

  // Not owned: the test's log must outlive this processor.
  RecordingLog* log_;
  std::vector<midi::Event> events_;
};

// The log named by the environment, or null.
RecordingLog* logFromEnvironment() {
  const char* text = std::getenv(kRecordingLogEnv);
  if (text == nullptr || *text == '\0') return nullptr;
  // Read as base 16, and the result must be the address of a live log in this process. Text that
  // is not a number gives 0 and so a null log.
  return reinterpret_cast<RecordingLog*>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 16)));
}

template <class P>
class ClassPlugin : public plugin::Plugin {
 public:
  ClassPlugin(std::string_view id, std::string_view name) : id_(id), name_(name) {}
  // The environment is read for each new processor, so a test can point the next instance at
  // another log.
  std::shared_ptr<plugin::Processor> CreateProcessor() override {
    // Chosen at compile time, because RecordingProcessor has no default constructor and the other
    // branch would not compile for it.
    if constexpr (std::is_same_v<P, RecordingProcessor>) {
      return std::make_shared<RecordingProcessor>(logFromEnvironment());
    } else {
      return std::make_shared<P>();
    }
  }
  framework::plugin::Info GetInfo() override {
    framework::plugin::Info info;
    info.ID = std::string(id_);
    info.Name = std::string(name_);
    info.Version = "1.0.0";
    info.Vendor = "Harmel Test Vendor";
    info.Category = "Fx";
    return info;
  }

 private:
  // The text is not copied, so it must outlive the plug-in; the constants and literals passed
  // below do.
  std::string_view id_;
  std::string_view name_;
};

}  // namespace

support::Error RegisterRecordingProduct() {
  plugin::SetFactoryInfo({"Harmel Test Vendor", "https://tests.harmel.example.org", ""});
  std::vector<std::shared_ptr<plugin::Plugin>> plugins = {
      std::make_shared<ClassPlugin<RecordingProcessor>>(kRecordingClassID, "Harmel Test Recording"),
      std::make_shared<ClassPlugin<IdleProcessor>>(kIdleClassID, "Harmel Test Idle"),
  };
  // An error from registration becomes the result of this step.
  return plugin::RegisterClasses(plugins);
}

}  // namespace harmel::tests::host::testmodule
