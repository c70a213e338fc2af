#pragma once
// Alpha and touch rules for an object and everything under it in the overlay UI. Alphas of nested
// groups multiply unless ignoreParentGroups.
#include "engine/Component.h"

namespace eng {

class CanvasGroup : public Component {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

}  // namespace eng
