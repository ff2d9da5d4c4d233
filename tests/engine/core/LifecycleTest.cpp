// The component lifecycle across objects, and deferred destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "tests/support/SceneFixture.h"

namespace {

using Journal = std::vector<std::string>;

// Writes every callback it receives into a shared journal.
// The journal is shared with the probes because the scene, and with it the
// probes' OnDestroy, outlives the test body.
class Probe : public engine::Component {
 public:
  // The reference and the shared pointer lead to the same journal; holding the pointer keeps the
  // reference valid for as long as the probe lives.
  Probe(const std::shared_ptr<Journal>& j, std::string id) : keep(j), journal(*j), name(std::move(id)) {}
  void Awake() override { journal.push_back(name + ".Awake"); }
  void OnEnable() override { journal.push_back(name + ".OnEnable"); }
  void Start() override { journal.push_back(name + ".Start"); }
  void Update() override {
    journal.push_back(name + ".Update");
    // Runs after the entry is written, so whatever the hook causes appears in the journal after
    // this probe's own Update. An empty hook is skipped, since calling one would throw.
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { journal.push_back(name + ".LateUpdate"); }
  void OnDisable() override { journal.push_back(name + ".OnDisable"); }
  void OnDestroy() override { journal.push_back(name + ".OnDestroy"); }

  std::shared_ptr<Journal> keep;
  Journal& journal;
  std::string name;
  // Lets a test act from inside a frame, for example to create or destroy objects while updates
  // are running.
  std::function<void(Probe&)> onUpdate;
};

// Counts only updates; never overrides LateUpdate.
class UpdateOnly : public engine::Component {
 public:
  void Update() override { ++updates; }
  int updates = 0;
};

// Finds the first occurrence, so for a callback that repeats each frame it gives the earliest one.
// A missing entry fails the test without stopping it and yields the journal's size, which is past
// every real index.
std::size_t IndexOf(const Journal& j, const std::string& entry) {
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (j[i] == entry) return i;
  }
  ADD_FAILURE() << "missing journal entry " << entry;
  return j.size();
}

class LifecycleTest : public testsupport::SceneFixture {};

TEST_F(LifecycleTest, EveryAwakeOfALoadedSceneRunsBeforeAnyStart) {
  auto jp = std::make_shared<Journal>();
  Journal& j = *jp;
  Build("Order", [&j, jp](engine::Scene& s) {
    s.CreateObject("A").Add<Probe>(jp, "A");
    auto& b = s.CreateObject("B");
    b.Add<Probe>(jp, "B1");
    // The child is added between its parent's two probes, so the order checks also cover a mix of
    // components and children.
    b.CreateChild("C").Add<Probe>(jp, "C");
    b.Add<Probe>(jp, "B2");
  });
  EXPECT_EQ(j.size(), 8u) << "Awake+OnEnable of four components at load";
  Step(1);
  // Taking the latest Awake of all four lets a single comparison per probe prove that no Start
  // came before any Awake.
  const std::size_t lastAwake = std::max({IndexOf(j, "A.Awake"), IndexOf(j, "B1.Awake"), IndexOf(j, "B2.Awake"),
                                          IndexOf(j, "C.Awake")});
  for (const char* id : {"A", "B1", "B2", "C"}) {
    const std::string n(id);
    EXPECT_LT(lastAwake, IndexOf(j, n + ".Start"));
    EXPECT_LT(IndexOf(j, n + ".Awake"), IndexOf(j, n + ".OnEnable"));
    EXPECT_LT(IndexOf(j, n + ".Start"), IndexOf(j, n + ".Update"));
  }
  // Every after-frame callback follows every update of the frame.
  const std::size_t lastUpdate = std::max(
      {IndexOf(j, "A.Update"), IndexOf(j, "B1.Update"), IndexOf(j, "B2.Update"), IndexOf(j, "C.Update")});
  // Compared with the last update of all probes, not just with the probe's own, since LateUpdate
  // is a separate pass over the whole scene.
  for (const char* id : {"A", "B1", "B2", "C"}) EXPECT_LT(lastUpdate, IndexOf(j, std::string(id) + ".LateUpdate"));
}

TEST_F(LifecycleTest, ObjectCreatedDuringUpdateWakesAtOnceAndStartsBeforeItsFirstUpdate) {
  auto jp = std::make_shared<Journal>();
  Journal& j = *jp;
  Build("Spawner", [&j, jp](engine::Scene& s) {
    auto& p = s.CreateObject("Spawner").Add<Probe>(jp, "S");
    p.onUpdate = [&j, jp](Probe& self) {
      // The hook runs every frame, so this keeps the second frame from creating another object.
      if (self.GetScene().Find("Late")) return;
      self.GetScene().CreateObject("Late").Add<Probe>(jp, "L");
      // Checked while the spawner's Update is still running, so Awake and OnEnable must have
      // happened inside the Add call and not at the next frame.
      EXPECT_EQ(j.back(), "L.OnEnable") << "created at once, awake and enabled";
      EXPECT_NE(self.GetScene().Find("Late"), nullptr);
    };
  });
  Step(2);
  const auto lStart = IndexOf(j, "L.Start");
  EXPECT_LT(IndexOf(j, "L.Awake"), lStart);
  EXPECT_LT(lStart, IndexOf(j, "L.Update"));
}

TEST_F(LifecycleTest, HiddenObjectWakesWhenFirstShownAndGetsNoFrames) {
  auto jp = std::make_shared<Journal>();
  Journal& j = *jp;
  engine::SceneObject* panel = nullptr;
  Build("Hidden", [&](engine::Scene& s) {
    panel = &s.CreateObject("Panel");
    // Hidden before the child exists, so the probe is never active while the scene is built and
    // its Awake has to wait.
    panel->SetActive(false);
    panel->CreateChild("Inner").Add<Probe>(jp, "I");
  });
  Step(3);
  EXPECT_TRUE(j.empty());
  panel->SetActive(true);
  // Showing the panel brings just Awake and OnEnable. Start waits for the next frame.
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0], "I.Awake");
  Step(1);
  EXPECT_EQ(j.back(), "I.LateUpdate");
  panel->SetActive(false);
  EXPECT_EQ(j.back(), "I.OnDisable");
  const std::size_t n = j.size();
  Step(2);
  EXPECT_EQ(j.size(), n) << "a hidden object gets no frame callbacks";
}

// Pooled copies wake, then wait hidden (or disabled) with their Start still
// to come, frames after frame; shown again they start before their first
// Update, in the order they first queued, whatever the order of showing.
TEST_F(LifecycleTest, APooledCopyStartsWhenShownFramesLaterInQueueOrder) {
  auto jp = std::make_shared<Journal>();
  Journal& j = *jp;
  engine::SceneObject* a = nullptr;
  engine::SceneObject* b = nullptr;
  Probe* c = nullptr;
  Build("Pool", [&](engine::Scene& s) {
    a = &s.CreateObject("A");
    a->Add<Probe>(jp, "A");
    b = &s.CreateObject("B");
    b->Add<Probe>(jp, "B");
    c = &s.CreateObject("C").Add<Probe>(jp, "C");
  });
  // Hidden after waking but before any frame has run, so each Start is still pending.
  a->SetActive(false);
  b->SetActive(false);
  c->SetEnabled(false);
  Step(5);
  for (const char* id : {"A.Start", "B.Start", "C.Start"}) {
    EXPECT_EQ(std::count(j.begin(), j.end(), id), 0) << id;
  }
  // Shown in the reverse of creation order on purpose. A must still start before B, which proves
  // that the order comes from the queue and not from activation.
  b->SetActive(true);
  a->SetActive(true);
  Step(1);
  EXPECT_LT(IndexOf(j, "A.Start"), IndexOf(j, "B.Start"));
  // Both starts come before the first update, so a component may rely on the others that start in
  // the same frame.
  EXPECT_LT(IndexOf(j, "B.Start"), IndexOf(j, "A.Update"));
  EXPECT_EQ(std::count(j.begin(), j.end(), "C.Start"), 0);
  // C stays disabled while the others start and run, and its pending Start must not be lost in
  // those frames.
  Step(3);
  c->SetEnabled(true);
  Step(1);
  EXPECT_LT(IndexOf(j, "C.Start"), IndexOf(j, "C.Update"));
  // Being hidden and shown doesn't bring a second Start.
  EXPECT_EQ(std::count(j.begin(), j.end(), "A.Start"), 1);
}

TEST_F(LifecycleTest, DestroyDuringUpdateIsDeferredToTheEndOfTheFrame) {
  auto jp = std::make_shared<Journal>();
  Journal& j = *jp;
  Build("Destroy", [&j, jp](engine::Scene& s) {
    auto& killer = s.CreateObject("Killer").Add<Probe>(jp, "K");
    s.CreateObject("Victim").Add<Probe>(jp, "V");
    killer.onUpdate = [](Probe& self) {
      // Marks the victim in the middle of the update pass. The object must stay valid until the
      // frame ends, since its own callbacks may still be due.
      if (auto* v = self.GetScene().Find("Victim")) v->Destroy();
    };
  });
  // Observes the object without keeping it alive, so it can be tested safely after the
  // destruction, where a plain pointer would dangle.
  engine::Ref<engine::SceneObject> victim = Find("Victim");
  Step(1);
  // The victim still ran this frame's update and after-frame callbacks.
  EXPECT_LT(IndexOf(j, "V.LateUpdate"), IndexOf(j, "V.OnDestroy"));
  EXPECT_LT(IndexOf(j, "V.OnDisable"), IndexOf(j, "V.OnDestroy"));
  EXPECT_FALSE(victim) << "a Ref reads null once its object is gone";
  EXPECT_EQ(Find("Victim"), nullptr);
}

TEST_F(LifecycleTest, OnlyComponentsThatOverrideUpdateAreTicked) {
  UpdateOnly* u = nullptr;
  Build("Ticks", [&](engine::Scene& s) { u = &s.CreateObject("U").Add<UpdateOnly>(); });
  Step(5);
  // Five steps give five updates: one per frame, with none missed or doubled for a component that
  // lacks LateUpdate.
  EXPECT_EQ(u->updates, 5);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdatesAndHearsEnableDisable) {
  auto jp = std::make_shared<Journal>();
  Journal& j = *jp;
  Probe* p = nullptr;
  Build("Enable", [&](engine::Scene& s) { p = &s.CreateObject("P").Add<Probe>(jp, "P"); });
  Step(1);
  p->SetEnabled(false);
  // No step lies between the call and this check, so OnDisable must run inside SetEnabled; the
  // same holds for OnEnable below.
  EXPECT_EQ(j.back(), "P.OnDisable");
  const std::size_t n = j.size();
  Step(2);
  EXPECT_EQ(j.size(), n);
  p->SetEnabled(true);
  EXPECT_EQ(j.back(), "P.OnEnable");
}

TEST_F(LifecycleTest, TemplateCopiesWakeTogetherAndCarryTheNameWithASuffix) {
  auto jp = std::make_shared<Journal>();
  Journal& j = *jp;
  engine::Template tmpl{"Bench", [&j, jp](engine::SceneObject& o) {
                          o.SetTag("Obstacle");
                          o.Add<Probe>(jp, "T1");
                          // Runs after the first probe is added but before the child exists.
                          // Waking during the build would let a component look for parts of the
                          // copy that aren't there yet.
                          EXPECT_TRUE(j.empty()) << "no Awake before the whole copy exists";
                          o.CreateChild("Seat").Add<Probe>(jp, "T2");
                        }};
  Build("Templates", [](engine::Scene& s) { s.CreateObject("Root"); });
  // The scene is already loaded, where a plain Add would wake its component at once, so
  // Instantiate has to hold the waking back until the builder returns.
  engine::SceneObject& copy = scene().Instantiate(tmpl, {7.5f, -0.4f, 0.0f});
  EXPECT_EQ(copy.name(), "Bench (copy)");
  EXPECT_NE(copy.name().find("Bench"), std::string::npos);
  EXPECT_EQ(copy.tag(), "Obstacle");
  EXPECT_FLOAT_EQ(copy.GetTransform().position().x, 7.5f);
  EXPECT_EQ(IndexOf(j, "T1.Awake"), 0u);
  // An index below the journal's size means that the entry exists, so the child's probe woke as
  // well, with no frame run.
  EXPECT_LT(IndexOf(j, "T2.Awake"), j.size());
  EXPECT_EQ(scene().FindWithTag("Obstacle"), &copy);
}

TEST_F(LifecycleTest, SiblingIndexReordersChildren) {
  Build("Siblings", [](engine::Scene& s) {
    auto& root = s.CreateObject("Root");
    root.CreateChild("Hats");
    root.CreateChild("Neckwear");
  });
  engine::SceneObject* hats = Find("Hats");
  engine::SceneObject* neck = Find("Neckwear");
  EXPECT_EQ(hats->SiblingIndex(), 0);
  // Moving one child shifts the other: Hats goes from 0 to 1 and Neckwear drops to 0, so indices
  // stay without gaps.
  hats->SetSiblingIndex(1);
  EXPECT_EQ(hats->SiblingIndex(), 1);
  EXPECT_EQ(neck->SiblingIndex(), 0);
  hats->SetAsFirstSibling();
  EXPECT_EQ(Find("Root")->Children().front().get(), hats);
}

TEST_F(LifecycleTest, ChildTransformsComposeWithTheParent) {
  Build("Transforms", [](engine::Scene& s) {
    auto& cat = s.CreateObject("Cat");
    cat.GetTransform().SetLocalPosition({-4.0f, -1.0f, 0.0f});
    cat.CreateChild("Hat").GetTransform().SetLocalPosition({0.5f, 0.8f, 0.0f});
  });
  engine::SceneObject* hat = Find("Hat");
  // The parent has no rotation or scale, so positions simply add: -4.0 + 0.5 = -3.5 across and
  // -1.0 + 0.8 = -0.2 up.
  EXPECT_FLOAT_EQ(hat->GetTransform().position().x, -3.5f);
  EXPECT_FLOAT_EQ(hat->GetTransform().position().y, -0.2f);
  // Sets the world position, so the local one is worked back from the parent: 0 - (-4) = 4.
  hat->GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(hat->GetTransform().localPosition().x, 4.0f);
}

}  // namespace
