// The piece kinds of the obstacle patterns, built in code as low-poly meshes with their colliders,
// and the spawn that places a pattern's pieces on the ground.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <glm/gtc/quaternion.hpp>

#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Templates.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Joint2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>

#include "track/bridges/Bridge.h"
#include "track/obstacles/EnviroElement.h"
#include "track/obstacles/LowPoly.h"
#include "track/obstacles/ObstacleSO.h"
#include "track/obstacles/PhysicsRocks.h"
#include "track/pickups/PickupFactory.h"
#include "track/water/FloatingObject.h"
#include "track/water/WaterElement.h"

namespace {

// Physics layers of the track content (see the shipped configuration).
constexpr int kLayerProps = 0;
constexpr int kLayerObstacles = 8;
constexpr int kLayerBridge = 10;
// Passed to BridgeBreaker as a mask in BuildBreakableBridge; no piece is put on this layer at
// build time.
constexpr int kLayerFallenPlanks = 11;
constexpr int kLayerOpponentsOnly = 15;
constexpr float kHalfDepth = 1.5f;  // pieces span the track's depth (its top runs from z -1.6 to 1.6)

// Wooden pieces carry these colours in their mesh and take a white material. Rock and water do the
// reverse: a white or near-white mesh, with the colour in the material.
const glm::vec4 kWood{0.62f, 0.43f, 0.25f, 1.f};
const glm::vec4 kWoodCut{0.86f, 0.7f, 0.47f, 1.f};
const glm::vec4 kBark{0.42f, 0.28f, 0.16f, 1.f};
const glm::vec4 kRope{0.78f, 0.68f, 0.48f, 1.f};
const glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
const MaterialDatas kDefaultRock{"rock", {0.55f, 0.54f, 0.5f, 1.f}, {0.3f, 0.3f, 0.3f, 1.f}, 0.f};
const MaterialDatas kDefaultWater{"water", {0.25f, 0.6f, 0.85f, 0.7f}, {0.2f, 0.4f, 0.6f, 1.f}, 0.9f};

// Rounds x to steps of 1/37 and y to steps of 1/53 before hashing, so tiny float differences
// rarely change the look. The object must already stand in its final place when this is called;
// depth plays no part.
std::uint32_t SeedOf(const eng::Object& o) {
    const glm::vec3 p = o.transform().position();
    return lowpoly::Hash(static_cast<std::uint32_t>(std::lround(p.x * 37.f)), static_cast<std::uint32_t>(std::lround(p.y * 53.f)));
}

// Remembers how a piece's mesh was made so a pattern's own collider points can reshape it.
struct ShapedPiece : eng::Component {
    // These defaults only matter until AddPrism overwrites them with the values the mesh was
    // really built from.
    float halfDepth = kHalfDepth;
    float bevel = 0.12f;
    glm::vec4 side = kWhite, cap = kWhite;
    float variation = 0.1f;
    std::uint32_t seed = 1;
    // Swaps the mesh and keeps the material. The stored seed restarts the same run of shades, and
    // an object without a renderer is left as it is.
    void Reshape(const std::vector<glm::vec2>& outline) {
        if (auto* r = GetComponent<eng::MeshRenderer>())
            r->mesh = lowpoly::Prism(outline, halfDepth, bevel, side, cap, variation, seed);
    }
};

// Records the build settings next to the renderer, so that ApplyPiece can later rebuild the mesh
// around other points. The renderer is returned for callers that list it in an element. Position
// the object first, because the seed is read here.
eng::MeshRenderer* AddPrism(eng::Object& o, const std::vector<glm::vec2>& outline, float halfDepth, float bevel,
                            glm::vec4 side, glm::vec4 cap, float variation, std::shared_ptr<eng::Material> mat) {
    auto* shape = o.AddComponent<ShapedPiece>();
    shape->halfDepth = halfDepth;
    shape->bevel = bevel;
    shape->side = side;
    shape->cap = cap;
    shape->variation = variation;
    shape->seed = SeedOf(o);  // from the position only: the same level always gets the same rocks
    return o.AddComponent<eng::MeshRenderer>(lowpoly::Prism(outline, halfDepth, bevel, side, cap, variation, shape->seed),
                                             std::move(mat));
}

eng::Object* Child(eng::Object& parent, const char* name, glm::vec3 localPos) {
    eng::Object* c = eng::Object::Create(name, &parent.transform());
    c->transform().SetLocalPosition(localPos);
    // The layer is copied once, at creation. Set the parent's layer before adding children, or set
    // the child's own afterwards, as the bridge planks do.
    c->SetLayer(parent.layer());
    return c;
}

// ---- rocks, logs, planks ---------------------------------------------------------------------

void BuildRock(eng::Object& o, float rx, float ry, bool dynamic, float mass) {
    // The layer follows the `dynamic` flag, and SpawnPatternPieces relies on that: it gives a
    // StrayPiece only to dynamic bodies on kLayerProps.
    o.SetLayer(dynamic ? kLayerProps : kLayerObstacles);
    auto outline = lowpoly::RockOutline(rx, ry, 7, SeedOf(o));
    for (auto& p : outline) p.y += ry;  // base at local y = 0
    auto* rb = o.AddComponent<eng::Rigidbody2D>();
    rb->SetBodyType(dynamic ? eng::RigidbodyType2D::Dynamic : eng::RigidbodyType2D::Static);
    // Mass is set on static rocks too, since a pattern may switch the body type later in
    // ApplyPiece.
    rb->SetMass(mass);
    rb->SetMaterial({0.8f, 0.05f});
    o.AddComponent<eng::PolygonCollider2D>()->SetPoints(outline);
    // Rounded in depth: a short body with deep bevels reads as a boulder rather than a bar.
    auto* r = AddPrism(o, outline, std::max(0.2f, rx * 0.55f), std::min(rx, ry) * 0.6f, kWhite, {0.9f, 0.9f, 0.9f, 1.f},
                       0.14f, lowpoly::MakeMaterial(kDefaultRock));
    o.AddComponent<RockElement>()->m_meshRendererList.push_back(r);
}

void BuildLog(eng::Object& o, float radius, float halfDepth, bool dynamic) {
    o.SetLayer(dynamic ? kLayerProps : kLayerObstacles);
    // The 22.5 degree phase puts a flat side at the bottom instead of a corner. The origin stays
    // at the log's centre, so a radius of 0.45 reaches down to about -0.42, whereas a rock's base
    // sits at 0.
    auto outline = lowpoly::RegularPolygon(radius, 8, 22.5f);
    auto* rb = o.AddComponent<eng::Rigidbody2D>();
    rb->SetBodyType(dynamic ? eng::RigidbodyType2D::Dynamic : eng::RigidbodyType2D::Static);
    rb->SetMass(12.f);
    rb->SetAngularDrag(0.3f);
    o.AddComponent<eng::PolygonCollider2D>()->SetPoints(outline);
    for (auto& p : outline) p.y += 0.f;
    AddPrism(o, outline, halfDepth, radius * 0.25f, kBark, kWoodCut, 0.12f, lowpoly::MakeMaterial(kWhite));
}

void BuildPlank(eng::Object& o, glm::vec2 size, bool dynamic) {
    o.SetLayer(dynamic ? kLayerProps : kLayerObstacles);
    auto* rb = o.AddComponent<eng::Rigidbody2D>();
    rb->SetBodyType(dynamic ? eng::RigidbodyType2D::Dynamic : eng::RigidbodyType2D::Static);
    rb->SetMass(6.f);
    auto outline = lowpoly::Rect(size.x, size.y);
    o.AddComponent<eng::PolygonCollider2D>()->SetPoints(outline);
    AddPrism(o, outline, kHalfDepth * 0.9f, 0.04f, kWood, kWoodCut, 0.1f, lowpoly::MakeMaterial(kWhite));
}

void BuildRamp(eng::Object& o) {
    o.SetLayer(kLayerObstacles);
    auto* rb = o.AddComponent<eng::Rigidbody2D>();
    rb->SetBodyType(eng::RigidbodyType2D::Static);
    // The origin is the low tip. The surface climbs 1.5 over 3.6 units, about 23 degrees, then a
    // short lip dips to 1.4 before the vertical back. The same points feed collider and mesh, and
    // they must stay convex for Prism.
    std::vector<glm::vec2> outline{{0.f, 0.f}, {4.f, 0.f}, {4.f, 1.4f}, {3.6f, 1.5f}};
    o.AddComponent<eng::PolygonCollider2D>()->SetPoints(outline);
    AddPrism(o, outline, kHalfDepth * 0.9f, 0.05f, kWood, kWoodCut, 0.12f, lowpoly::MakeMaterial(kWhite));
}

// ---- bridges ---------------------------------------------------------------------------------

Bridge* BuildBridge(eng::Object& o, int planks, bool logs) {
    auto* bridge = o.AddComponent<Bridge>();
    const char* tag = logs ? "LogBridge" : "Bridge";
    eng::Rigidbody2D* prev = nullptr;
    for (int i = 0; i < planks; ++i) {
        // Plank i is centred at (i + 0.5) spacings, so the deck starts at local x = 0 and plank
        // i's left edge lies at i spacings, right where the previous plank ends.
        eng::Object* p = Child(o, "Plank", {Bridge::kPlankSpacing * (0.5f + static_cast<float>(i)), 0.f, 0.f});
        p->SetTag(tag);
        // Set before the ropes and the second log are created, because Child hands this layer on
        // to them.
        p->SetLayer(kLayerBridge);
        auto* rb = p->AddComponent<eng::Rigidbody2D>();
        rb->SetMass(logs ? 6.f : 4.f);
        rb->SetMaterial({0.9f, 0.f});
        if (logs) {
            // Two logs per plank, lashed side by side.
            auto outline = lowpoly::RegularPolygon(0.37f, 7, 0.f);
            // Shifts the first log left to pair with the second, which sits at +0.375. The logs
            // are only for show: one flat rectangle across both serves as the collider, so wheels
            // don't drop into the groove between them.
            for (auto& q : outline) q.x -= 0.375f;
            p->AddComponent<eng::PolygonCollider2D>()->SetPoints(lowpoly::Rect(Bridge::kPlankSpacing * 0.98f, 0.6f));
            AddPrism(*p, outline, kHalfDepth + 0.05f, 0.08f, kBark, kWoodCut, 0.15f, lowpoly::MakeMaterial(kWhite));
            eng::Object* second = Child(*p, "Log", {0.375f, -0.02f, 0.f});
            AddPrism(*second, lowpoly::RegularPolygon(0.35f, 7, 12.f), kHalfDepth - 0.05f, 0.08f, kBark, kWoodCut, 0.15f,
                     lowpoly::MakeMaterial(kWhite));
        } else {
            // The collider covers the full spacing while the visible plank covers 86% of it. The
            // gaps can be seen but not felt by a wheel.
            p->AddComponent<eng::BoxCollider2D>()->SetSize({Bridge::kPlankSpacing, 0.3f});
            AddPrism(*p, lowpoly::Rect(Bridge::kPlankSpacing * 0.86f, 0.26f), kHalfDepth, 0.03f, kWood, kWoodCut, 0.12f,
                     lowpoly::MakeMaterial(kWhite));
            // Rope rails along both edges.
            for (float z : {-kHalfDepth + 0.1f, kHalfDepth - 0.1f}) {
                eng::Object* rope = Child(*p, "Rope", {0.f, 0.17f, z});
                AddPrism(*rope, lowpoly::Rect(Bridge::kPlankSpacing, 0.07f), 0.05f, 0.f, kRope, kRope, 0.f,
                         lowpoly::MakeMaterial(kWhite));
            }
        }
        // Hinges each plank at its left edge to the one before it, with 35 degrees of play either
        // way. The first plank gets no joint here.
        if (prev) {
            auto* hinge = p->AddComponent<eng::HingeJoint2D>();
            hinge->SetConnectedBody(prev);
            hinge->SetAnchor({-Bridge::kPlankSpacing * 0.5f, 0.f});
            hinge->SetLimits({-35.f, 35.f});
        }
        // Parts are stored from left to right, in step with the hinge chain.
        bridge->m_parts.push_back(rb);
        prev = rb;
    }
    // The default length is one spacing less than the plank count: 12 planks give 11 spacings. It
    // comes after the loop, when m_parts is complete, and a pattern's own bridgeLength can replace
    // it in ApplyPiece.
    bridge->SetLength(Bridge::kPlankSpacing * static_cast<float>(planks - 1));
    return bridge;
}

// Posts at both ends of a bridge, sized to its active planks.
void AddPosts(eng::Object& o, const Bridge& bridge) {
    // Reads the active plank count, so the bridge's length has to be final by now. The lower limit
    // of 1 keeps the far posts at a sensible place even with no active plank.
    const float far = Bridge::kPlankSpacing * static_cast<float>(std::max(1, bridge.activeCount()));
    for (float x : {0.1f, far - 0.1f}) {
        for (float z : {-kHalfDepth, kHalfDepth}) {
            eng::Object* post = Child(o, "Post", {x, 0.f, z});
            post->SetLayer(kLayerProps);
            // A post runs from 1.2 below the deck line to a pointed top at 0.82. It has no
            // collider, so nothing can catch on it.
            std::vector<glm::vec2> outline{{-0.13f, -1.2f}, {0.13f, -1.2f}, {0.13f, 0.7f}, {0.f, 0.82f}, {-0.13f, 0.7f}};
            AddPrism(*post, outline, 0.13f, 0.02f, kBark, kWoodCut, 0.1f, lowpoly::MakeMaterial(kWhite));
        }
    }
}

// Planks left hanging from the far anchor of a snapped bridge (besides the anchor itself).
constexpr int kSnapFarPlanks = 0;

void BuildBreakableBridge(eng::Object& o, bool logs, int numCut) {
    Bridge* bridge = BuildBridge(o, 12, logs);
    // The name is a key: AimSnap finds this child by "Breaker", as FitDeck finds the deck by
    // "AIDeck". The trigger box spans x -1.5 to -0.5 and y -1 to 4, just ahead of the first plank.
    eng::Object* trigger = Child(o, "Breaker", {-1.f, 1.5f, 0.f});
    trigger->SetLayer(kLayerProps);
    auto* box = trigger->AddComponent<eng::BoxCollider2D>();
    box->SetSize({1.f, 5.f});
    box->SetTrigger(true);
    auto* breaker = trigger->AddComponent<BridgeBreaker>();
    breaker->m_bridge = bridge;
    // For a snap bridge this is only a first value; AimSnap replaces it once the pattern's length
    // is known.
    breaker->m_numCut = numCut;
    breaker->m_angleLimit = logs ? 50.f : 70.f;
    breaker->m_newBridgeMask = eng::Physics2D::MaskOf(kLayerFallenPlanks);
    // Opponents drive over this deck until the break; the player's layers do not collide with it.
    eng::Object* deck = Child(o, "AIDeck", {0.f, 0.f, 0.f});
    deck->SetLayer(kLayerOpponentsOnly);
    // No size is given here: FitDeck sets it after the pattern's length has been applied.
    breaker->m_aiCollider = deck->AddComponent<eng::BoxCollider2D>();
}

// A snap bridge breaks kSnapFarPlanks planks short of its far anchor, whatever its length: the near
// part swings down into the chasm as a ramp. Snapped in the middle, the far half hung over the far
// bank at the height of a car's nose and held the cars in the chasm.
void AimSnap(eng::Object& o, const Bridge& bridge) {
    eng::Transform* t = o.transform().Find("Breaker");
    auto* breaker = t ? t->object().GetComponent<BridgeBreaker>() : nullptr;
    // With 12 active planks and kSnapFarPlanks at 0 this gives 11. The lower limit keeps very
    // short bridges at 1.
    if (breaker) breaker->m_numCut = std::max(1, bridge.activeCount() - 1 - kSnapFarPlanks);
}

// Fits the opponents' deck to the planks in use.
void FitDeck(eng::Object& o) {
    auto* bridge = o.GetComponent<Bridge>();
    eng::Transform* deck = o.transform().Find("AIDeck");
    if (!bridge || !deck) return;
    // The same span as in AddPosts, so deck and posts end together. Shifting the box by half the
    // span makes it run from local 0 to the span instead of being centred on the origin.
    const float span = Bridge::kPlankSpacing * static_cast<float>(std::max(1, bridge->activeCount()));
    if (auto* box = deck->object().GetComponent<eng::BoxCollider2D>()) {
        box->SetSize({span, 0.3f});
        box->SetOffset({span * 0.5f, 0.f});
    }
}

// ---- water, mud, waterfalls ------------------------------------------------------------------

// A pool: unit size (x 0..1, y -1..0, top at 0) scaled by the piece's scale.
void BuildWater(eng::Object& o) {
    o.SetTag("Water");
    o.SetLayer(WaterElement::kWaterLayer);
    auto* box = o.AddComponent<eng::BoxCollider2D>();
    box->SetSize({1.f, 1.f});
    // Together with the unit size this covers x 0..1 and y -1..0, so the piece's scale reads
    // directly as the pool's width and depth, with the surface at the piece's own height.
    box->SetOffset({0.5f, -0.5f});
    box->SetTrigger(true);
    auto* water = o.AddComponent<WaterElement>();
    water->m_waterLayermask = eng::Physics2D::MaskOf(WaterElement::kWaterLayer);
    eng::Object* surface = eng::Object::Create("Surface", &o.transform());
    // The visible water ends 0.03 below the trigger's top. That gap grows with the scale: a pool
    // scaled to a depth of 4 shows its surface 0.12 lower.
    std::vector<glm::vec2> outline{{0.f, -1.f}, {1.f, -1.f}, {1.f, -0.03f}, {0.f, -0.03f}};
    auto* r = surface->AddComponent<eng::MeshRenderer>(
        lowpoly::Prism(outline, kHalfDepth + 0.05f, 0.f, kWhite, kWhite, 0.f, 1u), lowpoly::MakeMaterial(kDefaultWater));
    r->sortingOrder = 1;
    water->m_waterRenderers.push_back(r);
}

void BuildMud(eng::Object& o) {
    // Only the tag and the component are set here; this builder adds neither mesh nor collider of
    // its own.
    o.SetTag("Mud");
    o.AddComponent<MudElement>();
}

void BuildWaterfall(eng::Object& o) {
    // A cliff behind the track with a sheet of water pouring down it into the pool in front.
    eng::Object* cliff = Child(o, "Cliff", {0.f, 0.f, 4.2f});
    std::vector<glm::vec2> cliffOutline{{-4.2f, -3.f}, {3.8f, -3.f}, {3.4f, 2.6f}, {2.3f, 4.6f}, {0.5f, 5.4f}, {-1.9f, 5.1f}, {-3.6f, 3.4f}};
    auto* cr = AddPrism(*cliff, cliffOutline, 1.6f, 0.45f, kWhite, {0.9f, 0.9f, 0.9f, 1.f}, 0.16f,
                        lowpoly::MakeMaterial(kDefaultRock));
    cliff->AddComponent<RockElement>()->m_meshRendererList.push_back(cr);

    auto* element = o.AddComponent<WaterFallElement>();
    // The depths are layered by hand. The cliff at 4.2 reaches forward to 2.15 (1.6 plus a 0.45
    // bevel), the sheet at 2.0 fills 1.92 to 2.08, and the particles start at 1.8, so water stays
    // in front of rock and behind the track.
    eng::Object* sheet = Child(o, "Sheet", {0.f, 0.f, 2.0f});
    std::vector<glm::vec2> sheetOutline{{-1.0f, -1.2f}, {1.0f, -1.2f}, {0.75f, 5.3f}, {-0.65f, 5.3f}};
    auto* sr = sheet->AddComponent<eng::MeshRenderer>(lowpoly::Prism(sheetOutline, 0.08f, 0.f, kWhite, kWhite, 0.f, 3u),
                                                      lowpoly::MakeMaterial(kDefaultWater));
    sr->sortingOrder = 1;
    element->m_sheetRenderers.push_back(sr);

    eng::Object* holder = Child(o, "WaterfallFX", {0.f, 5.2f, 1.8f});
    auto* placeholder = holder->AddComponent<eng::ParticleSystem>();
    // Keeps the emitter from starting by itself as soon as the piece is spawned.
    placeholder->playOnAwake = false;
    placeholder->shapeBoxSize = {1.5f, 0.1f, 0.3f};
    element->m_listWaterfall2D.push_back(placeholder);
    element->layerMasks.push_back(eng::Physics2D::MaskOf(9) | eng::Physics2D::MaskOf(WaterElement::kWaterLayer));
}

// ---- loose rock groups and held logs ---------------------------------------------------------

eng::Object* LooseRock(eng::Object& parent, glm::vec3 local, float rx, float ry, float density) {
    eng::Object* r = Child(parent, "Rock", local);
    r->SetLayer(kLayerProps);
    // Unlike in BuildRock the outline isn't raised, so the rock's origin is its middle and `local`
    // places the centre rather than the base. Each rock has its own position and hence its own
    // seed.
    auto outline = lowpoly::RockOutline(rx, ry, 6, SeedOf(*r));  // position only, as above
    auto* rb = r->AddComponent<eng::Rigidbody2D>();
    // Lighter than the water it displaces: a rock of this box floats about half under.
    rb->SetMass(std::max(0.2f, 4.f * rx * ry * density * 0.45f));
    r->AddComponent<eng::PolygonCollider2D>()->SetPoints(outline);
    AddPrism(*r, outline, std::max(0.2f, rx * 0.5f), std::min(rx, ry) * 0.6f, kWhite, {0.9f, 0.9f, 0.9f, 1.f}, 0.14f,
             lowpoly::MakeMaterial(kDefaultRock));
    return r;
}

void BuildFloatingRocks(eng::Object& o) {
    o.SetLayer(kLayerProps);
    auto* group = o.AddComponent<PhysicsRocks>();
    eng::Object* single = Child(o, "Single", {0.f, 0.f, 0.f});
    eng::Object* multi = Child(o, "Multi", {0.f, 0.f, 0.f});
    // Both group transforms are assigned, and all four rocks created, before Init is called.
    group->m_singleTransform = &single->transform();
    group->m_multiTransofrm = &multi->transform();
    const float d = group->m_waterDensityMultiplier;
    LooseRock(*single, {0.f, 0.5f, -0.6f}, 0.55f, 0.4f, d);
    LooseRock(*single, {1.4f, 0.5f, 0.5f}, 0.45f, 0.35f, d);
    LooseRock(*single, {2.8f, 0.5f, -0.2f}, 0.6f, 0.45f, d);
    LooseRock(*multi, {4.2f, 0.5f, 0.2f}, 0.7f, 0.5f, d);
    group->Init();
    // Runs after Init because LooseRock itself adds no FloatingObject. The stray layer is set on
    // each floater, since this builder puts no rigidbody on the root and the spawn loop only looks
    // there when it hands out a StrayPiece.
    for (FloatingObject* f : o.GetComponentsInChildren<FloatingObject>(true)) f->m_strayLayer = kLayerPiecesOnly;
    auto* look = o.AddComponent<PhysicsRocksEnviroElement>();
    for (auto* r : o.GetComponentsInChildren<eng::MeshRenderer>()) look->m_rendererArray.push_back(r);
}

void BuildFallingLogs(eng::Object& o) {
    o.SetLayer(kLayerProps);
    auto* trigger = o.AddComponent<PhysicsTrigger>();
    auto* box = o.AddComponent<eng::BoxCollider2D>();
    box->SetSize({1.f, 6.f});
    // Lifts the box so that it stands on the piece's origin: x -0.5 to 0.5, y 0 to 6.
    box->SetOffset({0.f, 3.f});
    box->SetTrigger(true);
    // Logs stacked on a ledge ahead and above, let go when the first car passes under the trigger.
    // The ledge's underside stays kFallingLogsClearance above the road, out of reach of a car in a
    // wheelie or off a bump (lower, a car wedges its nose under it), and its top leans forward so
    // the released logs roll off the front edge and drop onto the road.
    constexpr float kLift = kFallingLogsClearance + 0.35f;
    eng::Object* ledge = Child(o, "Ledge", {5.5f, kLift, 0.f});
    ledge->SetLayer(kLayerPiecesOnly);
    // The top leans 28 degrees: an eight-sided log only rolls down a slope steeper than 22.5.
    auto ledgeOutline = std::vector<glm::vec2>{{-1.6f, -0.35f}, {1.8f, -0.35f}, {1.7f, -0.2f}, {-1.4f, 1.25f}};
    // The ledge's lowest edge is 0.35 under its origin, which cancels the 0.35 in kLift and leaves
    // exactly the clearance. The top falls 1.45 over 3.1 units, about 25 degrees, away from the
    // trigger.
    ledge->AddComponent<eng::PolygonCollider2D>()->SetPoints(ledgeOutline);
    auto* lr = AddPrism(*ledge, ledgeOutline, kHalfDepth, 0.1f, kWhite, {0.9f, 0.9f, 0.9f, 1.f}, 0.12f,
                        lowpoly::MakeMaterial(kDefaultRock));
    auto* ledgeLook = ledge->AddComponent<RockElement>();
    ledgeLook->m_meshRendererList.push_back(lr);
    // The cliff behind the road that the ledge juts out of (no collider: it stands behind the cars).
    eng::Object* cliff = Child(o, "Cliff", {5.6f, 0.f, 3.3f});
    // Tied to kLift, so the cliff grows with the ledge when the clearance changes. Its front face
    // reaches z 1.5 (3.3 - 1.4 - 0.4), slightly inside the ledge's back at 1.6, which leaves no
    // visible gap.
    const float top = kLift + 0.2f;
    std::vector<glm::vec2> cliffOutline{{-2.6f, -3.f}, {2.7f, -3.f},       {2.4f, top},
                                        {1.2f, top + 0.7f}, {-1.3f, top + 0.6f}, {-2.4f, top - 0.4f}};
    ledgeLook->m_meshRendererList.push_back(AddPrism(*cliff, cliffOutline, 1.4f, 0.4f, kWhite, {0.9f, 0.9f, 0.9f, 1.f},
                                                     0.16f, lowpoly::MakeMaterial(kDefaultRock)));
    // Two logs lie along the slope and the third rests above and between them. Their heights
    // belong to the ledge outline and the 0.42 radius, so change these together.
    const glm::vec3 spots[] = {{4.6f, kLift + 1.46f, 0.f}, {5.55f, kLift + 0.95f, 0.f}, {5.0f, kLift + 1.98f, 0.f}};
    for (const glm::vec3& s : spots) {
        eng::Object* log = Child(o, "Log", s);
        BuildLog(*log, 0.42f, kHalfDepth * 0.95f, true);
        auto* rb = log->GetComponent<eng::Rigidbody2D>();
        // BuildLog makes a dynamic body; turning it kinematic holds the stack still until the
        // trigger, which gets each body in m_rbs, lets it go.
        rb->SetKinematic(true);
        trigger->m_rbs.push_back(rb);
    }
}

using Builder = std::function<void(eng::Object&)>;
// One entry here is all a new piece kind needs: spawning, BuiltInPieceNames and IsBuiltInPiece
// read this table. It is filled on first use, and std::less<> allows a lookup by string_view
// without making a string.
const std::map<std::string, Builder, std::less<>>& Builders() {
    static const std::map<std::string, Builder, std::less<>> b{
        {"Rock", [](eng::Object& o) { BuildRock(o, 1.f, 0.7f, false, 30.f); }},
        {"SmallRock", [](eng::Object& o) { BuildRock(o, 0.55f, 0.4f, false, 8.f); }},
        {"Boulder", [](eng::Object& o) { BuildRock(o, 1.3f, 1.1f, true, 45.f); }},
        {"Log", [](eng::Object& o) { BuildLog(o, 0.45f, kHalfDepth, true); }},
        {"Plank", [](eng::Object& o) { BuildPlank(o, {3.2f, 0.22f}, true); }},
        {"Ramp", [](eng::Object& o) { BuildRamp(o); }},
        {"Bridge", [](eng::Object& o) { BuildBridge(o, 12, false); }},
        {"LogBridge", [](eng::Object& o) { BuildBridge(o, 12, true); }},
        {"BreakableBridge", [](eng::Object& o) { BuildBreakableBridge(o, false, -1); }},
        {"SnapBridge", [](eng::Object& o) { BuildBreakableBridge(o, false, kSnapFarPlanks); }},
        {"BreakableLogBridge", [](eng::Object& o) { BuildBreakableBridge(o, true, -1); }},
        {"Water", [](eng::Object& o) { BuildWater(o); }},
        {"FloatingRocks", [](eng::Object& o) { BuildFloatingRocks(o); }},
        {"Mud", [](eng::Object& o) { BuildMud(o); }},
        {"Waterfall", [](eng::Object& o) { BuildWaterfall(o); }},
        {"FallingLogs", [](eng::Object& o) { BuildFallingLogs(o); }},
    };
    return b;
}

// Lays the pattern's own settings over a freshly built piece. The body type and collider points
// reach only the root object, so a bridge's planks keep theirs.
void ApplyPiece(eng::Object& o, const PatternPiece& piece) {
    if (piece.hasRigidbodyType)
        if (auto* rb = o.GetComponent<eng::Rigidbody2D>()) rb->SetBodyType(piece.isRigidbodyType);
    if (!piece.colliderPoints.empty()) {
        if (auto* poly = o.GetComponent<eng::PolygonCollider2D>()) {
            poly->SetPoints(piece.colliderPoints);
            // Rebuilds the mesh from the same points, so what is seen matches what is hit.
            if (auto* shape = o.GetComponent<ShapedPiece>()) shape->Reshape(piece.colliderPoints);
        }
    }
    if (auto* bridge = o.GetComponent<Bridge>()) {
        // The length goes first because the posts, the deck and the snap point all read the active
        // plank count. Zero or less keeps the default from BuildBridge.
        if (piece.bridgeLength > 0.f) bridge->SetLength(piece.bridgeLength);
        AddPosts(o, *bridge);
        FitDeck(o);
        if (piece.templateName == "SnapBridge") AimSnap(o, *bridge);
    }
}

}  // namespace

void StrayPiece::FixedUpdate() {
    // One way only: once a piece has left its pattern's stretch, plus kSlack on either side, it
    // stays on kLayerPiecesOnly even if it rolls back.
    if (m_strayed) return;
    const float x = transform().position().x;
    if (x >= m_minX - kSlack && x <= m_maxX + kSlack) return;
    m_strayed = true;
    object().SetLayer(kLayerPiecesOnly);
}

const std::vector<std::string>& BuiltInPieceNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        // Names come out in alphabetical order, as the map keeps its keys sorted.
        for (auto& [k, v] : Builders()) n.push_back(k);
        return n;
    }();
    return names;
}

bool IsBuiltInPiece(std::string_view name) { return Builders().find(name) != Builders().end(); }

// The result lines up index for index with pattern.objectsDatas: a piece that can't be made leaves
// a nullptr in its slot, so callers must check each entry.
std::vector<eng::Object*> SpawnPatternPieces(const ObstacleSO& pattern, const SpawnContext& ctx) {
    std::vector<eng::Object*> out;
    out.reserve(pattern.objectsDatas.size());
    // Stretches pieces in depth to fill a wider track. With extraDepth 1.6 the scale is 1.5 and
    // the shift 0.8, so a piece spanning z -1.6..1.6 then spans -1.6..3.2: the near edge stays put
    // and only the far side grows.
    const float depthScale = ctx.ioMode && ctx.extraDepth > 0.f ? (3.2f + ctx.extraDepth) / 3.2f : 1.f;
    const float depthShift = ctx.ioMode ? ctx.extraDepth * 0.5f : 0.f;
    for (std::size_t i = 0; i < pattern.objectsDatas.size(); ++i) {
        const PatternPiece& piece = pattern.objectsDatas[i];
        const glm::vec3 at{ctx.origin.x + piece.position.x, ctx.origin.y + piece.position.y - 0.5f, depthShift};
        eng::Object* o = nullptr;
        auto it = Builders().find(piece.templateName);
        if (it != Builders().end()) {
            o = eng::Object::Create(piece.templateName, ctx.parent);
            // The position has to be set before the builder runs, because the builders take their
            // shape seeds from it.
            o->transform().SetPosition(at);
            o->transform().SetRotation(piece.rotation);
            o->transform().SetLocalScale(piece.scale * glm::vec3(1.f, 1.f, depthScale));
            it->second(*o);
        } else if (piece.templateName == "Diamond") {
            o = SpawnDiamond(ctx.parent, at);  // the gem's own template when the data ships one
        } else if (piece.templateName == "Checkpoint") {
            o = SpawnCheckpoint(ctx.parent, at);
        } else if (eng::Templates::Has(piece.templateName)) {
            o = eng::Templates::Instantiate(piece.templateName, ctx.parent);
            if (o) o->transform().SetPosition(at);
        }
        // Built-in pieces got their rotation and scale above; setting the scale again would lose
        // the depth stretch, which the other kinds don't receive.
        if (o && !IsBuiltInPiece(piece.templateName)) {
            o->transform().SetRotation(piece.rotation);
            o->transform().SetLocalScale(piece.scale);
        }
        if (!o) {
            eng::LogError("Obstacle pattern ", pattern.name, ": objectsDatas[", i, "]: template '", piece.templateName,
                          "' is not available, piece skipped");
            out.push_back(nullptr);
            continue;
        }
        ApplyPiece(*o, piece);
        // Checked after ApplyPiece, since the pattern may have changed the body type. The allowed
        // range runs from the pattern's origin to its length: origin 100 and length 20 give 100 to
        // 120.
        if (auto* rb = o->GetComponent<eng::Rigidbody2D>();
            rb && rb->bodyType() == eng::RigidbodyType2D::Dynamic && o->layer() == kLayerProps) {
            auto* stray = o->AddComponent<StrayPiece>();
            stray->m_minX = ctx.origin.x;
            stray->m_maxX = ctx.origin.x + pattern.length();
        }
        out.push_back(o);
    }
    // Done last, when every piece and its children exist. Empty slots are skipped, and without an
    // enviro the pieces keep the look they were built with.
    if (ctx.enviro) {
        for (eng::Object* o : out) {
            if (!o) continue;
            for (EnviroElement* e : o->GetComponentsInChildren<EnviroElement>(true)) e->EnviroSwitch(ctx.enviro->enviroType);
        }
    }
    return out;
}
