/*
 * Decides when the player may be asked for a rating, shows the two-page popup and stores the
 * answer. InstallAsAlert hooks the popup into RatingPrompt, whose alert calls Offer; Offer asks
 * MayShow and then activates the root, and OnEnable sets up the first page. An answer blocks
 * further clicks, writes preferences and hides the popup. Those preferences are the link between
 * the two halves: the answer methods write them and MayShow reads them the next time.
 */
#include "ui/RatingPopup.h"

#include <string>

#include <engine/Log.h>
#include <engine/Prefs.h>
#include <engine/Transform.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/RatingPrompt.h"
#include "ui/MenuWidgets.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"
#include "ui/UrlOpener.h"

namespace {

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

constexpr int kStarCount = 5;

std::uint32_t Now() { return ApplicationManager::utcTime(); }

// A missing key reads as 0, and so does text that cannot be parsed. MayShow takes 0 as long past,
// so a damaged time does not hold the prompt back.
std::uint32_t ReadTime(const char* key) {
    const std::string s = eng::Prefs::GetString(key, "0");
    try {
        return static_cast<std::uint32_t>(std::stoul(s));
    } catch (...) {
        eng::LogWarning("RatingPrompt: damaged preference ", key, "; read as 0");
        return 0;
    }
}

void WriteTime(const char* key, std::uint32_t t) {
    eng::Prefs::SetString(key, std::to_string(t));
    eng::Prefs::Save();
}

}  // namespace

// ---- Rules -----------------------------------------------------------------------------------------

bool RatingPromptRules::neverAgain() { return eng::Prefs::GetInt(kNeverKey, 0) != 0; }

bool RatingPromptRules::MayShow(const RatingPrompt& prompt, std::uint32_t now) {
    // Tested before anything is written, so a call made before the prompt is initialized does not
    // start the launch delay.
    if (!prompt.initialized || neverAgain()) return false;
    // The delay counts from the first check that gets this far. With a delay of 24 hours and a
    // first check at second 1,000,000, the answer is false until 1,086,400.
    if (!eng::Prefs::HasKey(kFirstSeenKey)) WriteTime(kFirstSeenKey, now);
    const std::uint32_t first = ReadTime(kFirstSeenKey);
    const auto delay = static_cast<std::uint32_t>(prompt.delayAfterLaunchInHours * 3600.f);
    if (now < first + delay) return false;
    // Without a postponement the key reads as 0 and the test passes; with one, the prompt may show
    // again from exactly the stored second.
    return now >= ReadTime(kPostponedUntilKey);
}

void RatingPromptRules::AnswerPositive() {
    eng::Prefs::SetInt(kNeverKey, 1);
    eng::Prefs::Save();
}

// Stores the same flag as the positive answer, so the preferences do not tell the two apart
// afterwards.
void RatingPromptRules::AnswerNegative() {
    eng::Prefs::SetInt(kNeverKey, 1);
    eng::Prefs::Save();
}

void RatingPromptRules::AnswerNeutral(const RatingPrompt& prompt, std::uint32_t now) {
    // Stores the end of the pause and not its start, so a cool-down changed later does not move
    // it. Half an hour becomes 1800 seconds.
    WriteTime(kPostponedUntilKey, now + static_cast<std::uint32_t>(prompt.postponeCooldownInHours * 3600.f));
}

// ---- Popup -----------------------------------------------------------------------------------------

RatingPopup* RatingPopup::Build(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("RatingPopup", canvas);
    // Inactive until Show, because Offer takes an active root to mean that the popup is already
    // open.
    root->SetActive(false);
    AddImage(root, st.resultDim);
    Object* box = MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000.f, 760.f});
    AddImage(box, st.panel, st.popupRadius);
    auto* p = root->AddComponent<RatingPopup>();

    // First page.
    Object* like = UiFactory::MakeStretched("LikeLayout", box);
    Object* hearts = MakeRect("LikeParticles", like, {0.5f, 1.f}, {0.5f, 1.f}, {600.f, 220.f}, {0.f, -150.f});
    for (int i = 0; i < 3; ++i) {
        // The hearts stand at x -170, 0 and 170, with the middle one higher and larger.
        Object* h = MakeRect("Heart", hearts, {0.5f, 0.5f}, {0.5f, 0.5f}, {200.f, 200.f}, {(static_cast<float>(i) - 1.f) * 170.f,
                                                                                          i == 1 ? 10.f : -20.f});
        eng::Text* t = AddText(h, eng::Icons::Heart, i == 1 ? 190.f : 130.f, st.danger, true);
        auto* pulse = h->AddComponent<AutoAnimateColor>();
        pulse->text = t;
        pulse->colors[0] = st.danger;
        pulse->colors[1] = eng::ColorFromHex("#FF8A80");
        // Speeds of 1.2, 1.5 and 1.8 keep the hearts from pulsing in step.
        pulse->speed = 1.2f + 0.3f * static_cast<float>(i);
    }
    Object* q = MakeRect("Question", like, {0.5f, 0.5f}, {0.5f, 0.5f}, {900.f, 200.f}, {0.f, 10.f});
    AddText(q, "DO YOU LIKE\nRIDGERUN?", st.titleFont, st.text, true)->lineSpacing = 0.95f;
    p->m_yesLikeButton = UiFactory::MakeButton("RatingPopup_YesLikeBtn", like, {0.5f, 0.f}, {380.f, st.buttonHeight}, {210.f, 130.f},
                                               "YES!", st.success);
    p->m_noLikeButton = UiFactory::MakeButton("RatingPopup_NoLikeBtn", like, {0.5f, 0.f}, {300.f, st.buttonHeight}, {-220.f, 130.f},
                                              "NO", eng::ColorFromHex("#3A4A5C"));

    // Second page.
    Object* rate = UiFactory::MakeStretched("RateLayout", box);
    Object* top = MakeRect("Stars", rate, {0.5f, 1.f}, {0.5f, 1.f}, {900.f, 200.f}, {0.f, -150.f});
    for (int i = 0; i < kStarCount; ++i) {
        // The five stars stand at x -320 to 320 in steps of 160, and the heights -20, 0, 20, 0,
        // -20 form an arch.
        const float x = (static_cast<float>(i) - 2.f) * 160.f;
        const float y = (i == 2) ? 20.f : (i == 1 || i == 3) ? 0.f : -20.f;
        Object* s = MakeRect("Star" + std::to_string(i), top, {0.5f, 0.5f}, {0.5f, 0.5f}, {160.f, 160.f}, {x, y});
        AddText(s, eng::Icons::Star, 170.f, st.gold, true);
        // Stored from left to right; OpenRatePanel uses the index to stagger the animation.
        p->m_stars.push_back(s);
    }
    Object* msg = MakeRect("Invite", rate, {0.5f, 0.5f}, {0.5f, 0.5f}, {900.f, 220.f}, {0.f, 0.f});
    AddText(msg, "RATE US 5 STARS!\nYour rating helps us a lot.", st.bodyFont * 0.85f, st.text, true);
    p->m_yesRateButton = UiFactory::MakeButton("RatingPopup_RateNowBtn", rate, {0.5f, 0.f}, {420.f, st.buttonHeight}, {210.f, 130.f},
                                               "RATE NOW", st.success);
    p->m_yesRateButton->StartBouncing();
    p->m_noRateButton = UiFactory::MakeButton("RatingPopup_LaterBtn", rate, {0.5f, 0.f}, {300.f, st.buttonHeight}, {-240.f, 130.f},
                                              "LATER", eng::ColorFromHex("#3A4A5C"));

    p->m_likeLayout = like;
    p->m_likeParticles = hearts;
    p->m_topLayout = top;
    p->m_rateLayout = rate;
    rate->SetActive(false);
    return p;
}

void RatingPopup::Awake() {
    AMenuPopup::Awake();
    ListenClick(m_yesLikeButton, [this] { OpenRatePanel(); });
    ListenClick(m_yesRateButton, [this] { YesRateButtonPressed(); });
    ListenClick(m_noLikeButton, [this] { OnClickNoLike(); });
    ListenClick(m_noRateButton, [this] { OnClickLater(); });
}

void RatingPopup::OnDestroy() {
    seq.Kill();  // the prompt's alert holds only a weak reference to this popup
    AMenuPopup::OnDestroy();
}

void RatingPopup::InstallAsAlert() {
    // The alert may be called after the popup is destroyed; the reference then gives null and the
    // call does nothing.
    eng::Ref<RatingPopup> self(this);
    m_installed = true;
    RatingPrompt::Instance().alertAdapter = [self] {
        if (RatingPopup* p = self.get()) p->Offer();
    };
}

bool RatingPopup::Offer() {
    if (object().activeSelf()) return false;
    if (!RatingPromptRules::MayShow(RatingPrompt::Instance(), Now())) return false;
    Show();
    return true;
}

void RatingPopup::Show() { object().SetActive(true); }
void RatingPopup::Hide() { object().SetActive(false); }

bool RatingPopup::onRatePage() const { return m_rateLayout && m_rateLayout->activeSelf(); }

void RatingPopup::OnEnable() {
    // Not the stack's active popup: it shows over whatever is open and leaves it open.
    SetCanClick(true);
    // The popup may have been closed on the second page, so each opening goes back to the first
    // one and allows clicks again.
    if (m_likeLayout) m_likeLayout->SetActive(true);
    if (m_rateLayout) m_rateLayout->SetActive(false);
    if (m_likeParticles) m_likeParticles->SetActive(true);
    // Ends an answer still waiting from an earlier opening, which could otherwise close this one
    // too soon.
    StopRoutine(m_auto);
    if (menu::Autopiloted()) m_auto = StartRoutine(AutoAnswer());
}

void RatingPopup::OnDisable() {
    seq.Complete();
    seq.Kill();
    AMenuPopup::OnDisable();
}

void RatingPopup::OpenRatePanel() {
    // Clicks stay allowed after this step, since the second page's buttons need them; only the
    // final answers turn them off.
    if (!CanClick()) return;
    if (m_likeLayout) m_likeLayout->SetActive(false);
    if (m_rateLayout) m_rateLayout->SetActive(true);
    if (m_likeParticles) m_likeParticles->SetActive(false);
    seq.Complete();
    seq.Kill();
    seq = eng::Tweens::NewSequence();
    float end = 0.f;
    for (std::size_t i = 0; i < m_stars.size(); ++i) {
        eng::Object* s = m_stars[i];
        if (!s) continue;
        // Star i starts at i * 0.05 s, shrinks for 0.1 s and springs back for 1.5 s. The last of
        // five runs from 0.2 s to 1.8 s, which becomes the value of end.
        const float t0 = static_cast<float>(i) * 0.05f;
        // An earlier run may have been stopped while a star was shrunk, so the scale is restored
        // before the new tweens are added.
        s->transform().SetLocalScale(glm::vec3(1.f));
        seq.Insert(t0, eng::Tweens::Scale(s->transform(), 0.f, 0.1f));
        seq.Insert(t0 + 0.1f, eng::Tweens::Scale(s->transform(), 1.f, 1.5f).SetEase(eng::Ease::OutElastic, 1.3f));
        end = t0 + 1.6f;
    }
    // The empty call only adds a second of rest, so with five stars the loop lasts 2.8 s.
    seq.Insert(end, eng::Tweens::DelayedCall(1.f, [] {}));
    seq.SetLoops(-1).SetLink(this);
}

void RatingPopup::YesRateButtonPressed() {
    if (!CanClick()) return;
    // A second tap is ignored from here until OnEnable allows clicks again.
    SetCanClick(false);
    if (GameDatas* d = ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr) {
        d->SetRateboxShown(d->rateboxShown() + 1);
        // The application-wide save is the fallback for when the records report that they did not
        // save.
        if (!d->SaveDatas()) ApplicationManager::SaveGameDatas();
    }
    // Stored before the store page opens, so the answer is kept even if the game does not come
    // back from there.
    RatingPromptRules::AnswerPositive();
    url_opener::Open(m_storeUrl);  // the player's own tap: the only way the store page opens
    Hide();
}

void RatingPopup::OnClickNoLike() {
    if (!CanClick()) return;
    SetCanClick(false);
    RatingPromptRules::AnswerNegative();
    Hide();
}

void RatingPopup::OnClickLater() {
    if (!CanClick()) return;
    SetCanClick(false);
    // The cool-down starts at the moment of the tap and not when the popup was shown.
    RatingPromptRules::AnswerNeutral(RatingPrompt::Instance(), Now());
    Hide();
}

eng::Routine RatingPopup::AutoAnswer() {
    // Unattended runs: "later", so the run goes on and nothing is opened.
    co_await eng::WaitSeconds(1.f);
    // Takes the same path as a tap on "LATER", so it has no effect if an answer has already turned
    // clicks off.
    OnClickLater();
}
