/*
 * Sizes and places the children of layout groups, in a line or in a grid. LateUpdate starts a pass
 * at the topmost group, and ApplyLayout arranges that group's children before it goes on to the
 * groups on those children. This order matters, because a nested group reads the size its parent
 * has just given it. Arrange works out sizes and offsets from the top left corner, and Place
 * writes them to the child.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace eng {
namespace {
std::vector<RectTransform*> LaidOutChildren(const RectTransform& self, bool reverse) {
    std::vector<RectTransform*> out;
    for (Transform* ch : self.transform().children()) {
        Object& o = ch->object();
        if (!o.activeSelf()) continue;
        RectTransform* rt = o.GetComponent<RectTransform>();
        if (!rt) continue;
        const LayoutElement* le = o.GetComponent<LayoutElement>();
        // An ignored child gets no slot and no spacing and keeps the position it has. A disabled
        // LayoutElement has no say in this.
        if (le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    if (reverse) std::reverse(out.begin(), out.end());
    return out;
}
}  // namespace

bool LayoutGroup::Ignored(const RectTransform& child) {
    const LayoutElement* le = child.GetComponent<LayoutElement>();
    return le && le->enabled() && le->ignoreLayout;
}

float LayoutGroup::Preferred(const RectTransform& child, int axis) {
    if (const LayoutElement* le = child.GetComponent<LayoutElement>(); le && le->enabled()) {
        const float pref = axis == 0 ? le->preferredWidth : le->preferredHeight;
        const float mn = axis == 0 ? le->minWidth : le->minHeight;
        // A negative value means not set, while 0 is a real size. A preferred width of 50 with a
        // minimum of 80 gives 80.
        if (pref >= 0.f) return std::max(pref, mn);
        if (mn >= 0.f) return mn;
    }
    if (const Text* t = child.GetComponent<Text>(); t && t->enabled()) return t->PreferredSize()[axis];
    return child.sizeDelta[axis];  // children placed by a group are anchored: their size is the size delta
}

float LayoutGroup::Flexible(const RectTransform& child, int axis) {
    if (const LayoutElement* le = child.GetComponent<LayoutElement>(); le && le->enabled())
        return std::max(0.f, axis == 0 ? le->flexibleWidth : le->flexibleHeight);
    return 0.f;
}

void LayoutGroup::Place(RectTransform& child, float x, float y, float w, float h) {
    // With both anchors in the parent's top left corner, sizeDelta is the child's size and y
    // counts downwards as a negative number. For x = 10, y = 20, size 100 x 40 and a pivot in the
    // middle, the position is (60, -40).
    child.anchorMin = child.anchorMax = {0.f, 1.f};
    child.sizeDelta = {w, h};
    child.anchoredPosition = {x + w * child.pivot.x, -(y + h * (1.f - child.pivot.y))};
}

glm::vec2 LayoutGroup::AlignOffset(glm::vec2 free) const {
    // The alignment value is read as a cell of a 3 x 3 table: 4 gives column 1 and row 1, so half
    // of the free space on both axes. Negative space counts as 0, so content that is too large
    // starts at the padding.
    const int col = static_cast<int>(childAlignment) % 3, row = static_cast<int>(childAlignment) / 3;
    return {std::max(0.f, free.x) * 0.5f * static_cast<float>(col), std::max(0.f, free.y) * 0.5f * static_cast<float>(row)};
}

void LayoutGroup::ApplyLayout() {
    RectTransform* self = GetComponent<RectTransform>();
    if (!self) return;
    Arrange(*self);
    for (Transform* ch : transform().children())
        if (ch->object().activeSelf())
            for (LayoutGroup* g : ch->object().GetComponents<LayoutGroup>())
                if (g->enabled()) g->ApplyLayout();
}

// Only the direct parent is looked at. With a plain object in between, this group runs its own
// pass.
void LayoutGroup::LateUpdate() {
    // A group under another group's child is placed by that parent's pass.
    if (const Transform* p = transform().parent())
        for (const LayoutGroup* g : p->object().GetComponents<LayoutGroup>())
            if (g->isActiveAndEnabled()) return;
    ApplyLayout();
}

void LinearLayoutGroup::Arrange(RectTransform& self) {
    const std::vector<RectTransform*> kids = LaidOutChildren(self, reverseArrangement);
    const glm::vec2 size = self.size();
    // a is the axis the children follow one another on, b the one across it; 0 is horizontal.
    const int a = m_axis, b = 1 - m_axis;
    const glm::vec2 inner(size.x - padding.left - padding.right, size.y - padding.top - padding.bottom);
    const bool controlMain = a == 0 ? childControlWidth : childControlHeight;
    const bool controlCross = b == 0 ? childControlWidth : childControlHeight;
    const bool expandMain = a == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool expandCross = b == 0 ? childForceExpandWidth : childForceExpandHeight;

    std::vector<float> main(kids.size()), cross(kids.size());
    float total = 0.f, flexTotal = 0.f;
    for (size_t i = 0; i < kids.size(); ++i) {
        main[i] = controlMain ? Preferred(*kids[i], a) : kids[i]->sizeDelta[a];
        cross[i] = controlCross ? (expandCross ? inner[b] : Preferred(*kids[i], b)) : kids[i]->sizeDelta[b];
        const float flex = Flexible(*kids[i], a);
        // Forced expansion gives each child a weight of at least 1, so children without a flexible
        // size share the spare room too. The weights in the loop below must be formed the same
        // way, or the shares would not add up to spare.
        flexTotal += controlMain ? (expandMain ? std::max(1.f, flex) : flex) : 0.f;
        total += main[i];
    }
    if (!kids.empty()) total += spacing * static_cast<float>(kids.size() - 1);
    float spare = inner[a] - total;
    if (controlMain && spare > 0.f && flexTotal > 0.f) {
        for (size_t i = 0; i < kids.size(); ++i) {
            const float flex = expandMain ? std::max(1.f, Flexible(*kids[i], a)) : Flexible(*kids[i], a);
            // With an inner width of 300, children of 100 and 50 and a spacing of 10, spare is
            // 140. Weights 1 and 1 give 170 and 120; weights 1 and 3 give 135 and 155.
            main[i] += spare * flex / flexTotal;
        }
        // The room is now used up, so the alignment below must not shift the block as well.
        spare = 0.f;
    }
    glm::vec2 block(0.f);
    block[a] = spare;
    const glm::vec2 off = AlignOffset(block);
    float cursor = (a == 0 ? padding.left : padding.top) + (a == 0 ? off.x : off.y);
    for (size_t i = 0; i < kids.size(); ++i) {
        glm::vec2 crossFree(0.f);
        // Across the line each child is aligned on its own, as the children may differ in size.
        crossFree[b] = inner[b] - cross[i];
        const glm::vec2 co = AlignOffset(crossFree);
        const float crossPos = (b == 0 ? padding.left + co.x : padding.top + co.y);
        if (a == 0) Place(*kids[i], cursor, crossPos, main[i], cross[i]);
        else Place(*kids[i], crossPos, cursor, cross[i], main[i]);
        cursor += main[i] + spacing;
    }
}

void GridLayoutGroup::Arrange(RectTransform& self) {
    const std::vector<RectTransform*> kids = LaidOutChildren(self, false);
    if (kids.empty()) return;
    const glm::vec2 size = self.size();
    const glm::vec2 inner(size.x - padding.left - padding.right, size.y - padding.top - padding.bottom);
    const int n = static_cast<int>(kids.size());
    int cols = 1, rows = 1;
    const int count = std::max(1, constraintCount);
    if (constraint == Constraint::FixedColumnCount) {
        cols = count;
        // Division rounded up: 7 children in 3 columns need 3 rows.
        rows = (n + cols - 1) / cols;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = count;
        cols = (n + rows - 1) / rows;
    } else {  // as many as fit the inner area
        const auto fit = [](float room, float cell, float gap) {
            // n cells need one gap fewer than cells, so adding a gap to the room makes each cell
            // cost cell + gap: room 320, cell 100 and gap 10 give 330 / 110 = 3. The 0.001 absorbs
            // rounding errors, and at least one cell is returned even if none fits.
            return std::max(1, static_cast<int>(std::floor((room + gap + 0.001f) / std::max(1e-3f, cell + gap))));
        };
        if (startAxis == Axis::Horizontal) {
            // No more columns than children, so that AlignOffset centres the cells in use and not
            // empty ones.
            cols = std::min(n, fit(inner.x, cellSize.x, spacing.x));
            rows = (n + cols - 1) / cols;
        } else {
            rows = std::min(n, fit(inner.y, cellSize.y, spacing.y));
            cols = (n + rows - 1) / rows;
        }
    }
    const glm::vec2 block(cols * cellSize.x + (cols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y);
    // The grid is aligned as one block, so a last row that is not full still starts at the block's
    // left edge.
    const glm::vec2 off = AlignOffset(inner - block);
    for (int i = 0; i < n; ++i) {
        int c = 0, r = 0;
        if (startAxis == Axis::Horizontal) { c = i % cols; r = i / cols; }
        else { r = i % rows; c = i / rows; }
        Place(*kids[static_cast<size_t>(i)], padding.left + off.x + c * (cellSize.x + spacing.x),
              padding.top + off.y + r * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
    }
}

}  // namespace eng
