#pragma once
// The game's own face of the store-rating prompt. The first page asks whether the player likes the
// game; yes leads to the second page, animated stars and an invitation to rate. The prompt's rules
// (when it may show, what each answer does) live in RatingPromptRules; the popup installs itself as
// the prompt's alert.
//
// Answers: "RATE NOW" opens the store page (only on that tap) and never asks again; "LATER" waits the
// prompt's cool-down; "NO" on the first page never asks again.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <engine/tween/Tween.h>

#include "ui/MenuElement.h"

struct RatingPrompt;
namespace eng {
class Object;
}

// When the prompt may show, and what its answers store (in the preferences file).
struct RatingPromptRules {
    static constexpr const char* kNeverKey = "RatingPrompt_Never";
    static constexpr const char* kPostponedUntilKey = "RatingPrompt_PostponedUntil";
    static constexpr const char* kFirstSeenKey = "RatingPrompt_FirstSeen";

    // Not before the delay after the first launch, not during a postponement, never after "never".
    static bool MayShow(const RatingPrompt& prompt, std::uint32_t now);
    static void AnswerPositive();
    static void AnswerNeutral(const RatingPrompt& prompt, std::uint32_t now);
    static void AnswerNegative();
    static bool neverAgain();
};

class RatingPopup : public AMenuPopup {
public:
    eng::Object* m_likeLayout = nullptr;
    PushButton* m_yesLikeButton = nullptr;
    PushButton* m_noLikeButton = nullptr;
    eng::Object* m_likeParticles = nullptr;
    eng::Object* m_topLayout = nullptr;
    std::vector<eng::Object*> m_stars;
    eng::Object* m_rateLayout = nullptr;
    PushButton* m_yesRateButton = nullptr;
    PushButton* m_noRateButton = nullptr;
    eng::Sequence seq;
    std::string m_storeUrl = "https://play.google.com/store/apps/details?id=com.ridgerun.game";

    static RatingPopup* Build(eng::Object* canvas);
    // Makes this popup the rating prompt's alert: the prompt's rules decide, then it shows.
    void InstallAsAlert();
    // Shows the popup when the prompt's rules allow it; true when shown.
    bool Offer();
    void Show();
    void Hide();

    void OpenRatePanel();
    void YesRateButtonPressed();
    void OnClickNoLike();
    void OnClickLater();

    bool onRatePage() const;
    bool IsClosable() override { return false; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    eng::Routine AutoAnswer();
    eng::RoutineHandle m_auto;
    bool m_installed = false;
};
