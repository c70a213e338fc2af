/*
 * Lays out, draws and hit-tests UI trees. One depth-first walk carries rectangle, matrix, alpha
 * and clip box down from the canvas and hands enabled graphics to a callback; CollectCanvas turns
 * them into pixel quads and RaycastAll tests a point against them, so both share the same layout
 * and clipping. Element rectangles are x, y, width and height in the element's own space, while
 * clip boxes are minimum and maximum corners in canvas units. The RectTransform queries work
 * outside that walk and resolve the parent chain anew on each call.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/common.hpp>
#include <glm/matrix.hpp>

#include "../render/RenderWorld.h"
#include "UiInternal.h"
#include "engine/Object.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace eng {

void Canvas::OnEnable() { RenderWorld::Add(World().canvases, this); }
void Canvas::OnDisable() { RenderWorld::Remove(World().canvases, this); }

// Gives pixels per canvas unit. The reference size is held to at least 1 so the ratios never
// divide by zero.
float Canvas::scaleFactor() const {
    const float sw = static_cast<float>(Screen::Width()), sh = static_cast<float>(Screen::Height());
    const float rw = std::max(1.f, referenceResolution.x), rh = std::max(1.f, referenceResolution.y);
    switch (matchMode) {
    // For a 1600x900 screen and an 800x600 reference the ratios are 2 and 1.5. Expand takes 1.5,
    // so the whole reference fits and the canvas is about 1067x600; Shrink takes 2, giving
    // 800x450.
    case ScreenMatchMode::Expand: return std::min(sw / rw, sh / rh);
    case ScreenMatchMode::Shrink: return std::max(sw / rw, sh / rh);
    case ScreenMatchMode::MatchWidthOrHeight: {
        const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
        // Blending the logarithms treats doubling and halving as equal and opposite: ratios 2 and
        // 0.5 at an even match give 1, where a plain average would give 1.25.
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
    // The sort is stable, so canvases with equal sortingOrder keep their order in the list.
    std::stable_sort(v.begin(), v.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return v;
}

// Returns the hits topmost first. The clip box is tested in canvas units, the rectangle in the
// graphic's own space.
std::vector<Graphic*> Canvas::RaycastAll(glm::vec2 screen) const {
    std::vector<Graphic*> hits;
    const glm::vec2 p = ScreenToCanvas(screen);
    ui::VisitCanvas(*this, [&](const ui::VisitInfo& v) {
        if (!v.raycastable || !v.graphic->raycastTarget) return;
        if (v.clipped && (p.x < v.clip.x || p.y < v.clip.y || p.x > v.clip.z || p.y > v.clip.w)) return;
        // Taking the point back through the inverse matrix lets a rotated or scaled graphic be
        // tested as a plain upright rectangle.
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
// Parents come before children and siblings in order, which makes later graphics lie on top.
// Alpha, the raycast flag and the clip are passed by value, so a change reaches this branch but
// not its siblings.
void Visit(const Object& o, const Object& root, const glm::vec4& parentRect, const glm::mat3& parentM, float alpha,
           bool raycastable, bool clipped, glm::vec4 clip, const std::function<void(const VisitInfo&)>& fn) {
    if (!o.activeSelf()) return;
    if (&o != &root && o.GetComponent<Canvas>()) return;  // a nested canvas draws on its own
    glm::vec4 rect = parentRect;
    glm::mat3 m = parentM;
    if (&o != &root)
        if (const RectTransform* rt = o.GetComponent<RectTransform>()) rt->Resolve(parentRect, parentM, rect, m);
    for (CanvasGroup* g : o.GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        // Group alphas multiply, 0.5 inside 0.5 giving 0.25, unless a group ignores its parents
        // and starts again from its own. Raycast blocking has no such restart: once off, it stays
        // off for the branch.
        alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        raycastable = raycastable && g->blocksRaycasts;
    }
    if (const RectMask* mask = o.GetComponent<RectMask>(); mask && mask->enabled()) {
        // The mask clips to the upright bounds of its four transformed corners, so a 100x100 mask
        // turned by 45 degrees lets through about 141x141. It is worked out before the graphics
        // below, which makes it clip those on its own object too.
        glm::vec2 lo(1e30f), hi(-1e30f);
        const glm::vec2 corners[4] = {{rect.x, rect.y}, {rect.x, rect.y + rect.w}, {rect.x + rect.z, rect.y + rect.w}, {rect.x + rect.z, rect.y}};
        for (const glm::vec2& c : corners) {
            const glm::vec2 w(m * glm::vec3(c, 1.f));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
        // Nested masks intersect: 0 to 100 and 50 to 200 leave 50 to 100.
        if (clipped) clip = {std::max(clip.x, lo.x), std::max(clip.y, lo.y), std::min(clip.z, hi.x), std::min(clip.w, hi.y)};
        else clip = {lo.x, lo.y, hi.x, hi.y};
        clipped = true;
        if (clip.z <= clip.x || clip.w <= clip.y) return;  // nothing of this branch can show
    }
    for (Graphic* g : o.GetComponents<Graphic>())
        if (g->enabled()) fn({g, rect, m, alpha, raycastable, clipped, clip});
    for (Transform* ch : o.transform().children()) Visit(ch->object(), root, rect, m, alpha, raycastable, clipped, clip, fn);
}
}  // namespace

void VisitCanvas(const Canvas& c, const std::function<void(const VisitInfo&)>& fn) {
    const Object& root = c.object();
    const glm::vec2 size = c.size();
    // The zero clip box has no effect while the clipped flag is false.
    Visit(root, root, glm::vec4(0.f, 0.f, size.x, size.y), glm::mat3(1.f), 1.f, true, false, glm::vec4(0.f), fn);
}

void CollectCanvas(const Canvas& c, UiDrawList& out) {
    const float ppu = c.scaleFactor();
    UiDrawList own;
    VisitCanvas(c, [&](const VisitInfo& v) {
        if (v.alpha <= 0.f) return;
        // The scratch list is shared by all graphics of the walk; left uncleared, it would emit
        // the earlier ones again.
        own.runs.clear();
        v.graphic->Populate(own, v.rect, ppu, v.alpha);
        glm::vec2 snap(0.f);
        // Snapping needs a matrix that only translates, since one shift cannot line up the edges
        // of a rotated or scaled graphic.
        const bool axisAligned = std::abs(v.matrix[0][0] - 1.f) < 1e-5f && std::abs(v.matrix[1][1] - 1.f) < 1e-5f &&
                                 std::abs(v.matrix[0][1]) < 1e-6f && std::abs(v.matrix[1][0]) < 1e-6f;
        if (axisAligned && v.graphic->pixelSnap()) {
            const glm::vec2 origin = glm::vec2(v.matrix * glm::vec3(v.rect.x, v.rect.y, 1.f)) * ppu;
            // An origin at pixel 10.3 gives a shift of -0.3. All corners of the graphic get the
            // same shift, so its size and inner spacing stay as they were.
            snap = glm::round(origin) - origin;
        }
        const glm::vec4 box = v.clip * ppu;
        for (auto& run : own.runs)
            for (UiQuad q : run.quads) {
                for (auto& corner : q.corners) corner = glm::vec2(v.matrix * glm::vec3(corner, 1.f)) * ppu + snap;
                if (v.clipped) ClipQuad(q, box, run.texture, out);
                else out.Add(run.texture, q);
            }
    });
}

// Settles the two cheap cases by bounds first and cuts only quads that cross the box. Quad and box
// must both be in pixels.
void ClipQuad(const UiQuad& q, const glm::vec4& box, const std::shared_ptr<Texture>& tex, UiDrawList& out) {
    glm::vec2 lo = q.corners[0], hi = q.corners[0];
    for (const auto& p : q.corners) { lo = glm::min(lo, p); hi = glm::max(hi, p); }
    if (hi.x <= box.x || hi.y <= box.y || lo.x >= box.z || lo.y >= box.w) return;     // all outside
    if (lo.x >= box.x && lo.y >= box.y && hi.x <= box.z && hi.y <= box.w) { out.Add(tex, q); return; }  // all inside
    // Texture coordinates follow the parallelogram's own axes: p = c0 + s (c3 - c0) + t (c1 - c0).
    const glm::vec2 c0 = q.corners[0], ex = q.corners[3] - c0, ey = q.corners[1] - c0;
    const float det = ex.x * ey.y - ex.y * ey.x;
    if (std::abs(det) < 1e-12f) return;  // degenerate: covers no pixel
    const auto uvAt = [&](glm::vec2 p) {
        const glm::vec2 d = p - c0;
        const float s = (d.x * ey.y - d.y * ey.x) / det, t = (ex.x * d.y - ex.y * d.x) / det;
        // Corners 0, 3 and 1 define the mapping. A point halfway from corner 0 to corner 3 has s
        // 0.5 and t 0, so it gets the midpoint of their texture coordinates.
        return q.uvs[0] + s * (q.uvs[3] - q.uvs[0]) + t * (q.uvs[1] - q.uvs[0]);
    };
    // Sutherland-Hodgman against the four edges of the box.
    std::vector<glm::vec2> poly(q.corners, q.corners + 4), next;
    // Passes cut at minimum x, minimum y, maximum x and maximum y, each working on the polygon
    // left by the one before.
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        const int axis = edge % 2;
        const bool keepAbove = edge < 2;
        const float bound = edge == 0 ? box.x : edge == 1 ? box.y : edge == 2 ? box.z : box.w;
        const auto inside = [&](glm::vec2 p) { return keepAbove ? p[axis] >= bound : p[axis] <= bound; };
        next.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
            const bool ina = inside(a), inb = inside(b);
            if (ina) next.push_back(a);
            if (ina != inb) {
                // The ends lie on opposite sides of the bound, so the divisor is not zero. From 4
                // to 12 with the bound at 10, t is 0.75.
                const float t = (bound - a[axis]) / (b[axis] - a[axis]);
                next.push_back(a + (b - a) * t);
            }
        }
        poly.swap(next);
    }
    if (poly.size() < 3) return;
    // Fan from the first vertex, two triangles per quad (the batcher draws 0-1-2 and 0-2-3).
    for (size_t i = 1; i + 1 < poly.size(); i += 2) {
        // An odd triangle count leaves half a quad over. Five points give 0-1-2-3 and then
        // 0-3-4-4, whose second triangle has no area.
        const size_t k = std::min(i + 2, poly.size() - 1);
        UiQuad part;
        part.color = q.color;
        const glm::vec2 pts[4] = {poly[0], poly[i], poly[i + 1], poly[k]};
        for (int j = 0; j < 4; ++j) { part.corners[j] = pts[j]; part.uvs[j] = uvAt(pts[j]); }
        out.Add(tex, part);
    }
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
    // Equal anchors make sizeDelta the full size, and the shared pivot puts the matching point of
    // the element on the anchor: (1, 1) with zero position joins the two far corners.
    anchorMin = anchorMax = pivot = anchor;
    sizeDelta = size;
    anchoredPosition = position;
}

// The resulting rectangle has the pivot at its origin and the matrix moves that origin into place,
// so rotation and scale act around the pivot.
void RectTransform::Resolve(const glm::vec4& parentRect, const glm::mat3& parentM, glm::vec4& outRect,
                            glm::mat3& outM) const {
    const glm::vec2 pmin(parentRect.x, parentRect.y), psize(parentRect.z, parentRect.w);
    const glm::vec2 a0 = pmin + psize * anchorMin, a1 = pmin + psize * anchorMax;
    // A parent 200 wide with anchors at 0.25 and 0.75 spans 100; a sizeDelta of 10 makes the
    // element 110 wide.
    const glm::vec2 sz = (a1 - a0) + sizeDelta;
    const glm::vec2 pivotPos = a0 + (a1 - a0) * pivot + anchoredPosition;
    outRect = {-sz.x * pivot.x, -sz.y * pivot.y, sz.x, sz.y};
    const Transform& t = transform();
    const glm::vec3 xAxis = t.localRotation() * glm::vec3(1.f, 0.f, 0.f);
    // The layout is flat, so only the direction of the turned x axis within the plane is used.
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
        // Stops below the canvas object, whose rectangle is the canvas size whatever its own
        // RectTransform says, as in Visit.
        if (cv && &t->object() == &cv->object()) break;
        if (const auto* rt = t->object().GetComponent<RectTransform>()) chain.push_back(rt);
    }
    // Without a canvas, the screen in pixels stands in as the outermost rectangle.
    const glm::vec2 cs = cv ? cv->size() : glm::vec2(Screen::Width(), Screen::Height());
    rect = glm::vec4(0.f, 0.f, cs.x, cs.y);
    matrix = glm::mat3(1.f);
    // The chain was gathered from child to ancestor but must be resolved from the top, as each
    // rectangle depends on its parent's result.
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

// Tests the bare rectangle, edges included; masks, groups and active state play no part here,
// unlike in RaycastAll.
bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
    const Canvas* cv = canvas();
    const float ppu = cv ? cv->scaleFactor() : 1.f;
    const glm::vec3 l = glm::inverse(CanvasMatrix()) * glm::vec3(screen / ppu, 1.f);
    const glm::vec4 r = rect();
    return l.x >= r.x && l.y >= r.y && l.x <= r.x + r.z && l.y <= r.y + r.w;
}

}  // namespace eng
