/*
 * Picks one entry of m_poses through SetPos and lets a single Move routine close on Target() frame
 * by frame; a new index given during a move redirects that routine.
 */
#pragma once
// Moves a rectangle towards one of its stored anchored positions with a damped approach.
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Component.h>

namespace eng {
class RectTransform;
}

class RectTransformPositionsLerp : public eng::Component {
public:
    eng::RectTransform* m_rect = nullptr;
    std::vector<glm::vec2> m_poses;
    float m_damp = 3.f;
    float m_minOffsetToValidate = 0.05f;

    void SetPos(int index, bool instant);
    int currentIndex() const { return m_currentIndex; }
    bool isInLerp() const { return m_isInLerp; }

    void OnDisable() override;

private:
    eng::Routine Move();
    glm::vec2 Target() const;

    // Distance measured at the last step; the large start value makes the loop in Move run at
    // least once.
    float m_currentOffset = 999.f;
    int m_currentIndex = -1;
    bool m_isInLerp = false;
    eng::RoutineHandle m_routine;
};
