/*
 * Checks easing curves as plain functions, then tweens and sequences driven by a real engine in
 * fixed steps. Each engine test builds a tween, advances a counted number of frames (30 frames are
 * half a second) and compares the value reached or the callbacks run. The fixture registers the
 * tween manager before a test body starts, which the static tween calls rely on. Getters, setters
 * and callbacks mostly capture local variables by reference, so those locals must outlive every
 * frame in which the tween still runs.
 */
#include <gtest/gtest.h>

#include <engine/Engine.h>
#include <engine/Object.h>
#include <engine/Time.h>
#include <engine/tween/Tween.h>

#include <cmath>
#include <string>
#include <vector>

using namespace eng;

TEST(Easing, KnownPoints) {
    struct Row { Ease e; float t, v; const char* name; };
    // Expected values follow from the formulas. InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and
    // InBounce mirrors OutBounce: 1 - 0.765625 = 0.234375.
    const Row rows[] = {
        {Ease::Linear, 0.3f, 0.3f, "Linear"},
        {Ease::InQuad, 0.5f, 0.25f, "InQuad"},
        {Ease::OutQuad, 0.5f, 0.75f, "OutQuad"},
        {Ease::InOutQuad, 0.25f, 0.125f, "InOutQuad"},
        {Ease::InOutQuad, 0.75f, 0.875f, "InOutQuad late"},
        {Ease::InSine, 0.5f, 1.f - std::cos(3.14159265f / 4.f), "InSine"},
        {Ease::OutSine, 0.5f, std::sin(3.14159265f / 4.f), "OutSine"},
        {Ease::InOutSine, 0.25f, 0.5f * (1.f - std::cos(3.14159265f / 4.f)), "InOutSine"},
        {Ease::OutCubic, 0.5f, 0.875f, "OutCubic"},
        // Back with s = 1.70158: t^2 ((s + 1) t - s)
        {Ease::InBack, 0.5f, 0.25f * (2.70158f * 0.5f - 1.70158f), "InBack"},
        {Ease::OutBack, 0.5f, 1.f + 0.125f * 2.70158f * -1.f + 0.25f * 1.70158f, "OutBack"},
        {Ease::InOutBack, 0.5f, 0.5f, "InOutBack middle"},
        {Ease::OutBounce, 0.5f, 0.765625f, "OutBounce"},
        {Ease::OutBounce, 0.2f, 7.5625f * 0.04f, "OutBounce first arc"},
        {Ease::InBounce, 0.5f, 0.234375f, "InBounce"},
        {Ease::InOutBounce, 0.5f, 0.5f, "InOutBounce middle"},
        // 2^-5 sin((0.5 - 0.075) 2 pi / 0.3) + 1 = 1 + 0.5 / 32
        {Ease::OutElastic, 0.5f, 1.015625f, "OutElastic"},
        {Ease::InElastic, 0.5f, -0.015625f, "InElastic"},
    };
    for (const Row& r : rows) EXPECT_NEAR(Easing::Evaluate(r.e, r.t), r.v, 1e-4f) << r.name;
    // This loop needs the enum values to run without gaps from 0 up to Custom. Each built-in ease
    // must give 0 at the start and 1 at the end, or a tween would jump when it begins or miss its
    // target.
    for (int e = 0; e < static_cast<int>(Ease::Custom); ++e) {
        EXPECT_FLOAT_EQ(Easing::Evaluate(static_cast<Ease>(e), 0.f), 0.f) << e;
        EXPECT_FLOAT_EQ(Easing::Evaluate(static_cast<Ease>(e), 1.f), 1.f) << e;
    }
    // A bigger overshoot goes further below zero.
    EXPECT_LT(Easing::Evaluate(Ease::InBack, 0.3f, 3.f), Easing::Evaluate(Ease::InBack, 0.3f));
    // The optional third argument raises the early swing of the elastic ease, just as it deepens
    // the dip of the back ease.
    EXPECT_GT(Easing::Evaluate(Ease::OutElastic, 0.1f, 1.3f), Easing::Evaluate(Ease::OutElastic, 0.1f));
}

class TweenTest : public ::testing::Test {
protected:
    // The engine is built in the initializer list, before the body adds the manager to it.
    // Ownership of the manager moves to the engine.
    TweenTest() : engine(Cfg()) { tweens = engine.AddSystem(std::make_unique<TweenManager>()); }
    // Static, because it is called while the fixture's own members are still being constructed.
    static EngineConfig Cfg() {
        EngineConfig c;
        c.fixedDt = true;  // every frame is 1/60 s
        return c;
    }
    // Time passes only through these calls, so Frames(60) is one second of unscaled time.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0);
    }
    Engine engine;
    // A non-owning pointer, used to query the manager while the engine is alive.
    TweenManager* tweens;
};

TEST_F(TweenTest, MoveReachesTargetThroughTheEase) {
    Object* o = Object::Create("Box");
    o->transform().SetPosition({0.f, 0.f, 1.f});
    Tween t = Tweens::Move(o->transform(), {10.f, 0.f, 1.f}, 1.f).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(o->transform().position().x, 5.f, 1e-3f);
    Frames(30);
    EXPECT_NEAR(o->transform().position().x, 10.f, 1e-4f);
    EXPECT_FALSE(t.IsActive());  // killed once complete
    // The handle alone could report inactive while the manager still kept the tween, so the
    // manager's own count is checked too.
    EXPECT_EQ(tweens->activeCount(), 0);
}

// The delay takes 30 frames, and v becomes 4 in the middle of it. After 45 frames the tween is
// halfway through its own half second: 4 + (10 - 4) * 0.5 = 7. A start value read at creation
// would give 5.
TEST_F(TweenTest, StartValueIsReadAfterTheDelay) {
    float v = 0.f;
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 10.f, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_FLOAT_EQ(v, 0.f);
    v = 4.f;  // changed during the delay: the tween starts from here
    Frames(30);
    EXPECT_NEAR(v, 7.f, 1e-3f);
    Frames(15);
    EXPECT_NEAR(v, 10.f, 1e-4f);
}

TEST_F(TweenTest, SequenceRunsPartsAndCallbacksInOrder) {
    std::vector<std::string> order;
    float a = 0.f, b = 0.f;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::To([&] { return a; }, [&](float x) { a = x; }, 1.f, 0.5f).OnComplete([&] { order.push_back("a done"); }))
        .AppendCallback([&] { order.push_back("callback"); })
        .AppendInterval(0.25f)
        .Append(Tweens::To([&] { return b; }, [&](float x) { b = x; }, 1.f, 0.5f).OnStart([&] { order.push_back("b start"); }))
        .Join(Tweens::DelayedCall(0.f, [&] { order.push_back("joined"); }))
        .InsertCallback(0.1f, [&] { order.push_back("inserted"); });
    s.OnComplete([&] { order.push_back("sequence done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    Frames(40);  // 0.667 s: inside the interval
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_FLOAT_EQ(b, 0.f);
    Frames(40);
    EXPECT_FLOAT_EQ(b, 1.f);
    // Entries are ordered by time first, so "inserted" leads although it was added last. Parts
    // that share a time, such as "b start" and "joined" at 0.75 s, run in the order they were
    // added.
    EXPECT_EQ(order, (std::vector<std::string>{"inserted", "a done", "callback", "b start", "joined", "sequence done"}));
}

TEST_F(TweenTest, YoyoLoopsComeBack) {
    float v = 0.f;
    int steps = 0;
    Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.f, 0.5f)
                  .SetEase(Ease::Linear)
                  .SetLoops(3, LoopType::Yoyo)
                  .OnStepComplete([&] { ++steps; });
    Frames(30);  // end of loop 0 (forward)
    EXPECT_NEAR(v, 1.f, 1e-4f);
    Frames(15);  // half of loop 1, backward
    EXPECT_NEAR(v, 0.5f, 1e-3f);
    Frames(15);
    EXPECT_NEAR(v, 0.f, 1e-3f);
    // The third loop needs 30 frames. The ten extra ones let the tween finish and be killed before
    // the checks.
    Frames(40);
    EXPECT_NEAR(v, 1.f, 1e-4f);  // odd count ends at the target
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(t.IsActive());
}

// Loops of -1 mean endless, so there is no total length and Duration reports -1. After 0.75 s, one
// loop of 0.5 s is complete and the second is half done.
TEST_F(TweenTest, RestartLoopsJumpBackAndEndlessLoopsRunOn) {
    float v = 0.f;
    Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.f, 0.5f).SetEase(Ease::Linear).SetLoops(-1);
    Frames(45);  // 1.5 loops
    EXPECT_NEAR(v, 0.5f, 1e-3f);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(t.CompletedLoops(), 1);
    EXPECT_FLOAT_EQ(t.Duration(), -1.f);
}

// Three ways to end a tween early: Kill() leaves the value where it is and calls only OnKill,
// Kill(true) jumps to the target and calls OnComplete as well, and Complete(false) jumps there
// without OnComplete. The counters run on across the three parts.
TEST_F(TweenTest, KillAndComplete) {
    float v = 0.f;
    int done = 0, killed = 0;
    auto make = [&] {
        return Tweens::To([&] { return v; }, [&](float x) { v = x; }, 8.f, 1.f)
            .OnComplete([&] { ++done; })
            .OnKill([&] { ++killed; });
    };
    Tween a = make();
    Frames(10);
    a.Kill();
    float at = v;
    Frames(10);
    EXPECT_FLOAT_EQ(v, at);  // stopped where it was
    EXPECT_EQ(done, 0);
    EXPECT_EQ(killed, 1);

    Tween b = make();
    Frames(1);
    b.Kill(true);  // completes first
    EXPECT_FLOAT_EQ(v, 8.f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(killed, 2);

    // The previous tween left v at 8, so without this reset the check after Complete would pass
    // even if nothing moved.
    v = 0.f;
    Tween c = make();
    Frames(1);
    c.Complete(false);  // no callbacks
    EXPECT_FLOAT_EQ(v, 8.f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(c.IsActive());
}

// Tweens are found by the address of the transform they act on, and Kill returns how many it
// stopped.
TEST_F(TweenTest, KillByTargetAndDeadTargets) {
    Object* o = Object::Create("Icon");
    Tweens::Scale(o->transform(), 2.f, 1.f);
    Tweens::Move(o->transform(), {1.f, 1.f, 1.f}, 1.f);
    EXPECT_TRUE(Tweens::IsTweening(&o->transform()));
    EXPECT_EQ(Tweens::Kill(&o->transform()), 2);
    EXPECT_FALSE(Tweens::IsTweening(&o->transform()));

    int completes = 0;
    Tween t = Tweens::Scale(o->transform(), 2.f, 1.f).OnComplete([&] { ++completes; });
    Frames(2);
    // Two of the tween's 60 frames have run. The 70 that follow go past its normal end, so a
    // completion would show up in the counter.
    Object::Destroy(o);
    Frames(70);  // the object is gone: the tween dies quietly instead of touching it
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completes, 0);
}

// SetUpdate(true) makes a tween follow unscaled time. The scaled one stands still at time scale 0
// and does not catch up afterwards: 15 frames after the restart it is at 0.5, not at its end.
TEST_F(TweenTest, UnscaledTweensRunWhileTimeIsStopped) {
    float scaled = 0.f, unscaled = 0.f;
    Tweens::To([&] { return scaled; }, [&](float x) { scaled = x; }, 1.f, 0.5f).SetEase(Ease::Linear);
    Tweens::To([&] { return unscaled; }, [&](float x) { unscaled = x; }, 1.f, 0.5f).SetEase(Ease::Linear).SetUpdate(true);
    Time::SetTimeScale(0.f);
    Frames(15);
    EXPECT_FLOAT_EQ(scaled, 0.f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-3f);
    // The time scale is static state, so restoring it matters to later tests as well as to the
    // second half of this one.
    Time::SetTimeScale(1.f);
    Frames(15);
    EXPECT_NEAR(scaled, 0.5f, 1e-3f);
}

// A punch ends where it began, so the final value alone proves no movement. The peak and the low
// point are therefore sampled on each frame: 18 frames cover 0.3 s and 60 cover 1 s.
TEST_F(TweenTest, PunchShakesAndReturnsToStart) {
    Object* o = Object::Create("Gem");
    o->transform().SetLocalScale({1.f, 1.f, 1.f});
    Tweens::PunchScale(o->transform(), {0.6f, 0.6f, 0.6f}, 0.3f, 0, 0.f);
    float peak = 0.f;
    for (int i = 0; i < 18; ++i) {
        Frames(1);
        peak = std::max(peak, o->transform().localScale().x);
        EXPECT_GE(o->transform().localScale().x, 1.f - 1e-5f);  // no elasticity: never below start
    }
    EXPECT_GT(peak, 1.2f);
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 1.f);

    Tweens::PunchPosition(o->transform(), {0.f, 1.f, 0.f}, 1.f, 10, 1.f);
    float low = 0.f;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        low = std::min(low, o->transform().localPosition().y);
    }
    EXPECT_LT(low, -0.1f);  // elastic swings past the start
    EXPECT_NEAR(o->transform().localPosition().y, 0.f, 1e-5f);
}

// From 350 to 10 degrees the short way is 20 degrees, so halfway the object faces straight along
// +z. The long way would have it facing -z at that moment.
TEST_F(TweenTest, RotateTakesTheShortWayOrSpins) {
    Object* o = Object::Create("Trophy");
    o->transform().SetEulerAngles({0.f, 350.f, 0.f});
    Tweens::Rotate(o->transform(), {0.f, 10.f, 0.f}, 0.5f).SetEase(Ease::Linear);
    Frames(15);
    glm::vec3 f = o->transform().forward();
    EXPECT_NEAR(f.x, 0.f, 1e-3f);  // through 0, not back through 180
    EXPECT_GT(f.z, 0.99f);
    int quarterTurns = 0;
    float lastX = o->transform().forward().x;
    // The first rotation has 15 frames left. Letting it finish means the spin starts from 10
    // degrees with no other tween writing the rotation.
    Frames(20);
    Tweens::Rotate(o->transform(), {0.f, 720.f, 0.f}, 1.f, RotateMode::FastBeyond360).SetRelative().SetEase(Ease::Linear);
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        float x = o->transform().forward().x;
        // Each sign change of x is half a turn. The yaw runs from 10 to 730 degrees and crosses at
        // 180, 360, 540 and 720. At 12 degrees a frame, no crossing falls unseen between two
        // samples.
        if ((lastX < 0.f) != (x < 0.f)) ++quarterTurns;
        lastX = x;
    }
    EXPECT_GE(quarterTurns, 3);  // two full turns cross x = 0 four times
}

// A curve object can stand in for a named ease. This one is a straight line, so a quarter of the
// second gives a quarter of 2.
TEST_F(TweenTest, CustomCurveEase) {
    float v = 0.f;
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 2.f, 1.f).SetEase(KeyedCurve::Linear(0.f, 0.f, 1.f, 1.f));
    Frames(15);
    EXPECT_NEAR(v, 0.5f, 1e-3f);
}

// The sequence is paused at 0.25 s, exactly where the callback sits, so resuming must not fire it
// again. After Play, 15 frames reach the end and 30 run back to 0.
TEST_F(TweenTest, PauseRestartAndYoyoSequence) {
    float v = 0.f;
    std::vector<int> hits;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.f, 0.5f).SetEase(Ease::Linear))
        .InsertCallback(0.25f, [&] { hits.push_back(1); })
        .SetLoops(2, LoopType::Yoyo);
    Frames(15);
    s.Pause();
    Frames(30);
    EXPECT_NEAR(v, 0.5f, 1e-3f);
    s.Play();
    Frames(45);  // forward to the end and back to 0
    EXPECT_NEAR(v, 0.f, 1e-3f);
    EXPECT_EQ(hits.size(), 2u);  // once each way
}

// The first callback sits at time 0, right on the boundary between loops, where it could easily be
// skipped on a restart. Three loops of 0.25 s take 45 of the 60 frames, and OnComplete fires once
// for the whole run.
TEST_F(TweenTest, RestartLoopsReplayCallbacksIncludingTheFirstOne) {
    std::vector<std::string> order;
    Sequence s = Tweens::NewSequence();
    s.AppendCallback([&] { order.push_back("start"); })
        .AppendInterval(0.25f)
        .AppendCallback([&] { order.push_back("end"); })
        .SetLoops(3);
    int completes = 0;
    s.OnComplete([&] { ++completes; });
    Frames(60);
    EXPECT_EQ(order, (std::vector<std::string>{"start", "end", "start", "end", "start", "end"}));
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(s.IsActive());
}

// Callbacks change the set of tweens while the manager is updating it. One creates a successor as
// its own tween completes, and another kills a tween that is still waiting.
TEST_F(TweenTest, CallbacksMayKillOrCreateTweens) {
    float v = 0.f;
    Tween second;
    Tween first = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.f, 0.1f).OnComplete([&] {
        second = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 5.f, 0.1f).SetEase(Ease::Linear);
    });
    bool victimCalled = false, victimKilled = false;
    Tween victim = Tweens::DelayedCall(0.05f, [&] { victimCalled = true; }).OnKill([&] { victimKilled = true; });
    // Due at 0.01 s, this fires on the first frame, while the victim is due at 0.05 s, about the
    // third. The lambda refers to the handle variable, which must still exist by then.
    Tween killer = Tweens::DelayedCall(0.01f, [&] { victim.Kill(); });
    Frames(5);
    EXPECT_TRUE(victimKilled);
    EXPECT_FALSE(victimCalled);
    EXPECT_FALSE(victim.IsActive());
    Frames(20);
    EXPECT_NEAR(v, 5.f, 1e-4f);
    EXPECT_FALSE(first.IsActive());
    EXPECT_FALSE(second.IsActive());
}

TEST_F(TweenTest, KillingAnEndlessBounceCompletesItsLoop) {
    Object* o = Object::Create("Button");
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::PunchScale(o->transform(), {0.1f, 0.1f, 0.1f}, 0.5f, 10, 0.6f))
        .AppendInterval(1.f)
        .SetLoops(-1);
    int completes = 0;
    s.OnComplete([&] { ++completes; });
    // One loop lasts 1.5 s, or 90 frames, so this stops ten frames into the second punch with the
    // scale still in motion.
    Frames(100);  // inside the second loop
    EXPECT_TRUE(s.IsPlaying());
    // An endless sequence has no final end to jump to, so completing it finishes the current loop,
    // which brings the scale back to 1.
    s.Kill(true);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(s.IsActive());
    EXPECT_NEAR(o->transform().localScale().x, 1.f, 1e-5f);  // a punch ends where it began
    Frames(5);
    EXPECT_EQ(completes, 1);
}
