#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "../render/RenderWorld.h"
#include "UiInternal.h"
#include "engine/Object.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace eng {

void Canvas::OnEnable() { RenderWorld::Add(World().canvases, this); }
void Canvas::OnDisable() { RenderWorld::Remove(World().canvases, this); }

float Canvas::scaleFactor() const {
    const float sw = static_cast<float>(Screen::Width()), sh = static_cast<float>(Screen::Height());
    const float rw = std::max(1.f, referenceResolution.x), rh = std::max(1.f, referenceResolution.y);
    switch (matchMode) {
    case ScreenMatchMode::Expand: return std::min(sw / rw, sh / rh);
    case ScreenMatchMode::Shrink: return std::max(sw / rw, sh / rh);
    case ScreenMatchMode::MatchWidthOrHeight: {
        const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
        return std::exp2(std::log2(sw / rw) * (1.f - m) + std::log2(sh / rh) * m);
    }
    case ScreenMatchMode::ConstantPixelSize: return std::max(1e-4f, constantScaleFactor);
    }
    return 1.f;
}

glm::vec2 Canvas::size() const {
    const float s = scaleFactor();
    return {static_cast<float>(Screen::Width()) / s, static_cast<float>(Screen::Height()) / s};
}

glm::vec2 Canvas::ScreenToCanvas(glm::vec2 px) const { return px / scaleFactor(); }
glm::vec2 Canvas::CanvasToScreen(glm::vec2 u) const { return u * scaleFactor(); }

std::vector<Canvas*> Canvas::AllSorted() {
    std::vector<Canvas*> v = World().canvases;
    std::stable_sort(v.begin(), v.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return v;
}

std::vector<Graphic*> Canvas::RaycastAll(glm::vec2 screen) const {
    std::vector<Graphic*> hits;
    const glm::vec2 p = ScreenToCanvas(screen);
    ui::VisitCanvas(*this, [&](const ui::VisitInfo& v) {
        if (!v.raycastable || !v.graphic->raycastTarget) return;
        const glm::mat3 inv = glm::inverse(v.matrix);
        const glm::vec3 l = inv * glm::vec3(p, 1.f);
        if (l.x >= v.rect.x && l.y >= v.rect.y && l.x <= v.rect.x + v.rect.z && l.y <= v.rect.y + v.rect.w)
            hits.push_back(v.graphic);
    });
    std::reverse(hits.begin(), hits.end());  // drawn last = on top
    return hits;
}

namespace ui {
namespace {
void Visit(const Object& o, const Object& root, const glm::vec4& parentRect, const glm::mat3& parentM, float alpha,
           bool raycastable, const std::function<void(const VisitInfo&)>& fn) {
    if (!o.activeSelf()) return;
    if (&o != &root && o.GetComponent<Canvas>()) return;  // a nested canvas draws on its own
    glm::vec4 rect = parentRect;
    glm::mat3 m = parentM;
    if (&o != &root)
        if (const RectTransform* rt = o.GetComponent<RectTransform>()) rt->Resolve(parentRect, parentM, rect, m);
    for (CanvasGroup* g : o.GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        raycastable = raycastable && g->blocksRaycasts;
    }
    for (Graphic* g : o.GetComponents<Graphic>())
        if (g->enabled()) fn({g, rect, m, alpha, raycastable});
    for (Transform* ch : o.transform().children()) Visit(ch->object(), root, rect, m, alpha, raycastable, fn);
}
}  // namespace

void VisitCanvas(const Canvas& c, const std::function<void(const VisitInfo&)>& fn) {
    const Object& root = c.object();
    const glm::vec2 size = c.size();
    Visit(root, root, glm::vec4(0.f, 0.f, size.x, size.y), glm::mat3(1.f), 1.f, true, fn);
}

void CollectCanvas(const Canvas& c, UiDrawList& out) {
    const float ppu = c.scaleFactor();
    VisitCanvas(c, [&](const VisitInfo& v) {
        if (v.alpha <= 0.f) return;
        const size_t run0 = out.runs.empty() ? 0 : out.runs.size() - 1;
        const size_t quad0 = out.runs.empty() ? 0 : out.runs.back().quads.size();
        v.graphic->Populate(out, v.rect, ppu, v.alpha);
        glm::vec2 snap(0.f);
        const bool axisAligned = std::abs(v.matrix[0][0] - 1.f) < 1e-5f && std::abs(v.matrix[1][1] - 1.f) < 1e-5f &&
                                 std::abs(v.matrix[0][1]) < 1e-6f && std::abs(v.matrix[1][0]) < 1e-6f;
        if (axisAligned && v.graphic->pixelSnap()) {
            const glm::vec2 origin = glm::vec2(v.matrix * glm::vec3(v.rect.x, v.rect.y, 1.f)) * ppu;
            snap = glm::round(origin) - origin;
        }
        for (size_t r = run0; r < out.runs.size(); ++r) {
            auto& quads = out.runs[r].quads;
            for (size_t q = (r == run0 ? quad0 : 0); q < quads.size(); ++q)
                for (auto& corner : quads[q].corners) corner = glm::vec2(v.matrix * glm::vec3(corner, 1.f)) * ppu + snap;
        }
    });
}

}  // namespace ui

// ---- RectTransform ------------------------------------------------------------------------------------

void RectTransform::SetStretch() {
    anchorMin = {0.f, 0.f};
    anchorMax = {1.f, 1.f};
    sizeDelta = {0.f, 0.f};
    anchoredPosition = {0.f, 0.f};
}

void RectTransform::SetAnchored(glm::vec2 anchor, glm::vec2 size, glm::vec2 position) {
    anchorMin = anchorMax = pivot = anchor;
    sizeDelta = size;
    anchoredPosition = position;
}

void RectTransform::Resolve(const glm::vec4& parentRect, const glm::mat3& parentM, glm::vec4& outRect,
                            glm::mat3& outM) const {
    const glm::vec2 pmin(parentRect.x, parentRect.y), psize(parentRect.z, parentRect.w);
    const glm::vec2 a0 = pmin + psize * anchorMin, a1 = pmin + psize * anchorMax;
    const glm::vec2 sz = (a1 - a0) + sizeDelta;
    const glm::vec2 pivotPos = a0 + (a1 - a0) * pivot + anchoredPosition;
    outRect = {-sz.x * pivot.x, -sz.y * pivot.y, sz.x, sz.y};
    const Transform& t = transform();
    const glm::vec3 xAxis = t.localRotation() * glm::vec3(1.f, 0.f, 0.f);
    const float ang = std::atan2(xAxis.y, xAxis.x);
    const glm::vec2 sc(t.localScale());
    const float c = std::cos(ang), s = std::sin(ang);
    // Column-major: columns are the images of x, y and the translation.
    const glm::mat3 local(glm::vec3(c * sc.x, s * sc.x, 0.f), glm::vec3(-s * sc.y, c * sc.y, 0.f),
                          glm::vec3(pivotPos, 1.f));
    outM = parentM * local;
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->object().GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const { return object().GetComponentInParent<Canvas>(); }

namespace {
// Resolves the parents' rectangles from the canvas down to `self`: its rect and matrix.
void ResolveChain(const RectTransform& self, glm::vec4& rect, glm::mat3& matrix) {
    const Canvas* cv = self.canvas();
    std::vector<const RectTransform*> chain;
    for (const Transform* t = &self.transform(); t; t = t->parent()) {
        if (cv && &t->object() == &cv->object()) break;
        if (const auto* rt = t->object().GetComponent<RectTransform>()) chain.push_back(rt);
    }
    const glm::vec2 cs = cv ? cv->size() : glm::vec2(Screen::Width(), Screen::Height());
    rect = glm::vec4(0.f, 0.f, cs.x, cs.y);
    matrix = glm::mat3(1.f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        glm::vec4 r;
        glm::mat3 m;
        (*it)->Resolve(rect, matrix, r, m);
        rect = r;
        matrix = m;
    }
}
}  // namespace

glm::vec4 RectTransform::rect() const {
    glm::vec4 r;
    glm::mat3 m;
    ResolveChain(*this, r, m);
    return r;
}

glm::mat3 RectTransform::CanvasMatrix() const {
    glm::vec4 r;
    glm::mat3 m;
    ResolveChain(*this, r, m);
    return m;
}

void RectTransform::GetScreenCorners(glm::vec2 out[4]) const {
    const glm::vec4 r = rect();
    const glm::mat3 m = CanvasMatrix();
    const Canvas* cv = canvas();
    const float ppu = cv ? cv->scaleFactor() : 1.f;
    const glm::vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.w}, {r.x + r.z, r.y + r.w}, {r.x + r.z, r.y}};
    for (int i = 0; i < 4; ++i) out[i] = glm::vec2(m * glm::vec3(local[i], 1.f)) * ppu;
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
    const Canvas* cv = canvas();
    const float ppu = cv ? cv->scaleFactor() : 1.f;
    const glm::vec3 l = glm::inverse(CanvasMatrix()) * glm::vec3(screen / ppu, 1.f);
    const glm::vec4 r = rect();
    return l.x >= r.x && l.y >= r.y && l.x <= r.x + r.z && l.y <= r.y + r.w;
}

}  // namespace eng
