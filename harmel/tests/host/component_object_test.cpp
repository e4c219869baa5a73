// The component object of a built module: its five interfaces with one shared count, and the
// road of createInstance to it.

#include <gtest/gtest.h>

#include <cstring>

#include "harmel/tests/host/binding_instance.hpp"
#include "harmel/tests/host/stderr_capture.hpp"
#include "harmel/tests/host/testmodule/test_product.hpp"

namespace harmel::tests::host {
namespace {

using vst3abi::tresult;

// Every interface pointer of one instance, as FUnknown, so one query test runs through each.
std::vector<std::pair<const char*, vst3abi::FUnknown*>> InterfacesOf(BindingInstance& in) {
  // The pointers are borrowed and take no reference, so they are valid only while in holds its
  // own. The casts work because every interface's vtable starts with the three FUnknown slots; the
  // address stays the same.
  return {
      {"IComponent", reinterpret_cast<vst3abi::FUnknown*>(in.component.get())},
      {"IAudioProcessor", reinterpret_cast<vst3abi::FUnknown*>(in.processor.get())},
      {"IEditController", reinterpret_cast<vst3abi::FUnknown*>(in.controller.get())},
      {"IUnitInfo", reinterpret_cast<vst3abi::FUnknown*>(in.unit.get())},
      {"IMidiMapping", reinterpret_cast<vst3abi::FUnknown*>(in.midi.get())},
  };
}

// Runs ten interface IDs through five pointers, 50 queries in all, because a host may query from
// whichever interface it happens to hold. The expected pointer depends on the ID alone, never on
// the interface the query went through.
TEST(ComponentObject, AnswersTheSameQueryMatrixThroughEveryInterface) {
  BindingInstance in;
  ASSERT_TRUE(in.component && in.processor && in.controller && in.unit && in.midi);
  // FUnknown and IPluginBase must both resolve to the IComponent address, although IEditController
  // derives from IPluginBase too. A host can then compare FUnknown pointers to tell whether two
  // interfaces belong to one object.
  void* const self = in.component.get();
  struct Case {
    const char* what;
    const vst3abi::TUID* iid;
    void* want;  // NULL: not offered
  };
  const Case cases[] = {
      {"FUnknown", &vst3abi::FUnknown_iid, self},
      {"IPluginBase", &vst3abi::IPluginBase_iid, self},
      {"IComponent", &vst3abi::IComponent_iid, self},
      {"IAudioProcessor", &vst3abi::IAudioProcessor_iid, in.processor.get()},
      {"IEditController", &vst3abi::IEditController_iid, in.controller.get()},
      {"IUnitInfo", &vst3abi::IUnitInfo_iid, in.unit.get()},
      {"IMidiMapping", &vst3abi::IMidiMapping_iid, in.midi.get()},
      {"IPluginFactory", &vst3abi::IPluginFactory_iid, nullptr},
      {"IComponentHandler", &vst3abi::IComponentHandler_iid, nullptr},
      {"IPlugView", &vst3abi::IPlugView_iid, nullptr},
  };
  // The test holds five references, one per interface.
  ASSERT_EQ(RefCount(in.component.get()), 5u);
  for (auto [through, p] : InterfacesOf(in)) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " through " + through);
      // Any non-null start value will do: the nullptr expected after a refusal must then have been
      // written by the call.
      void* obj = &obj;
      const tresult r = p->lpVtbl->queryInterface(p, *c.iid, &obj);
      if (c.want == nullptr) {
        EXPECT_EQ(r, vst3abi::kNoInterface);
        EXPECT_EQ(obj, nullptr);
        // A refused query must not take a reference.
        EXPECT_EQ(RefCount(in.component.get()), 5u);
        continue;
      }
      EXPECT_EQ(r, vst3abi::kResultOk);
      EXPECT_EQ(obj, c.want);
      // One count for all five: the reference taken through p shows through IComponent.
      EXPECT_EQ(RefCount(in.component.get()), 6u);
      auto* got = static_cast<vst3abi::FUnknown*>(obj);
      // Gives back the reference the query took, so the next round starts from five again. release
      // returns the count that is left.
      EXPECT_EQ(got->lpVtbl->release(got), 5u);
    }
  }
}

TEST(ComponentObject, OneCountSharedByAllInterfaces) {
  BindingInstance in;
  ASSERT_TRUE(in.midi && in.unit);
  in.controller.reset();
  in.processor.reset();
  // Five references less the two just reset.
  EXPECT_EQ(RefCount(in.component.get()), 3u);
  // The count climbs to 5 through two interfaces and falls back to 3 through a third, so a
  // reference need not be released through the pointer that took it. The three left belong to in,
  // which still drops them itself; one release more here would leave it with a dead pointer.
  EXPECT_EQ(in.midi->lpVtbl->addRef(in.midi.get()), 4u);
  EXPECT_EQ(in.unit->lpVtbl->addRef(in.unit.get()), 5u);
  EXPECT_EQ(in.component->lpVtbl->release(in.component.get()), 4u);
  EXPECT_EQ(in.component->lpVtbl->release(in.component.get()), 3u);
  // Still alive and answering.
  EXPECT_EQ(in.component->lpVtbl->getBusCount(in.component.get(), vst3abi::kAudio, vst3abi::kInput),
            1);
}

TEST(ComponentObject, QueryChecksItsPointers) {
  BindingInstance in;
  vst3abi::IComponent* c = in.component.get();
  EXPECT_EQ(c->lpVtbl->queryInterface(c, vst3abi::IComponent_iid, nullptr),
            vst3abi::kInvalidArgument);
  void* obj = &obj;
  // The out pointer is valid here, so it must be cleared even though the query fails on the
  // missing ID.
  EXPECT_EQ(c->lpVtbl->queryInterface(c, nullptr, &obj), vst3abi::kInvalidArgument);
  EXPECT_EQ(obj, nullptr);
  // Neither rejected call may have taken a reference.
  EXPECT_EQ(RefCount(c), 5u);
}

TEST(ComponentObject, ProductWithoutProgramsOrMapperOffersNeither) {
  // The passthrough product of the test module.
  auto loaded = LoadModule(HARMEL_TEST_MODULE);
  ASSERT_TRUE(loaded.ok());
  Ref<vst3abi::IPluginFactory> factory((*loaded)->GetPluginFactory());
  const auto cid = ClassUID(testmodule::kClasses[0].id);
  void* obj = nullptr;
  ASSERT_EQ(
      factory->lpVtbl->createInstance(factory.get(), reinterpret_cast<const char*>(cid.data()),
                                      reinterpret_cast<const char*>(vst3abi::IComponent_iid), &obj),
      vst3abi::kResultOk);
  // c and factory are destroyed before loaded, in reverse order of declaration, so their releases
  // run module code while loaded still exists.
  Ref<vst3abi::IComponent> c(static_cast<vst3abi::IComponent*>(obj));
  // The full product answers both of these IDs, so what is offered depends on the class and not on
  // the module.
  for (const vst3abi::TUID* iid : {&vst3abi::IUnitInfo_iid, &vst3abi::IMidiMapping_iid}) {
    void* q = &q;
    EXPECT_EQ(c->lpVtbl->queryInterface(c.get(), *iid, &q), vst3abi::kNoInterface);
    EXPECT_EQ(q, nullptr);
  }
  // Only the reference from createInstance, which c took over; the failed queries added none.
  EXPECT_EQ(RefCount(c.get()), 1u);
}

TEST(ComponentObject, FixedAnswersOfTheSlotsWithoutEntry) {
  BindingInstance in;
  vst3abi::TUID classId;
  // The pattern proves that the call leaves the buffer alone when it answers kNotImplemented. A
  // host then looks for the controller on the component itself, by query.
  std::memset(classId, 0xAB, sizeof classId);
  EXPECT_EQ(in.component->lpVtbl->getControllerClassId(in.component.get(), classId),
            vst3abi::kNotImplemented);
  for (uint8_t b : classId) EXPECT_EQ(b, 0xAB);
  vst3abi::RoutingInfo a{}, b{};
  EXPECT_EQ(in.component->lpVtbl->getRoutingInfo(in.component.get(), &a, &b),
            vst3abi::kNotImplemented);
  EXPECT_EQ(in.controller->lpVtbl->initialize(in.controller.get(), nullptr), vst3abi::kResultOk);
  EXPECT_EQ(in.controller->lpVtbl->terminate(in.controller.get()), vst3abi::kResultOk);
  // A null view tells the host that there is no editor to show.
  EXPECT_EQ(in.controller->lpVtbl->createView(in.controller.get(), "editor"), nullptr);
}

TEST(CreateInstance, Failures) {
  Ref<vst3abi::IPluginFactory> factory = BindingFactory();
  ASSERT_TRUE(factory);
  // Takes untyped pointers so that both nullptr and the byte arrays of the table can be passed
  // without a cast in each row.
  auto create = [&](const void* cid, const void* iid, void** obj) {
    return factory->lpVtbl->createInstance(factory.get(), static_cast<const char*>(cid),
                                           static_cast<const char*>(iid), obj);
  };
  const auto full = ClassUID(binding::kFullID);
  auto offByOne = full;
  // Flips the lowest bit of the last of 16 bytes, so a lookup that compares only part of the ID
  // would wrongly find the class.
  offByOne[15] ^= 1;
  const auto noProcessor = ClassUID(binding::kNoProcessorID);

  void* obj = &obj;
  // Checked apart from the table, since the loop below passes a valid out pointer in every row.
  EXPECT_EQ(create(full.data(), vst3abi::IComponent_iid, nullptr), vst3abi::kInvalidArgument);
  struct Case {
    const char* what;
    const void* cid;
    const void* iid;
    tresult want;
  };
  const Case cases[] = {
      {"cid NULL", nullptr, vst3abi::IComponent_iid, vst3abi::kInvalidArgument},
      {"iid NULL", full.data(), nullptr, vst3abi::kInvalidArgument},
      {"unknown class", offByOne.data(), vst3abi::IComponent_iid, vst3abi::kNoInterface},
      {"no processor", noProcessor.data(), vst3abi::IComponent_iid, vst3abi::kNoInterface},
      {"interface not offered", full.data(), vst3abi::IPluginFactory_iid, vst3abi::kNoInterface},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for each row, because the previous call has left it null.
    obj = &obj;
    StderrCapture err;
    EXPECT_EQ(create(c.cid, c.iid, &obj), c.want);
    EXPECT_EQ(obj, nullptr);
    // These refusals are ordinary answers to a host and must not write to the log.
    EXPECT_EQ(err.Take(), "");
  }

  // A refused program list is logged; no instance.
  const auto bad = ClassUID(binding::kBadProgramsID);
  obj = &obj;
  StderrCapture err;
  // The result code is the same as for an unknown class, so only the logged line tells the two
  // apart.
  EXPECT_EQ(create(bad.data(), vst3abi::IComponent_iid, &obj), vst3abi::kNoInterface);
  EXPECT_EQ(err.Take(), "harmel: invalid factory program list: invalid argument\n");
  EXPECT_EQ(obj, nullptr);
}

TEST(CreateInstance, TheHostStartsWithOneReferenceOfTheInterfaceItAskedFor) {
  Ref<vst3abi::IPluginFactory> factory = BindingFactory();
  const auto cid = ClassUID(binding::kFullID);
  void* obj = nullptr;
  ASSERT_EQ(factory->lpVtbl->createInstance(
                factory.get(), reinterpret_cast<const char*>(cid.data()),
                reinterpret_cast<const char*>(vst3abi::IEditController_iid), &obj),
            vst3abi::kResultOk);
  Ref<vst3abi::IEditController> controller(static_cast<vst3abi::IEditController*>(obj));
  // Creation must not leave a reference of its own behind, or the host's last release would never
  // free the object.
  EXPECT_EQ(RefCount(controller.get()), 1u);
  auto component = Query<vst3abi::IComponent>(controller.get(), vst3abi::IComponent_iid);
  ASSERT_TRUE(component);
  // Different addresses show that createInstance returned the controller's own pointer and not the
  // component's under another type.
  EXPECT_NE(static_cast<void*>(component.get()), static_cast<void*>(controller.get()));
}

// Both instances come from the same class, so a value kept in shared or static storage would show
// up in b.
TEST(CreateInstance, InstancesAreIndependent) {
  BindingInstance a, b;
  ASSERT_EQ(a.Set(binding::kGain, 0.25), vst3abi::kResultOk);
  EXPECT_EQ(a.Get(binding::kGain), 0.25);
  // Gain runs linearly from -60 to 12 dB, which puts 0 dB at (0 + 60) / 72.
  EXPECT_EQ(b.Get(binding::kGain), 60.0 / 72.0);  // still the default, 0 dB
}

}  // namespace
}  // namespace harmel::tests::host
