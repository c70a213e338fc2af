/*
 * Starts coroutines on a component and checks on which frame each one resumes, by having them
 * append to a log or raise a counter. The fixture owns an engine with a fixed frame step and one
 * host object; a test starts routines on the host, advances time with Frames and compares what was
 * recorded. StartRoutine runs a routine up to its first wait, so checks made before any Frames
 * call already see output.
 */
#include <gtest/gtest.h>

#include <engine/Component.h>
#include <engine/Engine.h>
#include <engine/Time.h>

#include <string>
#include <vector>

using namespace eng;

namespace {

struct Host : Component {};

class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() : engine(Cfg()) { host = Object::Create("host")->AddComponent<Host>(); }
    static EngineConfig Cfg() {
        EngineConfig c;
        // With the fixed step a frame is worth 1/60 s although Frame is passed 0, so a number of
        // frames stands for a known span of game time.
        c.fixedDt = true;
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0);
    }
    Engine engine;
    Host* host;
    std::vector<std::string> log;
};

Routine Steps(std::vector<std::string>& log) {
    log.push_back("start");
    co_await NextFrame();
    log.push_back("frame" + std::to_string(Time::FrameCount()));
    co_await WaitSeconds(0.5);
    log.push_back("half" + std::to_string(Time::FrameCount()));
}

TEST_F(RoutineTest, RunsAtOnceThenResumesOnLaterFrames) {
    auto h = host->StartRoutine(Steps(log));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(host->IsRunning(h));
    Frames(1);
    EXPECT_EQ(log.back(), "frame1");
    Frames(30);
    EXPECT_EQ(log.back(), "half31");  // 0.5 s after frame 1 at 60 frames per second
    EXPECT_FALSE(host->IsRunning(h));
}

Routine Child(std::vector<std::string>& log, int n) {
    for (int i = 0; i < n; ++i) {
        log.push_back("child" + std::to_string(i));
        co_await NextFrame();
    }
}
Routine Parent(std::vector<std::string>& log) {
    log.push_back("parent-in");
    co_await Child(log, 2);
    log.push_back("parent-out");
}

// child0 is logged at the start and child1 on frame 1; on frame 2 the child ends and the parent
// goes on at once. The third frame is spare and must add nothing.
TEST_F(RoutineTest, AwaitingARoutineRunsItInline) {
    host->StartRoutine(Parent(log));
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"parent-in", "child0", "child1", "parent-out"}));
}

Routine Instant(int& count) {
    ++count;
    co_return;
}
Routine Middle(std::vector<std::string>& log) {
    log.push_back("middle-in");
    co_await Child(log, 1);
    log.push_back("middle-out");
}
Routine Nested(std::vector<std::string>& log, int& instants) {
    for (int i = 0; i < 1000; ++i) co_await Instant(instants);  // ends inline: no frame passes
    log.push_back("instants" + std::to_string(Time::FrameCount()));
    Routine kept = Middle(log);
    co_await kept;  // an lvalue child, two levels deep, that waits
    log.push_back("top-out" + std::to_string(Time::FrameCount()));
}

TEST_F(RoutineTest, ChildrenEndingAtOnceOrAfterWaitsReturnToTheirParents) {
    int instants = 0;
    auto h = host->StartRoutine(Nested(log, instants));
    EXPECT_EQ(instants, 1000);
    EXPECT_EQ(log, (std::vector<std::string>{"instants0", "middle-in", "child0"}));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"instants0", "middle-in", "child0", "middle-out", "top-out1"}));
    EXPECT_FALSE(host->IsRunning(h));
}

TEST_F(RoutineTest, UnscaledWaitRunsWhileGameTimeIsStopped) {
    bool scaledDone = false, unscaledDone = false;
    // Both lambdas are named locals because a coroutine lambda reaches its captures through the
    // closure object, which has to outlive the routine.
    auto scaled = [&]() -> Routine { co_await WaitSeconds(1.0); scaledDone = true; };
    auto unscaled = [&]() -> Routine { co_await WaitUnscaled(1.0); unscaledDone = true; };
    host->StartRoutine(scaled());
    host->StartRoutine(unscaled());
    Time::SetTimeScale(0.f);
    Frames(70);
    EXPECT_TRUE(unscaledDone);
    EXPECT_FALSE(scaledDone);
    Time::SetTimeScale(1.f);
    // One second is 60 frames, so 61 leaves one spare; the 70 frames at scale 0 counted for
    // nothing.
    Frames(61);
    EXPECT_TRUE(scaledDone);
}

TEST_F(RoutineTest, StopsWithOwnerDeactivationDestructionAndHandle) {
    int ticks = 0;
    auto forever = [&]() -> Routine { for (;;) { ++ticks; co_await NextFrame(); } };
    auto h = host->StartRoutine(forever());
    Frames(2);
    EXPECT_EQ(ticks, 3);
    host->StopRoutine(h);
    EXPECT_FALSE(h);
    Frames(2);
    EXPECT_EQ(ticks, 3);

    host->StartRoutine(forever());
    host->object().SetActive(false);
    Frames(2);
    EXPECT_EQ(ticks, 4);
    host->object().SetActive(true);

    // This start gives the fifth tick and the frame of destruction the sixth. Had the routine
    // stopped by deactivation come back with SetActive(true), the count would be higher.
    host->StartRoutine(forever());
    Object::Destroy(&host->object());
    Frames(3);
    EXPECT_EQ(ticks, 6) << "runs to the end of the frame of destruction, then stops";
}

TEST_F(RoutineTest, RoutineCanStopItselfAndWaitUntilChecksEveryFrame) {
    int after = 0;
    bool flag = false;
    RoutineHandle self;
    auto r = [&]() -> Routine {
        co_await WaitUntil([&] { return flag; });
        // The stop does not cut short the code that is running: it goes on to the next wait and is
        // not resumed from there, so after stays 0.
        host->StopAllRoutines();
        co_await NextFrame();
        ++after;
    };
    self = host->StartRoutine(r());
    Frames(5);
    EXPECT_TRUE(host->IsRunning(self));
    flag = true;
    Frames(3);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(host->IsRunning(self));
}

TEST_F(RoutineTest, FixedStepWaitResumesAfterPhysicsSteps) {
    int fixedSteps = 0;
    auto r = [&]() -> Routine { for (;;) { co_await WaitFixedStep(); ++fixedSteps; } };
    host->StartRoutine(r());
    Frames(60);
    // Sixty frames make one second, so 90 resumptions mean that some frames run more than one
    // physics step and the routine wakes after each step.
    EXPECT_EQ(fixedSteps, 90);
}

}  // namespace
