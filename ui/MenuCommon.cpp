/*
 * Joins menu screens to races: a step can run behind the fade, and going home opens the main panel
 * before the level behind it is swapped. Panels and popups are looked up by class name, and a
 * failed lookup is logged and that screen skipped. The menu random stream takes its seed from the
 * shared one.
 */
#include "ui/MenuElement.h"

#include <engine/Log.h>
#include <engine/Transform.h>
#include <engine/tween/Tween.h>

#include "core/Random.h"
#include "race/GameManager.h"
#include "race/RaceRun.h"
#include "track/effects/FXManager.h"

namespace menu {

void FadeThen(std::function<void()> inDark) {
    FXManager* fx = FXManager::Instance;
    if (!fx || fx->IsDestroyed()) {
        if (inDark) inDark();
        return;
    }
    // Set before FadeIn so it is in place whenever the fade ends; the manager is looked up again
    // after inDark, which may have destroyed it.
    FXManager::onFadeInFinishedAction = [inDark = std::move(inDark)] {
        if (inDark) inDark();
        if (FXManager* f = FXManager::Instance) f->FadeOut();
    };
    fx->FadeIn();
}

void PopIn(eng::Object* box, float fromScale) {
    if (!box) return;
    eng::Transform& t = box->transform();
    // A tween left from an earlier opening would fight the new one over the scale.
    eng::Tweens::Kill(&t);
    t.SetLocalScale(glm::vec3(fromScale));
    eng::Tweens::Scale(t, 1.f, 0.35f).SetEase(eng::Ease::OutBack);
}

void OpenHome(MainSceneUIManager& ui) {
    AUIPanel* main = ui.FindPanelByClassName("MainPanel");
    if (!main) {
        eng::LogWarning(ui.ClassName(), " - no main menu to go home to");
        return;
    }
    ui.OpenPanel(main);
    // Must follow OpenPanel, since it makes the current panel the root.
    ui.SetCurrentPanelAsRoot();
}

void HomeWithNextLevel(MainSceneUIManager* ui, GameManager* gm) {
    if (ui) OpenHome(*ui);
    if (gm) {
        gm->RemoveCurrentLevel();
        gm->LoadNextLevel();
    }
}

void ShowInformation(MainSceneUIManager& ui, const std::string& title, const std::string& message) {
    auto* info = dynamic_cast<InformationPopup*>(ui.FindPopupByClassName("InformationPopup"));
    if (!info) {
        eng::LogWarning(ui.ClassName(), " - no information popup for \"", title, ": ", message, "\"");
        return;
    }
    info->SetTitle(title);
    info->SetMessage(message);
    ui.OpenPopup(info);
}

Random& Rng() {
    static Random rng;
    static std::uint64_t base = 0;
    static bool seeded = false;
    const std::uint64_t shared = Random::Shared().seed();
    // Reseeds only when the shared seed changes, so repeated calls continue one sequence; the flag
    // covers a first shared seed of 0, which equals the initial base.
    if (!seeded || shared != base) {
        rng.Seed(shared ^ 0x6d656e75u);
        base = shared;
        seeded = true;
    }
    return rng;
}

bool Autopiloted() { return RaceRunConfigured() && CurrentRaceRun().autoplay; }

}  // namespace menu
