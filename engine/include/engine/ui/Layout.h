#pragma once
// Automatic placement of the active children of a rectangle: in a row, in a column or in a grid.
// A group places its children every frame (LateUpdate), before the overlay draws; a group nested
// in another group's child is placed right after its parent so sizes never lag a frame. Children
// with a LayoutElement marked ignoreLayout, and inactive children, are left alone.
// Placed children are anchored to the group's top-left corner.
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/render/Font.h"

namespace eng {

class RectTransform;

// Size wishes of a child (-1 = none: the child's current size, or a text's preferred size).
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1.f, minHeight = -1.f;
    float preferredWidth = -1.f, preferredHeight = -1.f;
    float flexibleWidth = -1.f, flexibleHeight = -1.f;  // share of the free space (-1 = 0)
};

struct LayoutPadding {
    float left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
};

class LayoutGroup : public Component {
public:
    LayoutPadding padding;
    TextAlignment childAlignment = TextAlignment::UpperLeft;  // where the block sits in free space

    // Places the children now (and nested groups below them).
    void ApplyLayout();
    void LateUpdate() override;

protected:
    virtual void Arrange(RectTransform& self) = 0;
    // Sets a child's rectangle: top-left corner at (x, y) below the group's top-left, size w x h.
    static void Place(RectTransform& child, float x, float y, float w, float h);
    // The child's preferred size along the axis (0 = x, 1 = y).
    static float Preferred(const RectTransform& child, int axis);
    static float Flexible(const RectTransform& child, int axis);
    static bool Ignored(const RectTransform& child);
    glm::vec2 AlignOffset(glm::vec2 freeSpace) const;  // where a block of that leftover space starts
};

// Row (horizontal) or column (vertical) of children.
class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.f;
    bool childControlWidth = false;   // set the children's widths (preferred + flexible share)
    bool childControlHeight = false;
    bool childForceExpandWidth = false;  // spread spare room over every child (when controlled)
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;

protected:
    explicit LinearLayoutGroup(int axis) : m_axis(axis) {}
    void Arrange(RectTransform& self) override;

private:
    int m_axis;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(0) {}
};

class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(1) {}
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Axis { Horizontal, Vertical };  // fill rows first, or columns first
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    glm::vec2 cellSize{100.f, 100.f};
    glm::vec2 spacing{0.f, 0.f};
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

protected:
    void Arrange(RectTransform& self) override;
};

}  // namespace eng
