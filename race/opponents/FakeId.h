#pragma once
// A car's floating name tag in the race's label canvas: origin flag, nickname and current rank,
// kept over the car's screen position every frame. Opponents get an invented nickname and a random
// nation's flag; the player's car shows the stored player name and the chosen nation.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>
#include <engine/math/KeyedCurve.h>

class CarController;
class ContentOps;
namespace eng {
class Camera;
class Canvas;
class Image;
class Text;
class Transform;
}  // namespace eng

class FakeId : public eng::Component {
public:
    // Flag shown for a player who has not chosen a nation.
    static constexpr int kDefaultNationIndex = 7;
    static constexpr float kNicknameFontSize = 26.f;

    eng::Text* m_nickname = nullptr;
    eng::Image* m_originFlag = nullptr;
    eng::Text* m_rankText = nullptr;
    eng::Image* m_rankImage = nullptr;
    // Easing of the rank badge's bounce: 0 -> 1 -> 0, so the badge swells and settles back.
    eng::KeyedCurve m_bounceCurve;
    int m_rank = 0;
    glm::vec2 m_offset{0.f, 90.f};  // canvas units above the car's screen point

    // A tag (flag, nickname, rank badge) under the label canvas `container`; a container without a
    // canvas above it gets one. Not yet following anything: call Init.
    static FakeId* Create(eng::Transform* container, ContentOps* content = nullptr);
    // The canvas the tags live in: the container's own or one above it, else a new one on it.
    static eng::Canvas* EnsureCanvas(eng::Transform* container);

    // Follows `car` and takes its identity; the car forwards its ranks here. Null does nothing.
    void Init(CarController* car);
    void UpdateRank(int rank);

    CarController* target() const { return m_target.get(); }
    const std::string& nickname() const;
    int nationIndex() const { return m_nationIndex; }

    // Tags of cars side by side would cover each other: given every tag's own place (bottom centre,
    // canvas units) and the order in which they claim room (first keeps its place), how far each
    // must rise so that none overlaps a tag placed before it.
    static std::vector<float> StackLifts(const std::vector<glm::vec2>& anchors, const std::vector<int>& order,
                                         glm::vec2 tagSize);
    // Puts every tag under `container` over its car with the current view, then lifts tags that
    // would overlap: the player's first, then by rank. `dt` eases the lifts (0: at once).
    static void LayoutTags(eng::Transform* container, float dt);

    void Awake() override;
    void LateUpdate() override;

private:
    // Where the tag goes without any lift; false when it has no car or view.
    bool OwnPlace(glm::vec2& out) const;
    ContentOps* ops() const;
    void ShowFlag(int nationIndex, bool fromSelectList);
    void FitNickname();

    eng::Ref<CarController> m_target;
    eng::Ref<eng::Camera> m_mainCamera;
    ContentOps* m_content = nullptr;
    int m_nationIndex = -1;
    bool m_following = false;
    float m_lift = 0.f;        // current rise above the own place, eased
    bool m_liftKnown = false;  // a new tag takes its lift at once
};

// On the label container: lays the tags out once the cameras have moved for the frame.
class FakeIdLayout : public eng::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    eng::ListenerId m_listener = 0;
};
