#include "services/MDMediation.h"

#include <algorithm>
#include <cmath>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/ui/EventSystem.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "services/MDAnalytics.h"
#include "ui/PushButton.h"
#include "ui/UiFactory.h"

namespace {

// The full-screen placeholder: counts down in unscaled time (the game is paused meanwhile).
class StandInVideo : public eng::Component {
public:
    MDMediation::ShowCallback callback;
    std::string argString, placement;
    int argInt = 0;
    float duration = 5.f;
    eng::Image* bar = nullptr;
    eng::Text* countdown = nullptr;

    void Start() override { StartRoutine(Play()); }
    void Finish(bool watched);
    void OnDestroy() override { Finish(false); }

private:
    eng::Routine Play() {
        const double start = eng::Time::UnscaledTime();
        for (;;) {
            const float elapsed = static_cast<float>(eng::Time::UnscaledTime() - start);
            if (bar) bar->fillAmount = std::clamp(elapsed / std::max(1e-3f, duration), 0.f, 1.f);
            if (countdown) countdown->text = eng::Cat("Reward in ", static_cast<int>(std::ceil(std::max(0.f, duration - elapsed))), " s");
            if (elapsed >= duration) break;
            co_await eng::NextFrame();
        }
        Finish(true);
    }
    bool m_done = false;
};

struct StandIn {
    bool loaded = true;
    eng::Ref<StandInVideo> showing;
};
StandIn& S() {
    static StandIn s;
    return s;
}

void StandInVideo::Finish(bool watched) {
    if (m_done) return;
    m_done = true;
    if (S().showing.get() == this) S().showing = {};
    if (watched) {
        MDAnalytics::NewAdEvent(AdAction::RewardReceived, AdType::RewardedVideo, "StandIn", placement);
        // The placeholder earns nothing, but the attribution counters see a rewarded impression.
        MDMediation::onRewardedAdRevenuePaid.Raise({"StandIn", "standin-rewarded", placement, 0.0});
    }
    MDMediation::ShowCallback cb = std::move(callback);
    callback = nullptr;
    if (!IsDestroyed()) eng::Object::Destroy(&object());
    if (cb) cb(watched ? "success" : "fail", argString, argInt);
}

StandInVideo* BuildPlaceholder() {
    using namespace UiFactory;
    eng::Object* canvas = MakeCanvas("StandInRewardedVideo", 1000);
    canvas->SetActive(false);
    eng::Object* bg = MakeStretched("Backdrop", canvas);
    AddImage(bg, eng::ColorFromHex("#101820"));
    eng::Object* title = MakeRect("Title", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {1400, 160}, {0, 120});
    AddText(title, eng::Cat(eng::Icons::Play, "  Rewarded video"), 96.f, eng::Colors::White, true);
    eng::Object* sub = MakeRect("Countdown", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 80}, {0, -10});
    eng::Text* countdown = AddText(sub, "", 52.f, eng::ColorFromHex("#F2B33D"), false);
    eng::Object* back = MakeRect("ProgressBack", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 30}, {0, -120});
    AddImage(back, eng::ColorFromHex("#2E4A63"), 15.f);
    eng::Object* fillObj = MakeRect("ProgressFill", back, {0, 0}, {1, 1}, {0, 0});
    eng::Image* fill = AddImage(fillObj, eng::ColorFromHex("#F2B33D"));
    fill->type = eng::ImageType::Filled;
    fill->fillAmount = 0.f;
    PushButton* close = MakeButton("StandInVideoCloseBtn", canvas, {1, 1}, {120, 120}, {-90, -90}, eng::Icons::Close,
                                   eng::ColorFromHex("#3A3F47"));
    close->m_playSoundOnClick = false;
    auto* video = canvas->AddComponent<StandInVideo>();
    video->bar = fill;
    video->countdown = countdown;
    close->onClick.Add([] { MDMediation::CloseVideo(); });
    canvas->SetActive(true);
    eng::Object::DontDestroyOnLoad(canvas);
    eng::EventSystem::EnsureExists();
    return video;
}

}  // namespace

bool MDMediation::IsSdkInitialized() { return true; }
bool MDMediation::IsRewardedVideoLoaded() { return S().loaded && !S().showing; }
void MDMediation::SetStandInVideoLoaded(bool loaded) { S().loaded = loaded; }
bool MDMediation::IsShowingVideo() { return static_cast<bool>(S().showing); }

void MDMediation::CloseVideo() {
    if (StandInVideo* v = S().showing.get()) v->Finish(false);
    S().showing = {};
}

void MDMediation::ShowRewarded(ShowCallback callback, const std::string& placement, const std::string& argString, int argInt) {
    eng::LogInfo("Show Rewarded Ad");
    if (!IsRewardedVideoLoaded() || !eng::Engine::Current()) {
        MDAnalytics::NewDesignEvent("RewardedNoAd" + argString + ":NoAdReady");
        if (callback) callback("fail", argString, argInt);
        return;
    }
    StandInVideo* v = BuildPlaceholder();
    v->callback = std::move(callback);
    v->placement = placement;
    v->argString = argString;
    v->argInt = argInt;
    v->duration = standInVideoSeconds;
    S().showing = eng::Ref<StandInVideo>(v);
    MDAnalytics::NewAdEvent(AdAction::Show, AdType::RewardedVideo, "StandIn", placement);
    MDAnalytics::NewDesignEvent("Rewarded" + argString + ":succeeded");
    // The video is up: the caller hears "succeeded" now and the outcome later.
    ShowCallback& cb = v->callback;
    if (cb) {
        ShowCallback copy = cb;
        copy("succeeded", argString, argInt);
    }
}
