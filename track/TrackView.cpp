/*
 * Builds a level's track for viewing and points a camera at one stretch of it.
 * RegisterTrackViewScene checks the range, the data and the level up front, then registers a scene
 * whose loading calls BuildTrackView. That makes sure a catalog is available, builds the track,
 * announces the environment so that the ground exists, samples the ground heights and derives the
 * camera from them. The background comes last because it needs the camera distance and the lowest
 * ground height. Catalog and configuration live in one static holder, reused while the data folder
 * stays the same.
 */
#include "track/TrackView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/gtc/constants.hpp>

#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Scene.h>
#include <engine/Str.h>
#include <engine/render/Camera.h>
#include <engine/render/Material.h>

#include "core/ApplicationManager.h"
#include "core/Random.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "track/parallax/Background.h"
#include "track/parallax/Parallax.h"
#include "track/terrain/EnviroSpawner.h"
#include "track/terrain/TrackBuilder.h"
#include "track/terrain/TrackEnviro.h"
#include "track/terrain/TrackLevel.h"

namespace {

std::string DataDirOf(const TrackViewOptions& o) { return o.dataDir.empty() ? eng::Files::AssetsPath() : o.dataDir; }

// Without a running application the view reads its own catalog and configuration once.
struct ViewData {
    std::string dir;
    std::unique_ptr<GameAssets> assets;
    std::unique_ptr<GameConfig> config;
};

// Created on first use and kept until the program ends, because SetTrackAssets and
// SetTrackConfigOverride are given bare pointers to what it owns.
ViewData& Data() {
    static ViewData d;
    return d;
}

// The running application's data serves only when the requested folder is the default one; any
// other folder gets its own load. A catalog that fails to load is an error, while a configuration
// that fails only logs a warning.
bool EnsureData(const std::string& dir, std::string* error) {
    if (ApplicationManager::isInitialized() && DataDirOf({}) == dir) return true;
    ViewData& d = Data();
    if (d.assets && d.dir == dir) return true;
    // Loaded into a local first, so a failed load leaves the data of an earlier folder in place.
    auto assets = std::make_unique<GameAssets>();
    std::string err;
    if (!assets->Load(dir, &err)) {
        if (error) *error = eng::Cat("catalog: ", err);
        return false;
    }
    auto config = std::make_unique<GameConfig>();
    if (!config->Load(dir, &err)) eng::LogWarning("Track view: configuration not loaded, defaults used: ", err);
    d.dir = dir;
    d.assets = std::move(assets);
    d.config = std::move(config);
    SetTrackAssets(d.assets.get());
    SetTrackConfigOverride(d.config.get());
    return true;
}

}  // namespace

bool BuildTrackView(const TrackViewOptions& o, eng::Camera* camera, BuiltTrack* outTrack, std::string* error) {
    const std::string dir = DataDirOf(o);
    if (!EnsureData(dir, error)) return false;
    LevelDatas level;
    if (!LoadTrackLevel(dir, o.level, level, error)) return false;

    TrackBuildOptions opts;
    opts.assets = TrackAssets();
    opts.config = &TrackConfig();
    opts.buildGround = false;  // built below, when the environment is announced
    BuiltTrack track;
    if (level.generated) {
        // Seeded right before the build so that the same level seed starts from the same random
        // sequence.
        Random::Shared().Seed(level.seed);
        track = BuildRandomTrack(level, opts);
    } else {
        track = BuildTrack(level, opts);
    }
    if (!track) {
        if (error) *error = "the level could not be built";
        return false;
    }
    EnviroSpawner& sp = *track.spawner;
    // Announce the environment as the race level does: the spawner builds the ground and the
    // obstacle pieces dress themselves.
    LevelEnviroTypeUpdate().Raise(track.enviro);

    if (!camera) {
        eng::Object* camObj = eng::Object::Create("Main Camera");
        camera = camObj->AddComponent<eng::Camera>();
    }
    camera->fieldOfView = 35.f;
    camera->nearClip = 0.5f;
    camera->farClip = 2000.f;

    // Frame the stretch: its ground heights, trees above, the foot of the ground below.
    const float from = std::clamp(o.from, 0.f, 1.f), to = std::clamp(o.to, from + 1e-3f, 1.f);
    float lo = 1e9f, hi = -1e9f;
    // Takes 65 evenly spaced samples, both ends included; a bump narrower than one step can be
    // missed.
    for (int i = 0; i <= 64; ++i) {
        const float t = from + (to - from) * static_cast<float>(i) / 64.f;
        const float h = sp.Height(t);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    const float x0 = sp.m_xOffset + from * sp.m_xScale, x1 = sp.m_xOffset + to * sp.m_xScale;
    const float aspect = std::max(0.5f, camera->aspect());
    const float tanHalf = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    const float halfW = (x1 - x0) * 0.5f * 1.04f;
    // The larger need wins: the width with a 4% margin, or half the height range plus 9. A stretch
    // 200 long at aspect 2 has halfW 104 and so halfH 52; with heights 0 to 10 the other term is
    // 14, so 52 stands and the distance is about 165.
    const float halfH = std::max(halfW / aspect, (hi - lo) * 0.5f + 9.f);
    const float distance = halfH / tanHalf;
    const float pitch = 10.f;  // look slightly down onto the road
    // Keep the foot of the ground in the picture's bottom edge: on a wide stretch the track sits low
    // under a tall sky rather than floating above the void.
    const float targetY = std::max((lo + hi) * 0.5f + 3.f, lo - 14.f + halfH);
    const glm::vec3 target{(x0 + x1) * 0.5f, targetY, 0.f};
    // A unit vector from the target back to the camera, raised by the same pitch the camera is
    // then turned down by, so the target stays in the middle of the picture.
    const glm::vec3 dirToCam{0.f, std::sin(glm::radians(pitch)), -std::cos(glm::radians(pitch))};
    camera->transform().SetPosition(target + dirToCam * distance);
    camera->transform().SetEulerAngles({pitch, 0.f, 0.f});

    const GameAssets* assets = TrackAssets();
    if (assets && !assets->listEnviroRealist.empty()) {
        const Enviro& env = assets->GetEnviro(track.enviro);
        BackgroundFrame frame;
        frame.trackLength = (x1 - x0);
        frame.groundY = lo;
        // The camera sits on a slope, so only the horizontal part of its distance counts as depth.
        frame.cameraDistance = distance * std::cos(glm::radians(pitch));
        eng::Object* bg = BuildBackground(env.backgroundGO, *camera, frame);
        for (auto* pe : bg->GetComponentsInChildren<ParallaxElement>()) pe->SetupParallax();
        // Scenery light: warmer or colder with the sky.
        eng::Lighting().ambient = glm::mix(eng::Color{0.5f, 0.52f, 0.56f, 1.f}, env.backgroundGO.skyBottom, 0.25f);
    }
    if (outTrack) *outTrack = track;
    eng::LogInfo("Track view: ", o.level, " from ", from, " to ", to, " (", track.patternsPlaced, " patterns, ",
                 track.gems.size(), " gems, ", track.checkpoints.size(), " checkpoints)");
    return true;
}

int RegisterTrackViewScene(const TrackViewOptions& options, std::string* error) {
    if (options.level.empty()) {
        if (error) *error = "no level given";
        return -1;
    }
    // Written as a negated condition so that NaN is refused too: comparisons with NaN are false.
    if (!(options.from >= 0.f && options.to <= 1.f && options.from < options.to)) {
        if (error) *error = eng::Cat("track range must satisfy 0 <= from < to <= 1, got ", options.from, ":", options.to);
        return -1;
    }
    const std::string dir = DataDirOf(options);
    if (!EnsureData(dir, error)) return -1;
    // Loaded only to report a bad level now; the result is dropped and the scene loads the level
    // again.
    LevelDatas probe;
    if (!LoadTrackLevel(dir, options.level, probe, error)) return -1;
    // The options are captured by value because the lambda runs later, when the caller's object
    // may be gone. With no caller left to tell, a build error goes to the log.
    eng::Scenes::Register(kTrackViewSceneIndex, {"TrackView", {}, [options] {
                                                     std::string err;
                                                     if (!BuildTrackView(options, nullptr, nullptr, &err))
                                                         eng::LogError("Track view: ", err);
                                                 }});
    return kTrackViewSceneIndex;
}
