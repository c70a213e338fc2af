/*
 * Drives a real engine frame by frame and checks what components, events, time, transforms and
 * scenes do as a result. Recorder components append their life-cycle calls to the shared g_calls
 * list, and the tests compare that list with the exact order expected. The fixture clears the list
 * for each test and runs on a fixed time step, so a number of frames stands for an exact span of
 * game time. Many effects, such as Start and destruction, show only after a frame has run, so the
 * tests act, call Frames and then check.
 */
#include <gtest/gtest.h>

#include <engine/Component.h>
#include <engine/Engine.h>
#include <engine/Event.h>
#include <engine/Scene.h>
#include <engine/Time.h>

#include <string>
#include <vector>

using namespace eng;

namespace {

std::vector<std::string> g_calls;

// Life-cycle calls go to g_calls by name because their order matters. The per-frame hooks only
// count, so running many frames does not flood the list that tests compare whole.
struct Recorder : Component {
    std::string tag;
    explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void FixedUpdate() override { ++fixed; }
    void Update() override { ++updates; }
    void LateUpdate() override { ++lates; }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { g_calls.push_back(tag + (p ? ".Pause" : ".Resume")); }
    void OnApplicationQuit() override { g_calls.push_back(tag + ".Quit"); }
    int fixed = 0, updates = 0, lates = 0;
};

class EngineTest : public ::testing::Test {
protected:
    // The engine is built before the body clears g_calls, so each test starts with an empty list
    // whatever the previous one left behind.
    EngineTest() : engine(Cfg()) { g_calls.clear(); }
    // Static because it runs in the constructor's initializer list, before the engine member
    // exists. With fixedDt each frame advances 1/60 s, although Frames passes 0 to every Frame
    // call.
    static EngineConfig Cfg() {
        EngineConfig c;
        c.fixedDt = true;
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0);
    }
    Engine engine;
};

TEST(EventTest, ListenersAddedOrRemovedWhileRaisingAreHandled) {
    Event<int> ev;
    std::vector<std::string> seen;
    ListenerId b = 0, c = 0;
    // The lambdas capture b and c by reference: both ids are still 0 here and get their values
    // from the later Add calls, before the first Raise.
    ev.Add([&](int v) {
        seen.push_back("a" + std::to_string(v));
        ev.Remove(b);                                                   // later listener removed mid-raise
        ev.Add([&](int w) { seen.push_back("late" + std::to_string(w)); });  // added mid-raise
    });
    b = ev.Add([&](int) { seen.push_back("b"); });
    c = ev.Add([&](int v) { seen.push_back("c" + std::to_string(v)); ev.Remove(c); });  // removes itself
    // The first listener logs a1, removes b before its turn and adds a listener that must wait for
    // the next raise. Then c logs c1 and removes itself.
    ev.Raise(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "c1"}));
    seen.clear();
    ev.Raise(2);
    // b and c are gone; the listener added during the first raise now runs (a adds another one).
    EXPECT_EQ(seen, (std::vector<std::string>{"a2", "late2"}));
    // The first listener plus the two it added, one in each raise. Its second Remove(b) names a
    // listener already gone and changes nothing.
    EXPECT_EQ(ev.Count(), 3u);
}

TEST(EventTest, SubscriptionRemovesOnScopeExit) {
    Event<> ev;
    int n = 0;
    {
        // The inner braces matter: the subscription ends with them, so the second Raise finds no
        // listener and n stays 1.
        Subscription s(ev, [&] { ++n; });
        ev.Raise();
    }
    ev.Raise();
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(ev.Empty());
}

TEST_F(EngineTest, LifeCycleOrderAcrossActivationAndDestruction) {
    Object* o = Object::Create("A");
    o->AddComponent<Recorder>("a");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Frames(1);
    EXPECT_EQ(g_calls.back(), "a.Start");
    o->SetActive(false);
    EXPECT_EQ(g_calls.back(), "a.OnDisable");
    o->SetActive(true);
    EXPECT_EQ(g_calls.back(), "a.OnEnable");
    Object::Destroy(o);
    EXPECT_EQ(g_calls.back(), "a.OnEnable") << "destruction waits for the end of the frame";
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.OnDisable", "a.OnEnable",
                                                 "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(EngineTest, InactiveObjectDefersAwakeAndStartUntilActivated) {
    Object* parent = Object::Create("P");
    parent->SetActive(false);
    // The child is active itself but sits under an inactive parent, which is enough to hold back
    // Awake, OnEnable, Start and updates until the parent is activated.
    Object* child = Object::Create("C", &parent->transform());
    auto* r = child->AddComponent<Recorder>("c");
    Frames(3);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(r->updates, 0);
    parent->SetActive(true);
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start"}));
    EXPECT_EQ(r->updates, 1);
}

TEST_F(EngineTest, FixedStepRunsNinetyTimesPerSixtyFrames) {
    auto* r = Object::Create()->AddComponent<Recorder>();
    Frames(60);
    EXPECT_EQ(r->updates, 60);
    EXPECT_EQ(r->lates, 60);
    // Sixty frames make one second and the fixed step is 1/90 s, so a frame is worth one and a
    // half steps. The remainder has to carry over between frames to reach 90.
    EXPECT_EQ(r->fixed, 90);
    EXPECT_NEAR(Time::TimeSinceStart(), 1.0, 1e-9);
}

TEST_F(EngineTest, TimeScaleZeroStopsGameTimeButNotRealTime) {
    auto* r = Object::Create()->AddComponent<Recorder>();
    Frames(1);
    int fixedBefore = r->fixed;
    Time::SetTimeScale(0.f);
    Frames(30);
    EXPECT_EQ(r->fixed, fixedBefore);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.f);
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.0 / 60, 1e-6);
    // One frame before the scale change and thirty after it: unscaled time counts all 31.
    EXPECT_NEAR(Time::UnscaledTime(), 31.0 / 60, 1e-9);
}

TEST_F(EngineTest, DestroyingParentDestroysChildrenAndFreesThem) {
    Object* p = Object::Create("P");
    Object* c = Object::Create("C", &p->transform());
    c->AddComponent<Recorder>("c");
    p->AddComponent<Recorder>("p");
    Frames(1);
    // The Ref reads as false once the object is freed, whereas the raw pointer c would dangle and
    // must not be used after the next frame.
    Ref<Object> childRef(c);
    g_calls.clear();
    Object::Destroy(p);
    Frames(1);
    EXPECT_FALSE(childRef);
    // The child's component gets both of its calls before the parent's component gets its first.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
    EXPECT_EQ(Object::FindObjectOfType<Recorder>(), nullptr);
}

TEST_F(EngineTest, DelayedDestroyUsesGameTime) {
    Ref<Object> o(Object::Create());
    Object::Destroy(o.get(), 0.5f);
    // 29 frames are about 0.483 s, short of the 0.5 s delay, and 31 are about 0.517 s. The test
    // steps over frame 30, which lands on the limit itself, where rounding could decide.
    Frames(29);
    EXPECT_TRUE(o);
    Frames(2);
    EXPECT_FALSE(o);
}

TEST_F(EngineTest, PauseAndQuitReachEveryLiveComponent) {
    Object::Create()->AddComponent<Recorder>("a");
    Frames(1);
    g_calls.clear();
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(true);  // no change, no call
    engine.SetApplicationPaused(false);
    engine.Shutdown();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Pause", "a.Resume", "a.Quit", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(EngineTest, TransformHierarchyComposesAndKeepsWorldPoseOnReparent) {
    Object* p = Object::Create("P");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetEulerAngles({0, 0, 90});
    Object* c = Object::Create("C", &p->transform());
    c->transform().SetLocalPosition({1, 0, 0});
    // The parent's quarter turn about z carries the child's local (1, 0, 0) to (0, 1, 0), and
    // adding the parent's position gives (10, 1, 0).
    glm::vec3 w = c->transform().position();
    EXPECT_NEAR(w.x, 10, 1e-5);
    EXPECT_NEAR(w.y, 1, 1e-5);
    // Passing true keeps the world pose, so the child must take over the parent's 90 degrees as
    // its own rotation.
    c->transform().SetParent(nullptr, true);
    EXPECT_NEAR(c->transform().position().y, 1, 1e-5);
    EXPECT_NEAR(c->transform().eulerAngles().z, 90, 1e-3);
    EXPECT_EQ(p->transform().childCount(), 0);
}

TEST_F(EngineTest, FindByComponentTypeSkipsInactiveUnlessAsked) {
    Object* a = Object::Create("A");
    a->AddComponent<Recorder>("a");
    a->SetActive(false);
    EXPECT_EQ(Object::FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(Object::FindObjectOfType<Recorder>(true), nullptr);
    Object* b = Object::Create("B");
    b->AddComponent<Recorder>("b");
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(Object::Find("B"), b);
}

// ---- Scenes ----------------------------------------------------------------------------------

TEST_F(EngineTest, AsyncLoadHoldsActivationAtNinetyPercentAndKeepsPersistentObjects) {
    int steps = 0;
    Scenes::Register(0, {"First", {}, [] { Object::Create("first-scene-object"); }});
    // The three steps run while the old scene is still active; the last function creates the
    // objects only on activation.
    Scenes::Register(1, {"Second", {[&] { ++steps; }, [&] { ++steps; }, [&] { ++steps; }},
                         [] { Object::Create("second-scene-object"); }});
    Scenes::Load(0);
    Frames(1);
    ASSERT_EQ(Scenes::ActiveIndex(), 0);
    Object* keeper = Object::Create("keeper");
    Object::DontDestroyOnLoad(keeper);
    Ref<Object> first(Object::Find("first-scene-object"));
    ASSERT_TRUE(first);

    auto op = Scenes::LoadAsync(1);
    ASSERT_TRUE(op);
    // Must be cleared before any frame runs, or the load could activate at once. While it is
    // false, progress stays at 0.9 however many frames pass, even with all steps done.
    op->allowSceneActivation = false;
    Frames(10);
    EXPECT_EQ(steps, 3);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(Scenes::ActiveIndex(), 0);
    op->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.f);
    EXPECT_EQ(Scenes::ActiveIndex(), 1);
    // Activation destroyed the first scene's object, while the keeper survives as the same
    // pointer.
    EXPECT_FALSE(first);
    EXPECT_EQ(Object::Find("keeper"), keeper);
    EXPECT_NE(Object::Find("second-scene-object"), nullptr);
    // Scenes are registered through static calls, not on the fixture's engine, so the test removes
    // its own entries.
    Scenes::ClearRegistry();
}

TEST_F(EngineTest, LoadingAnUnknownSceneIsRefused) {
    Scenes::ClearRegistry();
    EXPECT_EQ(Scenes::LoadAsync(7), nullptr);
    // Load returns nothing to check, so the refusal shows in the active index staying at -1,
    // meaning no scene.
    Scenes::Load(7);
    Frames(1);
    EXPECT_EQ(Scenes::ActiveIndex(), -1);
}

}  // namespace
