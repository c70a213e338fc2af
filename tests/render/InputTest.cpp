// Touch state per frame, from injected events (the display feeds real ones the same way).
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/Screen.h"

using namespace eng;

namespace {
class InputTest : public ::testing::Test {
protected:
    // Input is static and outlives each test, so it is cleared on both sides: no touch comes in
    // from an earlier test or is left for a later one.
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};
}  // namespace

TEST_F(InputTest, TouchGoesThroughBeganMovedStationaryEnded) {
    Input::InjectTouch(0, TouchPhase::Began, {100, 200});
    EXPECT_EQ(Input::touchCount(), 0);  // nothing before the next frame
    Input::NewFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::isHeld());
    // No event came in for this finger, so its phase turns from Began to Stationary by itself.
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::InjectTouch(0, TouchPhase::Moved, {110, 190});
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // Movement since the last frame: 110 - 100 and 190 - 200.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(10, -10));
    Input::InjectTouch(0, TouchPhase::Ended, {110, 190});
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // An ended touch stays in the list for one more frame so that its end can be seen, but it no
    // longer counts as held.
    EXPECT_FALSE(Input::isHeld());
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapBetweenTwoFramesIsSeenAsBeganThenEnded) {
    Input::InjectTouch(3, TouchPhase::Began, {5, 5});
    Input::InjectTouch(3, TouchPhase::Ended, {5, 5});
    Input::NewFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    // Both events were waiting, yet one frame shows one phase: the end is put off to the next
    // frame so that the tap isn't lost. The touch is read at index 0 although its finger is 3, as
    // GetTouch() takes a place in the list and not a finger id.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, StrayEventsAreIgnored) {
    Input::InjectTouch(9, TouchPhase::Moved, {1, 1});
    Input::InjectTouch(9, TouchPhase::Ended, {1, 1});
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    Input::InjectTouch(1, TouchPhase::Began, {1, 1});
    Input::InjectTouch(1, TouchPhase::Began, {2, 2});  // a second down for a finger already down
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 1);
    // The default touch also has the phase Began, so callers have to check touchCount() before
    // they trust a phase.
    EXPECT_EQ(Input::GetTouch(5).phase, TouchPhase::Began);  // out of range: a default touch
}

TEST_F(InputTest, SimulatedHoldIsAFirstTouchAtTheScreenCentre) {
    // The simulated touch is placed at half of this size: 640, 360.
    Screen::SetSize(1280, 720);
    Input::SetSimulatedHold(true);
    Input::NewFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(640, 360));
    EXPECT_TRUE(Input::isHeld());
    Input::SetSimulatedHold(true);  // no second touch
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 1);
    Input::SetSimulatedHold(false);
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FALSE(Input::isHeld());
}

TEST_F(InputTest, BackKeyCountsForOneFrame) {
    Input::InjectBack();
    // Like touches, the key waits for NewFrame() and can't show up in the middle of a frame.
    EXPECT_FALSE(Input::backPressed());
    Input::NewFrame();
    EXPECT_TRUE(Input::backPressed());
    Input::NewFrame();
    EXPECT_FALSE(Input::backPressed());
}
