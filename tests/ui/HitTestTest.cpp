// Touches reach the topmost raycast target, in draw order and canvas order, and stop at blockers.
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

using namespace eng;
using uitest::UiTest;

namespace {
struct Clicks {
    std::vector<std::string> names;
    void Watch(Button* b) { b->onClick.Add([this, b] { names.push_back(b->object().name()); }); }
};
}  // namespace

TEST_F(UiTest, TouchGoesToTheTopmostTargetInDrawOrder) {
    Clicks clicks;
    Image* low = Box("Low", canvasObj, 100, 100, 400, 400);
    Image* high = Box("High", canvasObj, 300, 300, 400, 400);  // later sibling: drawn on top
    auto* lowBtn = low->object().AddComponent<Button>();
    auto* highBtn = high->object().AddComponent<Button>();
    clicks.Watch(lowBtn);
    clicks.Watch(highBtn);

    Tap({400, 400});  // both cover it
    Tap({150, 150});  // only the low one
    Tap({650, 650});  // only the high one
    Tap({1500, 900});  // nothing
    EXPECT_EQ(clicks.names, (std::vector<std::string>{"High", "Low", "High"}));

    // A child draws after its parent, so a child of the low button is above the low button but not
    // above the later sibling.
    Image* lowChild = Box("LowChild", &low->object(), 0, 0, 400, 400);
    lowChild->raycastTarget = true;
    clicks.names.clear();
    Tap({150, 150});  // the child has no handler: the touch bubbles up to its parent's button
    Tap({400, 400});
    EXPECT_EQ(clicks.names, (std::vector<std::string>{"Low", "High"}));
}

TEST_F(UiTest, BlockersSwallowTouchesUnlessTheirGroupLetsThemThrough) {
    Clicks clicks;
    Image* btnImg = Box("Btn", canvasObj, 100, 100, 300, 300);
    clicks.Watch(btnImg->object().AddComponent<Button>());
    Object* blockerObj = Rect("Blocker", canvasObj, 0, 0, 1920, 1080);
    blockerObj->AddComponent<Image>()->color = {0.f, 0.f, 0.f, 0.f};  // invisible, still takes touches

    Tap({200, 200});
    EXPECT_TRUE(clicks.names.empty()) << "a full-screen blocker with no handler swallows the touch";

    auto* group = blockerObj->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    Tap({200, 200});
    EXPECT_EQ(clicks.names.size(), 1u) << "a group that does not block lets the touch through";

    blockerObj->SetActive(false);
    auto* btnGroup = btnImg->object().AddComponent<CanvasGroup>();
    btnGroup->interactable = false;
    Tap({200, 200});
    EXPECT_EQ(clicks.names.size(), 1u) << "a non-interactable group disables the buttons under it";
    btnGroup->interactable = true;
    btnImg->raycastTarget = false;
    Tap({200, 200});
    EXPECT_EQ(clicks.names.size(), 1u) << "no raycast target, no touch";
}

TEST_F(UiTest, HigherCanvasWinsAndReleaseElsewhereIsNoClick) {
    Clicks clicks;
    Object* top = MakeCanvas("TopCanvas", 5);
    Image* over = Box("Over", top, 0, 0, 500, 500);
    Image* under = Box("Under", canvasObj, 0, 0, 500, 500);  // created later, lower sorting order
    clicks.Watch(over->object().AddComponent<Button>());
    clicks.Watch(under->object().AddComponent<Button>());
    Tap({250, 250});
    EXPECT_EQ(clicks.names, (std::vector<std::string>{"Over"}));

    Tap({250, 250}, {900, 900});  // pressed on it, released off it
    EXPECT_EQ(clicks.names.size(), 1u);

    top->SetActive(false);
    Tap({250, 250});
    EXPECT_EQ(clicks.names, (std::vector<std::string>{"Over", "Under"})) << "a hidden canvas takes no touches";
}

TEST_F(UiTest, DrivingHoldIsNotAUiTouch) {
    Clicks clicks;
    clicks.Watch(Box("Full", canvasObj, 0, 0, 1920, 1080)->object().AddComponent<Button>());
    Input::SetSimulatedHold(true);
    Frames(2);
    Input::SetSimulatedHold(false);
    Frames(2);
    EXPECT_TRUE(clicks.names.empty());
}
