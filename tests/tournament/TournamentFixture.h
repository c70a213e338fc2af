#pragma once
// The tournament screens on a running engine with the shipped catalog, a fresh saved record, a game
// manager, the UI stack and a stand-in scene whose rewarded videos the test answers by hand.
#include <functional>
#include <string>
#include <vector>

#include <engine/Platform.h>

#include "core/ASceneManager.h"
#include "race/RaceFixture.h"
#include "ui/AUIManager.h"
#include "ui/UiFactory.h"

namespace tournament_test {

// Rewarded videos that wait for the test: Answer() delivers the outcome.
class ScriptedScene : public ASceneManager {
public:
    bool available = true;
    std::vector<std::string> placements;
    bool ShowRewardedVideo(std::function<void(RewardedVideoEvent)> callback, const std::string& placement) override {
        placements.push_back(placement);
        if (!available) return false;
        m_pending = std::move(callback);
        return true;
    }
    bool pending() const { return static_cast<bool>(m_pending); }
    // Opened and Closed come before the outcome: the request stays pending.
    void Answer(RewardedVideoEvent e) {
        if (e == RewardedVideoEvent::Opened || e == RewardedVideoEvent::Closed) {
            if (m_pending) m_pending(e);
            return;
        }
        auto cb = std::move(m_pending);
        m_pending = nullptr;
        if (cb) cb(e);
    }

private:
    std::function<void(RewardedVideoEvent)> m_pending;
};

class TournamentWorld : public race_test::RaceWorld {
protected:
    static constexpr std::uint32_t kNow = 1'800'000'000u;

    TournamentWorld() {
        eng::Platform::SetUtcOverride(kNow);
        canvas = UiFactory::MakeCanvas("UICanvas", 10);
        canvas->SetActive(false);
        ui = canvas->AddComponent<MainSceneUIManager>();
        canvas->SetActive(true);
        scene = eng::Object::Create("Scene")->AddComponent<ScriptedScene>();
        ui->SetSceneManager(scene);
        datas.SetTournamentIsUnlocked(true);
    }
    ~TournamentWorld() override { eng::Platform::SetUtcOverride(0); }

    eng::Object* canvas = nullptr;
    MainSceneUIManager* ui = nullptr;
    ScriptedScene* scene = nullptr;
};

}  // namespace tournament_test
