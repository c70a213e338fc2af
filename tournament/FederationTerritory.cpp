/*
 * Draws the tournament map from a list of nations and runs the territories and flag buttons on it.
 * Build gets a home point per nation from LayoutFor, samples a Field into a Grid that names the
 * owner of every texel, and turns that into one sea image and one object per nation with land,
 * glow, markers, name and animator. After that, a territory changes its look through colours,
 * marker visibility and animator parameters; its textures are not redrawn. The nation list, the
 * homes, the boxes and the returned territories share one index, so their order must stay in step.
 */
#include "tournament/FederationTerritory.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <engine/Object.h>
#include <engine/render/Texture.h>
#include <engine/ui/Animator.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/catalog/GameAssets.h"
#include "race/car/CarMeshes.h"
#include "ui/PushButton.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

// ---- Territory ----------------------------------------------------------------------------------------

glm::vec2 FederationTerritory::AnchoredPos() const {
    // Build places the object at the centre of its land's bounding box, so this can differ from
    // m_home. Without a rectangle the origin is returned.
    const auto* rt = GetComponent<eng::RectTransform>();
    return rt ? rt->anchoredPosition : glm::vec2(0.f);
}

// The parts are optional and each is checked before use. The new state is not compared with the
// old one, so calling this again with the same value replays the Set animation.
void FederationTerritory::SetStatus(bool alreadyDone) {
    m_done = alreadyDone;
    if (m_flagMarker) m_flagMarker->SetActive(!alreadyDone);
    if (m_tickMarker) m_tickMarker->SetActive(alreadyDone);
    if (m_fill) m_fill->color = alreadyDone ? m_beatenColor : m_color;
    if (m_animator) m_animator->SetTrigger("Set");
}

// Sets a lasting flag, not a one-time trigger. The Selected state is entered from Idle, so a
// selection made during Set or Tick shows once that clip has ended.
void FederationTerritory::SelectNation(bool isSelected) {
    if (m_animator) m_animator->SetBool("selected", isSelected);
}

// The animator's flag is the sole record of the selection; without an animator the answer is
// false.
bool FederationTerritory::selected() const { return m_animator && m_animator->GetBool("selected"); }

void FederationTerritory::TickFromRandom() {
    if (m_animator) m_animator->SetTrigger("Tick");
}

// Clears the flag so that a territory hidden while selected does not come back highlighted.
void FederationTerritory::OnDisable() { SelectNation(false); }

// ---- Map ------------------------------------------------------------------------------------------------

namespace tournament_map {
namespace {

constexpr float kMargin = 120.f;       // map units of sea around the outermost homes
constexpr float kPixelsPerUnit = 1.5f;  // texture density: about one texel per pixel at the closest camera stop
constexpr float kBlob = 62.f;          // how far land reaches from a home
// Land is where the field exceeds this. A single home gives exp(-d*d / (2*62*62)), which falls to
// 0.42 at about 82 units. The coast noise of at most 0.11 either way moves that to between roughly
// 70 and 95.
constexpr float kCoastLevel = 0.42f;

// The land field is a sum of smooth bumps around the homes with a ragged coast, and a land point
// belongs to the nearest home after a wavy nudge of the point, so the borders wander. Every term
// splits into a factor per column times a factor per row: a map of a million pixels costs a few
// multiplications each, not a dozen exponentials.
struct Field {
    int w = 0, h = 0, n = 0;
    std::vector<float> ex, ey;          // per home: bump factor per column / per row
    std::vector<float> sx, sy, cx, cy;  // coast noise factors
    std::vector<float> nudgeX, nudgeY;  // border nudges: x by row, y by column
    std::vector<float> px, py;          // map coordinates of the columns / rows

    // Does all the exponentials and sines up front, for n * (w + h) bump values and a few waves
    // per column and row. The arrays with one line per home are flat: home i starts at i * w in ex
    // and at i * h in ey.
    Field(int w_, int h_, glm::vec2 size, float ppu, const std::vector<glm::vec2>& homes)
        : w(w_), h(h_), n(static_cast<int>(homes.size())) {
        px.resize(static_cast<std::size_t>(w));
        py.resize(static_cast<std::size_t>(h));
        // Takes the middle of the texel, converts it to map units and moves the origin to the
        // map's centre. With 600 columns over 400 units, column 0 is 0.5 / 1.5 - 200 = -199.67 and
        // column 599 is +199.67.
        for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(x)] = (static_cast<float>(x) + 0.5f) / ppu - size.x * 0.5f;
        for (int y = 0; y < h; ++y) py[static_cast<std::size_t>(y)] = (static_cast<float>(y) + 0.5f) / ppu - size.y * 0.5f;
        ex.resize(static_cast<std::size_t>(n * w));
        ey.resize(static_cast<std::size_t>(n * h));
        // The factor of a Gaussian with kBlob as its spread. Since exp(-dx*dx*k) * exp(-dy*dy*k)
        // equals exp(-(dx*dx + dy*dy)*k), the column and row parts can be stored apart and still
        // give a round bump.
        const float k = 1.f / (2.f * kBlob * kBlob);
        for (int i = 0; i < n; ++i) {
            for (int x = 0; x < w; ++x) {
                const float d = px[static_cast<std::size_t>(x)] - homes[static_cast<std::size_t>(i)].x;
                ex[static_cast<std::size_t>(i * w + x)] = std::exp(-d * d * k);
            }
            for (int y = 0; y < h; ++y) {
                const float d = py[static_cast<std::size_t>(y)] - homes[static_cast<std::size_t>(i)].y;
                ey[static_cast<std::size_t>(i * h + y)] = std::exp(-d * d * k);
            }
        }
        sx.resize(static_cast<std::size_t>(w)), cx.resize(sx.size()), nudgeY.resize(sx.size());
        sy.resize(static_cast<std::size_t>(h)), cy.resize(sy.size()), nudgeX.resize(sy.size());
        for (int x = 0; x < w; ++x) {
            const float v = px[static_cast<std::size_t>(x)];
            sx[static_cast<std::size_t>(x)] = std::sin(v * 0.17f);
            cx[static_cast<std::size_t>(x)] = std::cos(v * 0.17f);
            // The vertical nudge depends on the column and the horizontal one on the row. That
            // bends borders, where a nudge along its own axis would just stretch them. Each
            // reaches at most 6 + 2.5 = 8.5 units.
            nudgeY[static_cast<std::size_t>(x)] = 6.f * std::sin(v * 0.083f + 0.6f) + 2.5f * std::sin(v * 0.21f);
        }
        for (int y = 0; y < h; ++y) {
            const float v = py[static_cast<std::size_t>(y)];
            sy[static_cast<std::size_t>(y)] = std::sin(v * 0.11f);
            cy[static_cast<std::size_t>(y)] = std::cos(v * 0.11f);
            nudgeX[static_cast<std::size_t>(y)] = 6.f * std::sin(v * 0.071f + 1.9f) + 2.5f * std::sin(v * 0.19f);
        }
        m_coastX.resize(static_cast<std::size_t>(w));
        m_coastY.resize(static_cast<std::size_t>(h));
        for (int x = 0; x < w; ++x) m_coastX[static_cast<std::size_t>(x)] = std::sin(px[static_cast<std::size_t>(x)] * 0.061f + 1.3f);
        for (int y = 0; y < h; ++y) m_coastY[static_cast<std::size_t>(y)] = std::sin(py[static_cast<std::size_t>(y)] * 0.047f + 0.4f);
    }

    // Bumps add up, so homes near each other grow together. Midway between two homes 160 units
    // apart each gives about 0.44, barely land alone, but together 0.87. The indices are not
    // checked and must lie within w and h.
    float At(int x, int y) const {
        float f = 0.f;
        for (int i = 0; i < n; ++i) f += ex[static_cast<std::size_t>(i * w + x)] * ey[static_cast<std::size_t>(i * h + y)];
        // The first noise term is a simple product of a column and a row wave. The second runs
        // slantwise across the map and needs two products to stay split into stored factors.
        const std::size_t ux = static_cast<std::size_t>(x), uy = static_cast<std::size_t>(y);
        // sin(a + b) = sin a cos b + cos a sin b
        return f + 0.07f * m_coastX[ux] * m_coastY[uy] + 0.04f * (sx[ux] * cy[uy] + cx[ux] * sy[uy]);
    }

    // Homes must be the list given to the constructor, because n was taken from it. Squared
    // distances are enough for comparing, and on a tie the lower index wins. The result is -1 only
    // when there are no homes.
    int Owner(int x, int y, const std::vector<glm::vec2>& homes) const {
        const glm::vec2 p(px[static_cast<std::size_t>(x)] + nudgeX[static_cast<std::size_t>(y)],
                          py[static_cast<std::size_t>(y)] + nudgeY[static_cast<std::size_t>(x)]);
        int best = -1;
        float bestD = 1e30f;
        for (int i = 0; i < n; ++i) {
            const glm::vec2 d = p - homes[static_cast<std::size_t>(i)];
            const float dd = d.x * d.x + d.y * d.y;
            if (dd < bestD) {
                bestD = dd;
                best = i;
            }
        }
        return best;
    }

private:
    std::vector<float> m_coastX, m_coastY;
};

// Blends linearly from a at t = 0 to b at t = 1. The result is opaque whatever the inputs' alpha,
// and t is not clamped.
eng::Color Mix(eng::Color a, eng::Color b, float t) {
    return eng::Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.f);
}

// Land colours: soft earth tones, one per nation in turn, so neighbours differ.
const eng::Color kLand[] = {eng::ColorFromHex("#E9D8A6"), eng::ColorFromHex("#B7D99A"), eng::ColorFromHex("#F2C6A0"),
                            eng::ColorFromHex("#CFE3B4"), eng::ColorFromHex("#E5C38F"), eng::ColorFromHex("#D8E8C9"),
                            eng::ColorFromHex("#F0D4B8")};

struct Grid {
    int w = 0, h = 0;
    std::vector<int> owner;  // -1 sea
    std::vector<float> field;
    // Points outside the grid count as sea, so the outline scan in Build can step over the map's
    // edge without checks of its own.
    int at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? -1 : owner[static_cast<std::size_t>(y * w + x)]; }
};

eng::AnimationClip Clip(const std::string& name, float length, bool loop, std::vector<eng::AnimationTrack> tracks) {
    eng::AnimationClip c;
    c.name = name;
    c.length = length;
    c.loop = loop;
    c.tracks = std::move(tracks);
    return c;
}

eng::KeyedCurve Keys(std::vector<std::pair<float, float>> k) { return eng::KeyedCurve::Smooth(k); }

// The track names must match the children that Build creates under the animated object. Set and
// Tick run once and end in Idle; Idle passes on to Selected while the flag is set and takes over
// again when it is cleared.
void AddStates(eng::Animator& a) {
    using eng::AnimProperty;
    // Holds the glow at 0 and the markers at normal size, so leaving Selected in mid-pulse leaves
    // no trace of it.
    a.AddClip(Clip("Idle", 0.1f, false, {{"Glow", AnimProperty::ColorA, Keys({{0.f, 0.f}, {0.1f, 0.f}})},
                                         {"Markers", AnimProperty::Scale, Keys({{0.f, 1.f}, {0.1f, 1.f}})}}));
    // Grows the markers from nothing, overshoots to 1.18 and settles at 1, so a status change pops
    // in.
    a.AddClip(Clip("Set", 0.35f, false, {{"Markers", AnimProperty::Scale, Keys({{0.f, 0.f}, {0.22f, 1.18f}, {0.35f, 1.f}})}}));
    a.AddClip(Clip("Tick", 0.6f, false,
                   {{"Glow", AnimProperty::ColorA, Keys({{0.f, 0.f}, {0.15f, 0.85f}, {0.6f, 0.3f}})},
                    {"Markers", AnimProperty::Scale, Keys({{0.f, 1.f}, {0.2f, 1.6f}, {0.6f, 1.f}})}}));
    // First and last keys are equal, glow 0.3 and scale 1, so the loop has no visible seam.
    a.AddClip(Clip("Selected", 1.2f, true,
                   {{"Glow", AnimProperty::ColorA, Keys({{0.f, 0.3f}, {0.6f, 0.6f}, {1.2f, 0.3f}})},
                    {"Markers", AnimProperty::Scale, Keys({{0.f, 1.f}, {0.6f, 1.22f}, {1.2f, 1.f}})}}));
    using eng::TransitionCondition;
    a.AddTransition({"", "Set", TransitionCondition::Trigger, "Set"});
    a.AddTransition({"", "Tick", TransitionCondition::Trigger, "Tick"});
    a.AddTransition({"Set", "Idle", TransitionCondition::ClipEnd, ""});
    a.AddTransition({"Tick", "Idle", TransitionCondition::ClipEnd, ""});
    a.AddTransition({"Idle", "Selected", TransitionCondition::BoolTrue, "selected"});
    a.AddTransition({"Selected", "Idle", TransitionCondition::BoolFalse, "selected"});
}

}  // namespace

Layout LayoutFor(const std::vector<NationInfo>& nations) {
    Layout out;
    out.landMin = glm::vec2(0.f);
    out.landMax = glm::vec2(0.f);
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const NationInfo& n : nations) {
        // The camera puts the map at zoomOffset with scale zoomLvl: the point it centres is this one.
        const float z = n.zoomLvl > 0.01f ? n.zoomLvl : 1.f;
        // With zoomLvl 2 and zoomOffset (-300, 150) the home is (150, -75): scaled by 2 and moved
        // by the offset, it lands on the origin.
        const glm::vec2 home = -n.zoomOffset / z;
        out.homes.push_back(home);
        lo = glm::min(lo, home);
        hi = glm::max(hi, home);
    }
    // Without homes, lo and hi still hold their huge start values and would give an absurd size,
    // so a small default map is returned with an empty land area.
    if (out.homes.empty()) {
        out.size = {400.f, 300.f};
        return out;
    }
    // Adds about 71 units around the outermost homes, an estimate of how far their land reaches.
    out.landMin = lo - glm::vec2(kBlob * 1.15f);
    out.landMax = hi + glm::vec2(kBlob * 1.15f);
    // The map is centred on the origin (the camera stops assume it), so it spans the farthest home.
    const glm::vec2 reach = glm::max(glm::abs(lo), glm::abs(hi)) + glm::vec2(kMargin);
    // Homes from x = -100 to 300 reach 300 + 120 = 420, which gives a width of 840. The nearer
    // side simply gets more sea.
    out.size = reach * 2.f;
    return out;
}

// Resizes the map to the layout and adds its children below it. The returned pointers are in
// nation order and belong to the objects created here, so they end with the map.
std::vector<FederationTerritory*> Build(eng::Object* map, const std::vector<NationInfo>& nations) {
    const UiStyle& st = UiStyle::Get();
    const Layout layout = LayoutFor(nations);
    auto* mapRect = map->GetComponent<eng::RectTransform>();
    if (mapRect) mapRect->sizeDelta = layout.size;

    Grid g;
    // A 400 by 300 map becomes 600 by 450 texels. The lower limit of 1 keeps the texture from
    // being empty.
    g.w = std::max(1, static_cast<int>(layout.size.x * kPixelsPerUnit));
    g.h = std::max(1, static_cast<int>(layout.size.y * kPixelsPerUnit));
    g.owner.assign(static_cast<std::size_t>(g.w * g.h), -1);
    g.field.assign(g.owner.size(), 0.f);
    const Field field(g.w, g.h, layout.size, kPixelsPerUnit, layout.homes);
    const glm::vec2 half = layout.size * 0.5f;
    const int nations_n = static_cast<int>(layout.homes.size());
    // Boxes hold min x, min y, max x, max y and start inside out, so the first texel sets all
    // four. A maximum still at -1 afterwards means the nation got no land.
    std::vector<glm::ivec4> boxes(static_cast<std::size_t>(nations_n), glm::ivec4(g.w, g.h, -1, -1));
    for (int y = 0; y < g.h; ++y) {
        const float ey = std::abs(field.py[static_cast<std::size_t>(y)]) / half.y;
        for (int x = 0; x < g.w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * g.w + x);
            const float f = field.At(x, y);
            // Stored before the edge fade is applied, so the sea's shading follows the raw field.
            g.field[i] = f;
            // The sea fades in towards the map's edge so the land never touches it.
            const float edge = std::max(std::abs(field.px[static_cast<std::size_t>(x)]) / half.x, ey);
            // The fade is 0 up to 82% of the way from the centre to the edge and 1 at the edge. At
            // 91% it is 0.5, which takes 0.25 off the field, so land there needs more than 0.67
            // instead of 0.42.
            const float fade = std::clamp((edge - 0.82f) / 0.18f, 0.f, 1.f);
            // Sea keeps the owner -1 set above. This also protects the box lookup below: with no
            // homes the field is noise of at most 0.11, so Owner is never asked and cannot return
            // -1 as an index.
            if (f - fade * 0.5f <= kCoastLevel) continue;
            const int o = field.Owner(x, y, layout.homes);
            g.owner[i] = o;
            glm::ivec4& b = boxes[static_cast<std::size_t>(o)];
            b = glm::ivec4(std::min(b.x, x), std::min(b.y, y), std::max(b.z, x), std::max(b.w, y));
        }
    }

    // The sea: deep water with a light band along every coast; smooth, so half the land's density.
    {
        const eng::Color deep = eng::ColorFromHex("#2C6F9E"), shallow = eng::ColorFromHex("#5FA8CF");
        const int sw = std::max(1, g.w / 2), sh = std::max(1, g.h / 2);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(sw * sh * 4));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                // Each sea texel reads every second column and row of the grid.
                const float f = g.field[static_cast<std::size_t>(std::min(g.h - 1, y * 2) * g.w + std::min(g.w - 1, x * 2))];
                // Covers the last 0.16 below the coast level: 0 at a field of 0.26, 1 at 0.42. A
                // field of 0.34 gives 0.5 and so 40% of the way to the shallow colour, which is
                // never reached in full.
                const float t = std::clamp((f - (kCoastLevel - 0.16f)) / 0.16f, 0.f, 1.f);
                const eng::Color c = Mix(deep, shallow, t * 0.8f);
                const std::size_t o = static_cast<std::size_t>(y * sw + x) * 4;
                px[o + 0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255.f);
                px[o + 1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255.f);
                px[o + 2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255.f);
                px[o + 3] = 255;
            }
        // Created before the territories, so it comes first among the map's children and lies
        // beneath them.
        Object* sea = UiFactory::MakeStretched("Sea", map);
        eng::Image* img = AddImage(sea, eng::Colors::White);
        img->sprite = std::make_shared<eng::Texture>(sw, sh, std::move(px));
        img->sprite->name = "TournamentSea";
        img->raycastTarget = false;
    }

    std::vector<FederationTerritory*> out;
    for (std::size_t n = 0; n < nations.size(); ++n) {
        const int id = static_cast<int>(n);
        int x0 = boxes[n].x, y0 = boxes[n].y, x1 = boxes[n].z, y1 = boxes[n].w;
        const glm::vec2 home = layout.homes[n];
        // Tests the untouched maximum from the box's start value.
        const bool squeezed = x1 < 0;
        if (squeezed) {  // a nation squeezed out by its neighbours still gets a small island
            // Turns the home back into a texel, the reverse of the mapping in Field. The box of 41
            // by 41 texels leaves a small rim around the island's radius of 18, which is 12 map
            // units.
            const int cx = static_cast<int>((home.x + layout.size.x * 0.5f) * kPixelsPerUnit);
            const int cy = static_cast<int>((home.y + layout.size.y * 0.5f) * kPixelsPerUnit);
            x0 = cx - 20, x1 = cx + 20, y0 = cy - 20, y1 = cy + 20;
        }
        const int tw = x1 - x0 + 1, th = y1 - y0 + 1;
        // The land as a white mask (tinted by the image) with a dark border.
        std::vector<std::uint8_t> land(static_cast<std::size_t>(tw * th * 4), 0);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                const int gx = x0 + x, gy = y0 + y;
                const bool island = squeezed;
                // Boxes of neighbours can overlap, so texels owned by others are left transparent
                // and show the neighbour's own image.
                bool inside = !island && g.at(gx, gy) == id;
                if (island) inside = (x - tw / 2) * (x - tw / 2) + (y - th / 2) * (y - th / 2) < 18 * 18;
                if (!inside) continue;
                bool border = false, coast = false;
                // Looks two texels in every direction. Another nation makes a border and sea makes
                // a coast. A border wins, so the scan stops at the first one but goes on after a
                // coast. A squeezed island compares with itself and gets no outline.
                for (int dy = -2; dy <= 2 && !border; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int o = island ? id : g.at(gx + dx, gy + dy);
                        if (o == id) continue;
                        if (o == -1) coast = true;
                        else border = true;
                        if (border) break;
                    }
                const std::size_t i = static_cast<std::size_t>(y * tw + x) * 4;
                // The image multiplies this grey by the land colour: 120 leaves about 47% of it,
                // 150 about 59%, and 255 the full colour.
                const std::uint8_t v = border ? 120 : coast ? 150 : 255;
                land[i] = land[i + 1] = land[i + 2] = v;
                land[i + 3] = 255;
            }
        // The box's lower corner in map units. No half texel is added here, because the edge of
        // the first texel is wanted and not its middle: column 300 on a map 400 wide gives 300 /
        // 1.5 - 200 = 0.
        const glm::vec2 lo((static_cast<float>(x0)) / kPixelsPerUnit - layout.size.x * 0.5f,
                           (static_cast<float>(y0)) / kPixelsPerUnit - layout.size.y * 0.5f);
        const glm::vec2 size(static_cast<float>(tw) / kPixelsPerUnit, static_cast<float>(th) / kPixelsPerUnit);
        const glm::vec2 centre = lo + size * 0.5f;
        const NationInfo& nation = nations[n];
        Object* root = MakeRect("Territory_" + nation.id, map, {0.5f, 0.5f}, {0.5f, 0.5f}, size, centre);
        auto* t = root->AddComponent<FederationTerritory>();
        t->index = id;
        t->m_home = home;
        // The palette repeats after its last entry, so any number of nations gets a colour.
        t->m_color = kLand[n % std::size(kLand)];
        // Moves 45% of the way to the success colour, so a beaten nation is recognisable but keeps
        // some of its own tone.
        t->m_beatenColor = Mix(t->m_color, st.success, 0.45f);
        Object* fill = UiFactory::MakeStretched("Fill", root);
        t->m_fill = AddImage(fill, t->m_color);
        t->m_fill->sprite = std::make_shared<eng::Texture>(tw, th, std::move(land));
        t->m_fill->raycastTarget = false;
        Object* glowObj = UiFactory::MakeStretched("Glow", root);
        // Starts fully transparent; the animator's ColorA tracks are what make it visible.
        eng::Image* glowImg = AddImage(glowObj, eng::Color(st.gold.r, st.gold.g, st.gold.b, 0.f));
        glowImg->sprite = t->m_fill->sprite;  // the same land, tinted gold
        glowImg->raycastTarget = false;

        // Markers at the home: the flag on a pin (to beat) or a tick (beaten), the name below.
        Object* markers = MakeRect("Markers", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {60.f, 60.f}, home - centre);
        Object* flag = MakeRect("FlagMarker", markers, {0.5f, 0.5f}, {0.5f, 0.5f}, {30.f, 21.f}, {0.f, 12.f});
        AddImage(flag, eng::ColorFromHex("#0D1A29"), 3.f)->raycastTarget = false;
        // Stretched over the flag but 3 units smaller each way, which leaves a dark rim of 1.5
        // units around the cloth.
        Object* cloth = MakeRect("Cloth", flag, {0.f, 0.f}, {1.f, 1.f}, {-3.f, -3.f});
        eng::Image* clothImg = AddImage(cloth, eng::Colors::White);
        clothImg->sprite = car_meshes::BuildFlagTexture(nation.flagSprite);
        clothImg->raycastTarget = false;
        Object* pin = MakeRect("Pin", flag, {0.5f, 0.f}, {0.5f, 0.f}, {3.f, 10.f}, {0.f, -5.f});
        AddImage(pin, eng::ColorFromHex("#0D1A29"))->raycastTarget = false;
        t->m_flagMarker = flag;
        Object* tick = MakeRect("TickMarker", markers, {0.5f, 0.5f}, {0.5f, 0.5f}, {26.f, 26.f}, {0.f, 6.f});
        AddImage(tick, st.success, 18.f)->raycastTarget = false;
        Object* mark = UiFactory::MakeStretched("Mark", tick);
        AddText(mark, eng::Icons::Check, 19.f, st.text, true);
        // A new territory starts as one still to beat; SetStatus swaps the two markers.
        tick->SetActive(false);
        t->m_tickMarker = tick;
        // A child of the territory and not of the markers, so the name keeps its size while they
        // pulse.
        Object* name = MakeRect("Name", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {120.f, 14.f}, home - centre + glm::vec2(0.f, -9.f));
        std::string label = nation.name;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes of accented letters can be. The conversion works byte by byte and does not
        // handle letters of several bytes.
        for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        eng::Text* nameText = AddText(name, label, 9.5f, eng::ColorFromHex("#3B2F22"), true);
        nameText->wrap = false;

        // Added once Glow and Markers exist, since the clips address them by name.
        t->m_animator = root->AddComponent<eng::Animator>();
        AddStates(*t->m_animator);
        out.push_back(t);
    }
    return out;
}

}  // namespace tournament_map

// ---- Flag buttons -------------------------------------------------------------------------------------------

void TerritorySelector::SetSelected(bool selected) {
    if (m_selectionHighlight) m_selectionHighlight->SetActive(selected);
}

void TerritorySelector::Awake() {
    m_buttonRef = m_button;
    // The index is read at the moment of the click, so it may be assigned after Awake. The
    // callback holds a raw pointer to this selector, so it must not outlive it; the stored id lets
    // OnDestroy remove it.
    if (m_button) m_clickListener = m_button->onClick.Add([this] { onClickTerritoryAction.Raise(index); });
}

void TerritorySelector::OnDestroy() {
    // Goes through the stored reference and not m_button, because the button may have been
    // destroyed first; then there is nothing to remove. An id of 0 means that no listener was
    // added.
    if (PushButton* b = m_buttonRef.get(); b && m_clickListener) b->onClick.Remove(m_clickListener);
    m_clickListener = 0;
}
