#pragma once
// The tag over the player's car in the main menu: name, overall rank and flag.
#include <glm/vec2.hpp>

#include <engine/Component.h>
#include <engine/Object.h>

class CarController;
class GameAssets;
class GameDatas;
namespace eng {
class Image;
class Text;
class Transform;
}  // namespace eng

class PlayerNameplate : public eng::Component {
public:
    static constexpr int kDefaultNationIndex = 7;  // the flag shown before the player chooses one

    eng::Text* m_nameText = nullptr;
    eng::Text* m_rankText = nullptr;
    eng::Image* m_flagImage = nullptr;
    glm::vec2 m_offset{0.f, 150.f};  // canvas units above the car's screen position
    bool nameplateInit = false;

    // The layout under `parent` (shown, not following anything yet).
    static PlayerNameplate* Build(eng::Object* parent);
    // The records the texts come from; unset: the running application's.
    void SetSources(const GameDatas* datas, const GameAssets* assets);

    void Init(CarController* car);
    void SetupPlayerNameplateInfos();
    void Reset() { nameplateInit = false; }

    void LateUpdate() override;

private:
    bool Follow();
    eng::Ref<CarController> m_target;
    const GameDatas* m_datas = nullptr;
    const GameAssets* m_assets = nullptr;
};
