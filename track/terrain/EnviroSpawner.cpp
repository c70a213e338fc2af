/*
 * Works in two stages joined by m_curve. GenerateRandom writes the height curve and spawns
 * checkpoint, gems and obstacle patterns along it; CreateEnviro3D then samples that curve into the
 * collider, walls, trees and visible mesh. Curve times run from 0 to 1 and heights are in units of
 * m_yScale, so world sizes are divided by the scales on the way in. Both stages draw from the
 * shared random generator, so the order of the draws is part of what a seed reproduces. The editor
 * preview builds a mesh without drawing from it.
 */
#include "track/terrain/EnviroSpawner.h"

#include <algorithm>

#include <engine/Log.h>
#include <engine/physics/Collider.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>

#include "core/Random.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "track/obstacles/ObstacleSO.h"
#include "track/pickups/Checkpoint.h"
#include "track/pickups/Diamond.h"
#include "track/pickups/PickupFactory.h"
#include "track/terrain/EnviroGround.h"
#include "track/terrain/TrackLevel.h"
#include "track/terrain/TreeMesh.h"
#include "track/terrain/TrackEnviro.h"

const GameConfig& EnviroSpawner::config() const { return m_configOverride ? *m_configOverride : TrackConfig(); }
const GameSettings& EnviroSpawner::gameConfig() const { return config().game; }

const GameAssets* EnviroSpawner::catalog() const { return m_assets ? m_assets : TrackAssets(); }

void EnviroSpawner::Awake() {
    // The callback captures this, so the handle is kept for OnDestroy to remove it before the
    // component goes away.
    m_enviroListener = LevelEnviroTypeUpdate().Add([this](EnviroType t) { EnviroSwitch(t); });
}

void EnviroSpawner::OnDestroy() {
    LevelEnviroTypeUpdate().Remove(m_enviroListener);
    m_enviroListener = 0;
    if (auto* g = m_enviroGO.get())
        if (auto* mr = g->GetComponent<eng::MeshRenderer>()) mr->mesh.reset();
}

// A change of environment keeps the curve and the spawned pieces but rebuilds the ground, with
// fresh variation draws and new tree places.
void EnviroSpawner::EnviroSwitch(EnviroType type) {
    m_enviroType = type;
    SetupEnviro();
}

void EnviroSpawner::SetupEnviro() {
    // CreateEnviro3D adds a renderer each time it runs, so the old ones go first or two grounds
    // would be drawn.
    if (auto* g = m_enviroGO.get())
        for (auto* mr : g->GetComponents<eng::MeshRenderer>()) eng::Object::Destroy(mr);
    CreateEnviro3D();
}

bool EnviroSpawner::ioMode() const { return IsIOMode(config()); }

// Holds a pointer to m_curve, not a copy: the shape must not outlive this component, and a later
// change to the curve shows through it.
GroundShape EnviroSpawner::Shape() const {
    GroundShape s;
    s.curve = &m_curve;
    s.nbSubDiv = m_nbSubDiv;
    s.xOffset = m_xOffset;
    s.yOffset = m_yOffset;
    s.xScale = m_xScale;
    s.yScale = m_yScale;
    s.ioMode = ioMode();
    s.startZone = s.ioMode ? gameConfig().iOStartZoneSize : 50.f;
    s.width = s.ioMode ? m_width : 0.f;
    s.randomVariationScale = gameConfig().randomVariationScale;
    return s;
}

void EnviroSpawner::CreateEnviro3D() {
    eng::Object* ground = m_enviroGO.get();
    eng::Object* bounds = m_boundsGO.get();
    if (!ground || !bounds) {
        eng::LogError("EnviroSpawner: the ground or bounds object is missing");
        return;
    }
    // Checked before anything is altered, because an empty outline would reach the collider and
    // the mesh builder.
    if (m_nbSubDiv < 1) {
        eng::LogError("EnviroSpawner: m_nbSubDiv must be at least 1, is ", m_nbSubDiv);
        return;
    }
    const GroundShape shape = Shape();
    const int N = m_nbSubDiv;
    // The one outline feeds both collider and mesh; building it twice would draw different bumps.
    GroundOutline outline = BuildGroundOutline(shape, Random::Shared());

    ground->SetLayer(kGroundLayer);
    auto* poly = ground->GetComponent<eng::PolygonCollider2D>();
    if (!poly) poly = ground->AddComponent<eng::PolygonCollider2D>();
    poly->SetPoints(outline.points);

    const auto walls = BuildWalls(shape);
    // Existing boxes are reused and missing ones added, so repeated setups leave the count alone.
    auto boxes = bounds->GetComponents<eng::BoxCollider2D>();
    while (boxes.size() < 3) boxes.push_back(bounds->AddComponent<eng::BoxCollider2D>());
    for (int i = 0; i < 3; ++i) {
        boxes[static_cast<std::size_t>(i)]->SetSize(walls[static_cast<std::size_t>(i)].size);
        boxes[static_cast<std::size_t>(i)]->SetOffset(walls[static_cast<std::size_t>(i)].center);
    }

    const GameAssets* assets = catalog();
    const Enviro* enviro = assets && !assets->listEnviroRealist.empty() ? &assets->GetEnviro(m_enviroType) : nullptr;

    for (auto& t : m_listTrees) eng::Object::Destroy(t.get());
    m_listTrees.clear();
    // With no trees wanted, control reaches the else branch even without an environment; its loop
    // then runs zero times and does not touch the null pointer.
    if (m_nbTrees > 0 && (!enviro || enviro->listTrees.empty())) {
        eng::LogWarning("EnviroSpawner: no trees for this environment, ", m_nbTrees, " trees skipped");
    } else {
        auto treeMat = TreeMaterial();
        for (int i = 0; i < m_nbTrees; ++i) {
            // With N = 100 the highest index is 89, so no tree stands on the last tenth of the
            // track.
            const int j = Random::Shared().Range(0, N - 10);
            const int k = Random::Shared().Range(0, static_cast<int>(enviro->listTrees.size()));
            const float t = static_cast<float>(j) / static_cast<float>(N);
            eng::Object* tree = eng::Object::Create("Tree", &ground->transform());
            // Sunk 1 unit below the curve so the trunk does not float over a slope, and set behind
            // the far lane, whatever the road's width.
            tree->transform().SetPosition({m_xOffset + m_xScale * t, Height(t) - 1.f, shape.width + 2.1f});
            tree->AddComponent<eng::MeshRenderer>(TreeMesh(enviro->listTrees[static_cast<std::size_t>(k)]), treeMat);
            m_listTrees.push_back(tree);
        }
    }

    auto samples = GroundMeshSamples(outline, shape, shape.startZone, 50.f);
    auto mesh = BuildEnviroMesh(samples, shape.width, "Enviro");
    std::vector<std::shared_ptr<eng::Material>> mats;
    if (enviro)
        for (const auto& m : enviro->listMaterials) mats.push_back(MaterialFromDatas(m));
    // At least one material is always set, so a ground without catalog data is still drawn, in
    // grey.
    if (mats.empty()) mats.push_back(eng::Material::Create(eng::ColorFromHex("#808080")));
    auto* mr = ground->AddComponent<eng::MeshRenderer>(std::move(mesh), nullptr);
    mr->SetSharedMaterials(std::move(mats));

    // Raised last, so listeners find the collider, trees and mesh finished; the early returns
    // above do not raise it.
    OnEnviroReady.Raise();
}

// When spans overlap through the slack, the last match wins, which is the pattern placed further
// along the track. Null means no pattern there.
const EnviroSpawner::PatternSpan* EnviroSpawner::PatternNear(float x, float slack) const {
    const PatternSpan* best = nullptr;
    for (const PatternSpan& s : m_patternSpans)
        if (s.x0 <= x && x <= s.x1 + slack) best = &s;
    return best;
}

int EnviroSpawner::generatedPieceCount() const { return std::max(0, transform().childCount() - 3); }

// Walks along the track from left to right, and at each step places the checkpoint, tries a
// pattern or adds one ground key. It replaces only the curve and the pieces; the collider and mesh
// keep the old track until CreateEnviro3D runs.
void EnviroSpawner::GenerateRandom(ITrackLevel* level, bool inEditor) {
    const float X = m_xScale, Y = m_yScale, x0 = m_xOffset, y0 = m_yOffset;
    const int P = inEditor ? 90 : config().randomGenerator.pointCount;
    if (P < 1) {
        eng::LogError("EnviroSpawner: randomGenerator.pointCount must be at least 1, is ", P, "; track not generated");
        return;
    }
    // Both scales are divisors further down, when pattern sizes are converted to curve units.
    if (X <= 0.f || Y == 0.f) {
        eng::LogError("EnviroSpawner: the track scales must be positive; track not generated");
        return;
    }
    const float step = 1.f / static_cast<float>(P);

    // Clear pieces of an earlier generation (children after the template's three fixed ones).
    while (transform().childCount() > 3) {
        eng::Object& piece = transform().GetChild(3)->object();
        // Detaching lowers the child count at once, so the loop ends even if the destruction
        // itself happens later.
        piece.transform().SetParent(nullptr);
        eng::Object::Destroy(&piece);
    }

    eng::KeyedCurve curve;
    curve.AddKey(0.f, 0.01f);
    curve.AddKey(step, 0.01f);
    m_curve = std::move(curve);

    const float D = inEditor ? step : config().randomGenerator.maxDiffBetweenPoints / static_cast<float>(P);
    // Climbs may be twice as large as drops. With 90 points and a maximum difference of 1.8, D is
    // 0.02 and the range runs from -0.01 to 0.02.
    const float lo = -D / 2.f, hi = D;
    m_usedPatterns.clear();
    m_patternSpans.clear();

    const GameAssets* assets = catalog();
    const std::string checkpointTemplate = assets ? assets->templates.checkpoint : "Checkpoint";
    const std::string gemTemplate = assets ? assets->templates.gem : "Diamond";

    Random& rng = Random::Shared();
    // Leaves a level start: with P = 90 the first generated key falls at 4/90, about 0.044. With P
    // of 3 or less this is already past 0.95 and the loop is skipped.
    float prev = 3.f / static_cast<float>(P);
    float last = 0.01f;
    if (prev < 0.95f) {
        float base = 0.f, nextObstacle = 0.1f, lastDiamond = 0.f;
        bool checkpointDone = false;
        do {
            const float t = prev + step;
            // Tested ahead of the patterns, so an obstacle that is also due cannot take the
            // checkpoint's place.
            if (t > 0.4f && t < 0.6f && !checkpointDone) {
                m_curve.AddKey(t, base);
                m_curve.AddKey(t + 0.03f, std::max(base, 0.01f));
                eng::Object* cp = SpawnCheckpoint(&transform(), {t * X + x0, base * Y + y0 - 0.25f, 0.f}, checkpointTemplate);
                if (level && cp)
                    if (auto* c = cp->GetComponent<Checkpoint>()) level->checkpointList().push_back(c);
                checkpointDone = true;
                prev = t + 0.03f;
            } else if (nextObstacle < t && t < 0.9f) {
                // The pattern starts level with the ground before it, not with the trend line a
                // slope below or above: no step or steep bend into it.
                const float trend = base;
                base = last;
                const float end = PlacePattern(t, base, lastDiamond, inEditor);
                // PlacePattern returns t itself on refusal, so the exact comparison is reliable.
                // The trend then resumes, and the next attempt waits 0.05 of the track.
                if (end == t) base = trend;  // nothing placed
                else last = base;
                nextObstacle = end + 0.05f;
                prev = end;
            } else {
                base += step;
                const float r = rng.Range(lo, hi);
                // Pulls the height back towards the trend. With lo -0.01, hi 0.02, base 0.20, last
                // 0.21 and r 0.005, d is 0.005 and the key gets 0.205; the clamp keeps every such
                // key between base + lo and base + hi.
                const float d = std::clamp(r + base + 0.01f - last, lo, hi);
                const float value = base + d;
                last = value;
                m_curve.AddKey(t, value);
                prev = t;
            }
            // At least 5 world units after the last gem, then a 30 in 100 chance. The draw is made
            // only once the distance is met, so swapping the two tests would change every later
            // draw of a seed.
            if (prev > lastDiamond + 5.f / X && rng.Range(0, 100) < 30) {
                SpawnDiamond(&transform(), {prev * X + x0, last * Y + y0 + 1.f, 0.f}, gemTemplate);
                lastDiamond = prev;
            }
        } while (prev < 0.95f);
    }
    // Closes the curve at the last height, so the run to the finish is level.
    m_curve.AddKey(1.f, last);
    if (inEditor) ShowMeshEditor();
}

// Picks a pattern and copies its curve and objects into the track at time t. Returns the time
// where the pattern ends, with base moved to its final height, or t with nothing changed if none
// fits. It may also push lastDiamond forward, so the caller does not put a gem close to the
// pattern's own.
float EnviroSpawner::PlacePattern(float t, float& base, float& lastDiamond, bool inEditor) {
    (void)inEditor;  // the editor's catalog is m_assets, which catalog() already prefers
    const GameAssets* assets = catalog();
    if (!assets || assets->obstacles.empty()) return t;
    const float X = m_xScale, Y = m_yScale;
    // Patterns must end by 0.9, which keeps the approach to the finish free.
    const float room = 0.9f - t;
    const int count = static_cast<int>(assets->obstacles.size());
    const ObstacleSO* chosen = nullptr;
    Random& rng = Random::Shared();
    for (int draw = 1; draw <= 50; ++draw) {
        const ObstacleSO* p = ObstacleLibrary::Get(assets->obstacles[static_cast<std::size_t>(rng.Range(0, count))]);
        if (!p || p->curve.empty()) continue;  // logged by the library; counts as a rejected draw
        const bool used = std::find(m_usedPatterns.begin(), m_usedPatterns.end(), p) != m_usedPatterns.end();
        // A fresh pattern that fits is taken at once. Repeats are accepted only after as many
        // patterns have been placed as the catalog lists, and the fiftieth draw gives up.
        if (!used && p->curve.lastTime() / X <= room) { chosen = p; break; }
        if (draw == 50) break;
        if (static_cast<int>(m_usedPatterns.size()) >= count) { chosen = p; break; }
    }
    if (!chosen) return t;
    // Room for the flat runs too, or the pattern is refused here.
    const float run = chosen->flatRun / X;
    // With a track of 500, a flat run of 5 is 0.01 on each side; a pattern 40 long then needs 0.08
    // + 0.02 = 0.10.
    if (run > 0.f && chosen->curve.lastTime() / X + 2.f * run > room) return t;
    if (run > 0.f) {
        // Marks the start of the flat run at the current height; from here on t is where the
        // pattern proper begins.
        m_curve.AddKey(t, base);
        t += run;
    }
    m_usedPatterns.push_back(chosen);
    // The span covers the pattern without its flat runs, in world x.
    m_patternSpans.push_back({chosen->name, t * X + m_xOffset, (t + chosen->curve.lastTime() / X) * X + m_xOffset});
    SpawnContext ctx;
    // Uses the same scale and offset as the ground, so pieces placed relative to this origin match
    // the keys added below.
    ctx.origin = {t * X + m_xOffset, base * Y + m_yOffset};
    ctx.parent = &transform();
    ctx.ioMode = ioMode();
    const auto pieces = SpawnPatternPieces(*chosen, ctx);
    // Piece i belongs to object data i, whose x gives the gem's place; inactive children count as
    // well.
    for (std::size_t i = 0; i < pieces.size() && i < chosen->objectsDatas.size(); ++i)
        if (pieces[i] && pieces[i]->GetComponentInChildren<Diamond>(true))
            lastDiamond = std::max(lastDiamond, t + chosen->objectsDatas[i].position.x / X);
    // Pattern keys are world distances from its origin: at scales 500 and 20, a key at 25 with
    // height 4 adds 0.05 to t and 0.2 to base.
    for (const eng::Keyframe& k : chosen->curve.keys()) m_curve.AddKey(t + k.time / X, base + k.value / Y);
    const eng::Keyframe& end = chosen->curve[chosen->curve.length() - 1];
    base += end.value / Y;
    if (run > 0.f) {
        // The closing key holds the final height, so the next ground key cannot bend the pattern's
        // exit.
        m_curve.AddKey(t + end.time / X + run, base);
        return t + end.time / X + run;
    }
    return t + end.time / X;
}

glm::vec3 EnviroSpawner::GetFinalPosition() const {
    // The offset is part of the position: without it the arrival is misplaced on any shifted track.
    return {m_xOffset + 0.99f * m_xScale, Height(1.f), 0.f};
}

void EnviroSpawner::DisableBounds() {
    if (auto* b = m_boundsGO.get()) b->SetActive(false);
}

void EnviroSpawner::ShowMeshEditor() {
    // Removes an earlier preview first, so calling this repeatedly leaves one renderer.
    HideMeshEditor();
    if (m_nbSubDiv < 1) return;
    GroundShape shape = Shape();
    const GroundOutline outline = BuildGroundOutlineFlat(shape);
    auto samples = GroundMeshSamples(outline, shape, 50.f, 50.f);
    const eng::Object* parent = transform().parent() ? &transform().parent()->object() : &object();
    auto mesh = BuildEnviroMesh(samples, shape.width, parent->name() + "_mesh");
    auto mat = eng::Material::Create(eng::ColorFromHex("#9A9A9A"));
    mat->name = "BaseMaterial";
    // On the spawner itself: a child would count as a generated piece.
    auto* mr = object().AddComponent<eng::MeshRenderer>(std::move(mesh), nullptr);
    // One entry per strip, since the mesh has five sub-meshes.
    mr->SetSharedMaterials({mat, mat, mat, mat, mat});
    m_editorPreview = mr;
    m_meshShowed = true;
}

void EnviroSpawner::HideMeshEditor() {
    if (auto* mr = m_editorPreview.get()) {
        mr->mesh.reset();
        eng::Object::Destroy(mr);
    }
    // Cleared at once, so a second call finds nothing to destroy.
    m_editorPreview = {};
    m_meshShowed = false;
}
