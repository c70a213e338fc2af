/*
 * Builds the object tree of a track from a LevelDatas, along two routes that share a skeleton and
 * a finish step. BuildTrack splices the patterns into a copy of the curve and spawns their pieces,
 * then gives the spawner the result and reads the heights of checkpoints, gems and arrival from
 * it. BuildRandomTrack creates the arrival first, lets the spawner generate curve and pieces, then
 * moves the arrival and collects what was made. On both routes the ground, if wanted, is built
 * last, from the final curve.
 */
#include "track/terrain/TrackBuilder.h"

#include <algorithm>

#include <engine/Log.h>
#include <engine/physics/Collider.h>

#include "core/Random.h"
#include "core/catalog/GameAssets.h"
#include "core/config/DataReader.h"
#include "core/config/GameConfig.h"
#include "track/obstacles/EnviroElement.h"
#include "track/obstacles/ObstacleSO.h"
#include "track/pickups/Checkpoint.h"
#include "track/pickups/Diamond.h"
#include "track/pickups/EndLevelTrigger.h"
#include "track/pickups/PickupFactory.h"
#include "track/terrain/EnviroSpawner.h"
#include "track/terrain/TrackEnviro.h"
#include "track/terrain/TrackLevel.h"

// Pattern keys are in world units, so they are divided by X and Y, which must not be zero. With X
// 500, Y 20 and at 0.25, a pattern 50 long that ends 4 high covers 0.25 to 0.35 and ends 0.2 above
// base.
float SplicePatternCurve(eng::KeyedCurve& curve, const eng::KeyedCurve& pattern, float at, float X, float Y) {
    const float base = curve.Evaluate(at);
    if (pattern.empty()) return base;
    const float end = at + pattern.lastTime() / X;
    const float endValue = base + pattern[pattern.length() - 1].value / Y;
    // Measured against the old curve at end, so the rest joins without a step. If the pattern ends
    // at 0.6 where the old curve stood at 0.3, later keys rise by 0.3.
    const float shift = endValue - curve.Evaluate(end);
    std::vector<eng::Keyframe> keys;
    keys.reserve(static_cast<std::size_t>(curve.length() + pattern.length()));
    for (const auto& k : curve.keys())
        if (k.time < at) keys.push_back(k);
    keys.push_back({at, base, 0.f, 0.f});
    // The pattern's key at time 0 is skipped because the base key already stands there; two keys
    // must not share a time.
    for (const auto& k : pattern.keys())
        if (k.time > 0.f) keys.push_back({at + k.time / X, base + k.value / Y, 0.f, 0.f});
    // An old key exactly at end gives way to the pattern's last key. Tangents are kept, as a
    // vertical shift does not change slopes.
    for (const auto& k : curve.keys())
        if (k.time > end) keys.push_back({k.time, k.value + shift, k.inTangent, k.outTangent});
    curve = eng::KeyedCurve(std::move(keys));
    return base;
}

namespace {

const GameAssets* AssetsOf(const TrackBuildOptions& o) { return o.assets ? o.assets : TrackAssets(); }

struct Skeleton {
    eng::Object* root = nullptr;
    EnviroSpawner* spawner = nullptr;
    eng::Object* pieces = nullptr;
};

// Leaves out the arrival: Finish must add it before anything else becomes a child of the spawner,
// or a generated piece would take the third place.
Skeleton MakeSkeleton(const LevelDatas& d, const TrackBuildOptions& o) {
    Skeleton s;
    s.root = eng::Object::Create(d.name.empty() ? "Level" : d.name);
    eng::Object* sp = eng::Object::Create("EnviroSpawner", &s.root->transform());
    // The fixed children first: ground, bounds, arrival (generated pieces come after them).
    eng::Object* ground = eng::Object::Create("Ground", &sp->transform());
    eng::Object* bounds = eng::Object::Create("Bounds", &sp->transform());
    s.spawner = sp->AddComponent<EnviroSpawner>();
    s.spawner->m_enviroGO = ground;
    s.spawner->m_boundsGO = bounds;
    s.spawner->m_curve = d.curve;
    s.spawner->m_nbSubDiv = d.nbSubDiv;
    s.spawner->m_xOffset = d.xOffset;
    s.spawner->m_yOffset = d.yOffset;
    s.spawner->m_xScale = d.xScale;
    s.spawner->m_yScale = d.yScale;
    s.spawner->m_width = d.width;
    s.spawner->m_nbTrees = d.nbTrees;
    s.spawner->m_assets = o.assets;
    s.spawner->m_configOverride = o.config;
    s.pieces = eng::Object::Create("Track", &s.root->transform());
    return s;
}

bool IOModeOf(const TrackBuildOptions& o) { return IsIOMode(o.config ? *o.config : TrackConfig()); }

// With buildGround set, the spawner's curve must be final before this call, because EnviroSwitch
// builds the ground from it.
void Finish(BuiltTrack& out, const Skeleton& s, glm::vec3 finishPos, const TrackBuildOptions& o, const LevelDatas& d) {
    const float depth = IOModeOf(o) ? d.width : 0.f;
    eng::Object* arrival = SpawnFinish(&s.spawner->transform(), finishPos, depth);
    out.finish = arrival->GetComponent<EndLevelTrigger>();
    out.finish->m_level = o.level;
    out.root = s.root;
    out.spawner = s.spawner;
    out.enviro = o.hasEnviro ? o.enviro : d.enviro;
    if (o.buildGround) s.spawner->EnviroSwitch(out.enviro);
}

}  // namespace

BuiltTrack BuildTrack(const LevelDatas& d, const TrackBuildOptions& o) {
    BuiltTrack out;
    const GameAssets* assets = AssetsOf(o);
    if (assets) EnviroElement::SetCatalog(assets);
    Skeleton s = MakeSkeleton(d, o);
    const float X = d.xScale, Y = d.yScale;
    eng::KeyedCurve curve = d.curve;
    const bool io = IOModeOf(o);
    for (const LevelPattern& lp : d.patterns) {
        // A pattern that is not found or has no curve is logged and left out; the level is still
        // built, without a span or pieces for it.
        const ObstacleSO* p = ObstacleLibrary::Get(lp.pattern);
        if (!p || p->curve.empty()) {
            eng::LogError(d.file, ": patterns: \"", lp.pattern, "\" could not be loaded; skipped");
            continue;
        }
        const float base = SplicePatternCurve(curve, p->curve, lp.at, X, Y);
        // The pattern's length is already in world units and is not scaled: at 0.25 with xScale
        // 600, no offset and a length of 40, the span is 150 to 190.
        s.spawner->m_patternSpans.push_back({p->name, lp.at * X + d.xOffset, lp.at * X + d.xOffset + p->curve.lastTime()});
        SpawnContext ctx;
        ctx.origin = {lp.at * X + d.xOffset, base * Y + d.yOffset};
        ctx.parent = &s.pieces->transform();
        ctx.ioMode = io;
        const auto pieces = SpawnPatternPieces(*p, ctx);
        out.patternPieces += static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [](auto* x) { return x; }));
        ++out.patternsPlaced;
        for (auto* piece : pieces)
            if (piece)
                if (auto* gem = piece->GetComponentInChildren<Diamond>(true)) out.gems.push_back(gem);
    }
    // Must come before checkpoints, gems and finish, because Height evaluates the spawner's curve,
    // which until now lacks the patterns.
    s.spawner->m_curve = curve;
    const std::string cpTemplate = assets ? assets->templates.checkpoint : "Checkpoint";
    const std::string gemTemplate = assets ? assets->templates.gem : "Diamond";
    for (float at : d.checkpoints) {
        eng::Object* cp = SpawnCheckpoint(&s.pieces->transform(), {at * X + d.xOffset, s.spawner->Height(at) - 0.25f, 0.f},
                                          cpTemplate);
        if (auto* c = cp ? cp->GetComponent<Checkpoint>() : nullptr) {
            out.checkpoints.push_back(c);
            if (o.level) o.level->checkpointList().push_back(c);
        }
    }
    for (const LevelGem& g : d.gems) {
        eng::Object* gem = SpawnDiamond(&s.pieces->transform(),
                                        {g.at * X + d.xOffset, s.spawner->Height(g.at) + g.height, 0.f}, gemTemplate);
        if (auto* dm = gem ? gem->GetComponent<Diamond>() : nullptr) out.gems.push_back(dm);
    }
    Finish(out, s, {d.xOffset + d.finish * X, s.spawner->Height(d.finish), 0.f}, o, d);
    return out;
}

// The template's patterns, checkpoints, gems and finish are not used, and its curve is replaced by
// the generated one.
BuiltTrack BuildRandomTrack(const LevelDatas& d, const TrackBuildOptions& o) {
    BuiltTrack out;
    const GameAssets* assets = AssetsOf(o);
    if (assets) EnviroElement::SetCatalog(assets);
    Skeleton s = MakeSkeleton(d, o);
    // The arrival is the spawner's third fixed child; it is created before the generation.
    TrackBuildOptions later = o;
    // Holds back the ground inside Finish, as the curve is not generated yet; the caller's own
    // setting is applied at the end.
    later.buildGround = false;
    Finish(out, s, {0.f, 0.f, 0.f}, later, d);
    // The hand-made pieces' holder must not sit among the spawner's children; it is the root's.
    s.spawner->GenerateRandom(o.level, false);
    out.finish->transform().SetPosition(s.spawner->GetFinalPosition());
    for (eng::Transform* c : s.spawner->transform().children()) {
        if (auto* cp = c->object().GetComponent<Checkpoint>()) out.checkpoints.push_back(cp);
        for (auto* gem : c->object().GetComponentsInChildren<Diamond>(true)) out.gems.push_back(gem);
    }
    out.patternsPlaced = static_cast<int>(s.spawner->m_usedPatterns.size());
    // Checkpoints are generated children too and are taken off, so this must follow the loop that
    // collects them: 12 children with one checkpoint give 11.
    out.patternPieces = s.spawner->generatedPieceCount() - static_cast<int>(out.checkpoints.size());
    if (o.buildGround) s.spawner->EnviroSwitch(out.enviro);
    return out;
}

bool LoadTrackLevel(const std::string& dataDir, const std::string& name, LevelDatas& out, std::string* error) {
    DataReport report;
    unsigned long long seed = 0;
    const bool generated = IsGeneratedLevelName(name, &seed);
    std::string file = name;
    if (generated) {
        const GameAssets* assets = TrackAssets();
        // A seeded name has no file of its own, so the template supplies the settings.
        file = assets && !assets->randomLevel.empty() ? assets->randomLevel : "levels/random.json";
    }
    const bool ok = LoadLevelDatas(dataDir + "/" + file, file, out, report);
    if (!ok) {
        if (error) *error = report.ErrorText();
        return false;
    }
    // Set after loading, because a successful parse replaces the whole struct. For an ordinary
    // level the seed is still 0.
    out.generated = generated;
    out.seed = seed;
    return true;
}
