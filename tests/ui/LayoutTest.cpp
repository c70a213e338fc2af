// Layout groups place their children by padding, spacing, alignment and size control.
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Layout.h"

using namespace eng;
using uitest::UiTest;

namespace {
// Bottom-left corner and size of a rectangle in canvas units (the canvas is pixel-sized here).
glm::vec4 Bounds(const RectTransform* rt) {
    glm::vec2 c[4];
    rt->GetScreenCorners(c);
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

struct LayoutCase {
    const char* name;
    int kind;  // 0 horizontal, 1 vertical, 2 grid
    TextAlignment align;
    bool control;
    bool expand;
    std::vector<glm::vec4> expected;  // x, y, w, h of each child
};

class LayoutGroupTest : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};
}  // namespace

// The group is 1000 x 600 with its bottom-left at (100, 100): top edge at y = 700. Padding 10 on every
// side, spacing 20. Children are 100 x 50, 200 x 50 and 150 x 80 (grid cells are 300 x 200).
TEST_P(LayoutGroupTest, PlacesChildren) {
    const LayoutCase& c = GetParam();
    Object* g = Rect("Group", canvasObj, 100, 100, 1000, 600);
    LayoutGroup* group = nullptr;
    if (c.kind == 2) {
        auto* grid = g->AddComponent<GridLayoutGroup>();
        grid->cellSize = {300, 200};
        grid->spacing = {20, 20};
        grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        grid->constraintCount = 2;
        group = grid;
    } else {
        LinearLayoutGroup* lin = c.kind == 0 ? static_cast<LinearLayoutGroup*>(g->AddComponent<HorizontalLayoutGroup>())
                                             : g->AddComponent<VerticalLayoutGroup>();
        lin->spacing = 20;
        lin->childControlWidth = lin->childControlHeight = c.control;
        lin->childForceExpandWidth = lin->childForceExpandHeight = c.expand;
        group = lin;
    }
    group->padding = {10, 10, 10, 10};
    group->childAlignment = c.align;
    const glm::vec2 sizes[] = {{100, 50}, {200, 50}, {150, 80}};
    std::vector<RectTransform*> kids;
    for (int i = 0; i < 3; ++i) kids.push_back(Rect("Child", g, 0, 0, sizes[i].x, sizes[i].y)->GetComponent<RectTransform>());
    Object* hidden = Rect("Hidden", g, 0, 0, 999, 999);  // inactive children take no room
    hidden->SetActive(false);
    Object* ignored = Rect("Ignored", g, 5, 5, 30, 30);
    ignored->AddComponent<LayoutElement>()->ignoreLayout = true;
    Frames(1);
    for (size_t i = 0; i < kids.size(); ++i) {
        const glm::vec4 b = Bounds(kids[i]);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(b[k], c.expected[i][k], 0.01f) << c.name << " child " << i << " component " << k;
    }
    const glm::vec4 ig = Bounds(ignored->GetComponent<RectTransform>());
    EXPECT_NEAR(ig.x, 105.f, 0.01f) << "an ignored child keeps its own place";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayoutGroupTest,
    ::testing::Values(
        // Row from the upper left: x = 110, 230, 450; tops at 690.
        LayoutCase{"RowUpperLeft", 0, TextAlignment::UpperLeft, false, false,
                   {{110, 640, 100, 50}, {230, 640, 200, 50}, {450, 610, 150, 80}}},
        // Row centred: the block is 490 wide in 980 of room -> starts at 110 + 245; rows centred in 580.
        LayoutCase{"RowMiddleCenter", 0, TextAlignment::MiddleCenter, false, false,
                   {{355, 375, 100, 50}, {475, 375, 200, 50}, {695, 360, 150, 80}}},
        // Row with size control and expansion: the 490 units left over are shared equally.
        LayoutCase{"RowExpand", 0, TextAlignment::UpperLeft, true, true,
                   {{110, 110, 100 + 490.f / 3, 580}, {110 + 100 + 490.f / 3 + 20, 110, 200 + 490.f / 3, 580},
                    {110 + 320 + 2 * 490.f / 3 + 20, 110, 150 + 490.f / 3, 580}}},
        // Column from the lower right: block 220 high at the bottom of 580 of room, right-aligned.
        LayoutCase{"ColumnLowerRight", 1, TextAlignment::LowerRight, false, false,
                   {{990, 280, 100, 50}, {890, 210, 200, 50}, {940, 110, 150, 80}}},
        // Grid, two columns of 300 x 200 from the upper left.
        LayoutCase{"Grid2Columns", 2, TextAlignment::UpperLeft, false, false,
                   {{110, 490, 300, 200}, {430, 490, 300, 200}, {110, 270, 300, 200}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, NestedGroupsUseTheSizeTheirParentGaveThemInTheSameFrame) {
    Object* outer = Rect("Outer", canvasObj, 0, 0, 800, 400);
    auto* v = outer->AddComponent<VerticalLayoutGroup>();
    v->childControlWidth = v->childControlHeight = true;
    v->childForceExpandWidth = v->childForceExpandHeight = true;
    Object* row = Rect("Row", outer, 0, 0, 10, 10);
    auto* h = row->AddComponent<HorizontalLayoutGroup>();
    h->childControlWidth = h->childControlHeight = true;
    h->childForceExpandWidth = h->childForceExpandHeight = true;
    RectTransform* a = Rect("A", row, 0, 0, 0, 0)->GetComponent<RectTransform>();
    RectTransform* b = Rect("B", row, 0, 0, 0, 0)->GetComponent<RectTransform>();
    Frames(1);
    EXPECT_NEAR(Bounds(a).z, 400.f, 0.01f);
    EXPECT_NEAR(Bounds(b).x, 400.f, 0.01f);
    EXPECT_NEAR(Bounds(b).w, 400.f, 0.01f);
}
