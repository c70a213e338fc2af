#pragma once
// The 3D preview of the player's car shared by the garage and the skin shop: the equipped car model,
// its two wheel models and the flag, turning slowly over a coloured backdrop with a glow behind it.
//
// The preview is a small world of its own far from any track, drawn by its own camera on a layer
// no other camera looks at, over the race scene and under the menus' overlay canvases. Each menu
// places the car at its own spot of the screen with its own backdrop and glow colours; going from
// one menu to the other slides the car and blends the colours instead of fading out and in.
#include <array>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

#include "core/catalog/UnlockableContent.h"

class CarBody;
class ContentOps;
namespace eng {
class Camera;
class Material;
}  // namespace eng

class CarPreview : public eng::Component {
public:
    enum class MenuType : int { SHOP = 0, GARAGE = 1 };

    // The layer the preview's objects and camera share; no race object uses it.
    static constexpr int kPreviewLayer = 30;
    // Where the preview world sits: far above any track, beyond the race camera's far plane.
    static constexpr float kOriginY = 20000.f;

    // [0] car model, [1] front wheel, [2] back wheel.
    std::array<eng::Transform*, 3> m_meshParents{};
    // The car's spot per menu, as a point of the screen (0..1, bottom-left origin).
    std::array<glm::vec2, 2> m_carPosesArray{glm::vec2(0.23f, 0.55f), glm::vec2(0.5f, 0.58f)};
    std::array<eng::Color, 2> m_backColorArray{};
    std::array<eng::Color, 2> m_glowColorArray{};
    // [0] car, [1] and [2] wheels, [3] flag.
    std::array<eng::Object*, 4> m_meshes{};
    CarBody* m_carBody = nullptr;
    eng::Transform* m_flagParent = nullptr;
    MenuType m_currentMenuType = MenuType::GARAGE;
    eng::Tween m_containerPosTween, m_backTween, m_glowTween, m_canvasGroupTween;
    float turnSpeed = 0.5f;  // radians per second of the sway phase

    // Creates the preview world (camera, backdrop, glow, mounts) in the current scene. `content` null
    // means the running application's catalog.
    static CarPreview* Create(ContentOps* content = nullptr);

    void ShowPreview(MenuType type);
    void HidePreview();
    void ChangeCanvasPreview(MenuType type, bool animate);
    void SetCurrentEquippedGear();
    void EquipUnlockableContent(const UnlockableContentScriptable& entry);

    bool shown() const { return m_shown; }
    float alpha() const { return m_alpha; }
    glm::vec2 carScreenPoint() const { return m_carPoint; }
    eng::Color backColor() const { return m_backColor; }
    eng::Color glowColor() const { return m_glowColor; }
    eng::Camera* camera() const { return m_camera; }
    // The models now mounted (for checks): which entry each slot shows.
    const UnlockableContentScriptable* shownCar() const { return m_carEntry; }
    const UnlockableContentScriptable* shownWheel() const { return m_wheelEntry; }
    const UnlockableContentScriptable* shownFlag() const { return m_flagEntry; }
    const PaintDatas* shownPaint() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    ContentOps* content() const;
    void BuildWorld();
    void MountCar(const UnlockableContentScriptable& car);
    void MountWheels(const UnlockableContentScriptable& wheel);
    void MountFlag(const UnlockableContentScriptable& flag);
    void Paint();
    void PlaceCamera();
    void ApplyLook();
    void StopAll();

    ContentOps* m_content = nullptr;
    eng::Camera* m_camera = nullptr;
    eng::Transform* m_carContainer = nullptr;  // placed per menu
    eng::Transform* m_turntable = nullptr;     // sways the car
    std::shared_ptr<eng::Material> m_backMat, m_glowMat;
    const UnlockableContentScriptable* m_carEntry = nullptr;
    const UnlockableContentScriptable* m_wheelEntry = nullptr;
    const UnlockableContentScriptable* m_flagEntry = nullptr;
    glm::vec2 m_carPoint{0.5f, 0.6f};
    eng::Color m_backColor, m_glowColor;
    float m_alpha = 0.f;
    float m_phase = 0.f;
    bool m_shown = false;
    bool m_fadingOut = false;
    bool m_built = false;
    eng::Subscription m_viewsSub;
};
