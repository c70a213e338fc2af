// The frame loop calls FixedUpdate / Update / LateUpdate only on the component types that override
// them; these cases pin down that nothing an override expects is lost: hooks reached whatever the
// class shape, creation order kept, and components added, enabled, disabled or destroyed while the
// frame runs treated as a loop over every component would treat them.
#include <gtest/gtest.h>

#include <engine/Component.h>
#include <engine/Engine.h>
#include <engine/Object.h>

#include <functional>
#include <string>
#include <vector>

using namespace eng;

namespace {

std::vector<std::string> g_log;

struct Named : Component {
    explicit Named(std::string n) : name(std::move(n)) {}
    void Start() override { g_log.push_back(name + ".Start"); }
    void Say(const char* what) { g_log.push_back(name + "." + what); }
    std::string name;
};
struct OnlyFixed : Named {
    using Named::Named;
    void FixedUpdate() override { Say("Fixed"); }
};
struct OnlyUpdate : Named {
    using Named::Named;
    void Update() override { Say("Update"); }
};
struct OnlyLate : Named {
    using Named::Named;
    void LateUpdate() override { Say("Late"); }
};
struct InheritsUpdate : OnlyUpdate {  // the override sits in a base class
    using OnlyUpdate::OnlyUpdate;
};
struct PrivateLate : Named {  // the override cannot be named from outside
    using Named::Named;

private:
    void LateUpdate() override { Say("Late"); }
};
struct NoHooks : Named {
    using Named::Named;
};
// Runs `action` on its first Update (or FixedUpdate), then logs its hooks like the others.
struct Scripted : Named {
    using Named::Named;
    void FixedUpdate() override {
        if (onFixed) std::exchange(onFixed, nullptr)();
    }
    void Update() override {
        Say("Update");
        if (onUpdate) std::exchange(onUpdate, nullptr)();
    }
    void LateUpdate() override { Say("Late"); }
    std::function<void()> onFixed, onUpdate;
};
struct UpdateAndLate : Named {
    using Named::Named;
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void OnDisable() override { Say("OnDisable"); }
    void Update() override { Say("Update"); }
    void LateUpdate() override { Say("Late"); }
};

class FrameHooksTest : public ::testing::Test {
protected:
    FrameHooksTest() : engine(Cfg()) { g_log.clear(); }
    static EngineConfig Cfg() {
        EngineConfig c;
        c.fixedDt = true;
        c.frameDt = 1.0 / 90.0;  // one fixed step per frame
        return c;
    }
    void Frame() { engine.Frame(0); }
    // The log of the next frame.
    std::vector<std::string> NextFrame() {
        g_log.clear();
        Frame();
        return g_log;
    }
    Engine engine;
};

TEST_F(FrameHooksTest, EachTypeGetsExactlyTheHooksItOverridesInCreationOrder) {
    Object* o = Object::Create("A");
    o->AddComponent<OnlyLate>("late");
    o->AddComponent<NoHooks>("none");
    Object::Create("B")->AddComponent<OnlyFixed>("fixed");
    o->AddComponent<InheritsUpdate>("inherited");
    o->AddComponent<PrivateLate>("private");
    Object::Create("C")->AddComponent<OnlyUpdate>("update");
    EXPECT_EQ(NextFrame(), (std::vector<std::string>{"late.Start", "none.Start", "fixed.Start", "inherited.Start",
                                                     "private.Start", "update.Start", "fixed.Fixed", "inherited.Update",
                                                     "update.Update", "late.Late", "private.Late"}));
    EXPECT_EQ(NextFrame(), (std::vector<std::string>{"fixed.Fixed", "inherited.Update", "update.Update", "late.Late",
                                                     "private.Late"}));
}

TEST_F(FrameHooksTest, ComponentAddedDuringUpdateStartsNextFrameAfterAwakeAndEnable) {
    Object* o = Object::Create("A");
    auto* s = o->AddComponent<Scripted>("s");
    Frame();
    s->onUpdate = [o] { o->AddComponent<UpdateAndLate>("added"); };
    EXPECT_EQ(NextFrame(), (std::vector<std::string>{"s.Update", "added.Awake", "added.OnEnable", "s.Late"}));
    EXPECT_EQ(NextFrame(), (std::vector<std::string>{"added.Start", "s.Update", "added.Update", "s.Late", "added.Late"}));
}

// A component waiting for its Start, enabled by another during a frame: its Start comes at the next
// point where Starts run (after the fixed steps, or at the start of the next frame), then its hooks.
TEST_F(FrameHooksTest, ComponentEnabledMidFrameStartsAtTheNextStartPoint) {
    struct Case {
        const char* what;
        bool createdBeforeTheEnabler;
        bool enableInFixedStep;
        std::vector<std::string> frame, next;
    };
    const std::vector<Case> cases = {
        {"enabled in Update, listed after", false, false,
         {"s.Update", "w.OnEnable", "s.Late"},
         {"w.Start", "s.Update", "w.Update", "s.Late", "w.Late"}},
        {"enabled in Update, listed before", true, false,
         {"s.Update", "w.OnEnable", "s.Late"},
         {"w.Start", "w.Update", "s.Update", "w.Late", "s.Late"}},
        {"enabled in FixedUpdate", false, true,
         {"w.OnEnable", "w.Start", "s.Update", "w.Update", "s.Late", "w.Late"},
         {"s.Update", "w.Update", "s.Late", "w.Late"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object* o = Object::Create(c.what);
        UpdateAndLate* w = nullptr;
        if (c.createdBeforeTheEnabler) w = o->AddComponent<UpdateAndLate>("w");
        auto* s = o->AddComponent<Scripted>("s");
        if (!c.createdBeforeTheEnabler) w = o->AddComponent<UpdateAndLate>("w");
        w->SetEnabled(false);
        Frame();
        EXPECT_EQ(NextFrame(), (std::vector<std::string>{"s.Update", "s.Late"})) << "a disabled component waits";
        (c.enableInFixedStep ? s->onFixed : s->onUpdate) = [w] { w->SetEnabled(true); };
        EXPECT_EQ(NextFrame(), c.frame);
        EXPECT_EQ(NextFrame(), c.next);
        Object::Destroy(o);
        Frame();
    }
}

// Disabled, deactivated or destroyed by a component earlier in the frame: no hook of it runs after
// that point of the frame.
TEST_F(FrameHooksTest, ComponentStoppedMidFrameIsNotCalledAgain) {
    struct Case {
        const char* what;
        std::function<void(UpdateAndLate*)> stop;
        std::vector<std::string> frame;
    };
    const std::vector<Case> cases = {
        {"disabled", [](UpdateAndLate* v) { v->SetEnabled(false); }, {"s.Update", "v.OnDisable", "s.Late"}},
        {"object deactivated", [](UpdateAndLate* v) { v->object().SetActive(false); }, {"s.Update", "v.OnDisable", "s.Late"}},
        {"destroyed", [](UpdateAndLate* v) { Object::Destroy(v); }, {"s.Update", "s.Late", "v.OnDisable"}},
        {"object destroyed", [](UpdateAndLate* v) { Object::Destroy(&v->object()); }, {"s.Update", "s.Late", "v.OnDisable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object* a = Object::Create("A");
        auto* s = a->AddComponent<Scripted>("s");
        Object* b = Object::Create("B");
        auto* v = b->AddComponent<UpdateAndLate>("v");
        const Ref<Object> bRef(b);
        Frame();
        s->onUpdate = [v, stop = c.stop] { stop(v); };
        EXPECT_EQ(NextFrame(), c.frame);
        EXPECT_EQ(NextFrame(), (std::vector<std::string>{"s.Update", "s.Late"}));
        Object::Destroy(a);
        if (Object* left = bRef.get()) Object::Destroy(left);  // gone already when the case destroyed it
        Frame();
    }
}

// Trees destroyed in the same frame: while the later one is torn down, the earlier one already reads
// as gone (its references are null and finds skip it), as when each tree was freed on the spot.
TEST_F(FrameHooksTest, TreesDestroyedTogetherAreGoneForEachOthersCallbacks) {
    struct Watcher : Component {
        Ref<Object> other;
        bool* otherLive = nullptr;
        std::size_t* updatersFound = nullptr;
        void OnDestroy() override {
            *otherLive = static_cast<bool>(other);
            *updatersFound = Object::FindObjectsOfType<OnlyUpdate>(true).size();
        }
    };
    bool otherLive = true;
    std::size_t updatersFound = 99;
    Object* first = Object::Create("First");
    Object::Create("Child", &first->transform())->AddComponent<OnlyUpdate>("child");
    Object* second = Object::Create("Second");
    auto* w = second->AddComponent<Watcher>();
    w->other = first;
    w->otherLive = &otherLive;
    w->updatersFound = &updatersFound;
    Object::Create("Kept")->AddComponent<OnlyUpdate>("kept");
    Ref<Watcher> watcher(w);
    Frame();
    Object::Destroy(first);
    Object::Destroy(second);
    Frame();
    EXPECT_FALSE(otherLive) << "the first tree's reference still read live";
    EXPECT_EQ(updatersFound, 1u) << "a find returned a component of the first tree (or lost the kept one)";
    EXPECT_FALSE(watcher);
    ASSERT_NE(Object::Find("Kept"), nullptr);
    EXPECT_EQ(NextFrame(), (std::vector<std::string>{"kept.Update"}));
}

}  // namespace
