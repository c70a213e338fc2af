#pragma once
// Settings of the store-rating prompt. The prompt itself is shown by the settings menu's rating popup;
// start-up only fixes when it may first appear.
#include <functional>

struct RatingPrompt {
    int minCustomEventsCount = 0;
    float delayAfterLaunchInHours = 0.f;
    float postponeCooldownInHours = 0.f;
    bool initialized = false;
    // Shows the game's own rating popup instead of a system dialog, when set.
    std::function<void()> alertAdapter;

    void Initialize() { initialized = true; }
    static RatingPrompt& Instance() {
        static RatingPrompt p;
        return p;
    }
};
