#pragma once
// The main scene's menus on a running engine (shipped configuration and catalog, a temporary data
// folder), with a scene manager whose rewarded videos the test ends by hand.
#include <functional>
#include <string>
#include <vector>

#include "app/MenuWiring.h"
#include "core/ASceneManager.h"
#include "core/Random.h"
#include "core/catalog/ContentOps.h"
#include "uistack/StackFixture.h"
#include "ui/UrlOpener.h"

namespace menus_test {

class FakeScene : public ASceneManager {
public:
    bool ShowRewardedVideo(std::function<void(RewardedVideoEvent)> cb, const std::string& placement) override {
        placements.push_back(placement);
        if (!available) return false;
        pending = std::move(cb);
        return true;
    }
    // Ends the running video with `e`.
    void Finish(RewardedVideoEvent e) {
        auto cb = std::move(pending);
        pending = nullptr;
        if (cb) cb(e);
    }
    bool available = true;
    std::vector<std::string> placements;
    std::function<void(RewardedVideoEvent)> pending;
};

class MenusTest : public stacktest::StackTest {
protected:
    void SetUp() override {
        StackTest::SetUp();
        Random::Shared().Seed(7);  // the menus' own draws follow it: the same items every run
        url_opener::UseRecorder();
        ui = UiFactory::BuildMainSceneUI();
        BuildMenus(ui, nullptr);
        eng::Object* o = eng::Object::Create("FakeScene");
        scene = o->AddComponent<FakeScene>();
        ui->SetSceneManager(scene);
        Frames(2);
    }
    void TearDown() override {
        url_opener::SetOpener(nullptr);
        StackTest::TearDown();
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f) + 1); }
    GameDatas& datas() { return *shared.datas; }
    ContentOps& ops() { return *shared.datas->content(); }
    GameConfig& config() { return *shared.config; }
    // Owns every shop item of every kind: nothing is left to give.
    void OwnEverything() {
        for (auto kind : {UnlockableContentType::BODY, UnlockableContentType::WHEEL, UnlockableContentType::FLAG,
                          UnlockableContentType::FX}) {
            const auto& items = ops().GetUnlockableContentArray(kind);
            for (int i = 0; i < static_cast<int>(items.size()); ++i) ops().UnlockContent(kind, i);
        }
        ASSERT_FALSE(ops().HasRandomUnlockableContentRemaining());
    }

    MainSceneUIManager* ui = nullptr;
    FakeScene* scene = nullptr;
};

}  // namespace menus_test
