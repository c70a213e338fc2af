#pragma once
// A running engine (fixed steps, physics, tweens) with the shipped catalog and configuration, and a
// stand-in for the race level that records what the track tells it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/physics/Physics2D.h>
#include <engine/tween/Tween.h>

#include "core/Random.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "track/obstacles/ObstacleSO.h"
#include "track/pickups/Checkpoint.h"
#include "track/terrain/TrackEnviro.h"
#include "track/terrain/TrackLevel.h"

namespace terrain_test {

inline const std::string kData = RIDGE_SOURCE_DATA_DIR;
inline const std::string kFixtures = std::string(RIDGE_TEST_FIXTURES) + "/terrain";

// Loaded once: the catalog is large and never changes.
inline const GameAssets& ShippedAssets() {
    static GameAssets* a = [] {
        auto* g = new GameAssets();
        std::string err;
        // A failed load marks the test that happened to ask first. The object is kept all the
        // same, and later calls do not load again.
        EXPECT_TRUE(g->Load(kData, &err)) << err;
        return g;
    }();
    return *a;
}

// Handed out as non-const and shared, so a change made by one test stays for the later ones in the
// same process.
inline GameConfig& ShippedConfig() {
    static GameConfig* c = [] {
        auto* g = new GameConfig();
        std::string err;
        EXPECT_TRUE(g->Load(kData, &err)) << err;
        return g;
    }();
    return *c;
}

class StandInLevel : public ITrackLevel {
public:
    // Keeps the sum and the number of calls apart: amounts of 5 and 10 give 15 coins and 2 gem
    // events.
    void AddLevelCurrency(int amount) override { coins += amount; ++gemEvents; }
    void OnLevelWon() override { ++won; }
    void OnLevelFailed(float x) override { ++failed; failedAt = x; }
    std::vector<eng::Ref<Checkpoint>>& checkpointList() override { return checkpoints; }
    int coins = 0, gemEvents = 0, won = 0, failed = 0;
    float failedAt = 0.f;
    std::vector<eng::Ref<Checkpoint>> checkpoints;
};

class TerrainTest : public ::testing::Test {
protected:
    TerrainTest() : engine(Cfg()) {
        // The engine takes ownership; `world` is a plain pointer that is good only while the
        // engine lives.
        world = engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine.AddSystem(std::make_unique<eng::TweenManager>());
        eng::Files::SetAssetsPath(kData);
        // The library is static, so patterns loaded by an earlier test are dropped before this one
        // begins.
        ObstacleLibrary::Clear();
        SetTrackAssets(&ShippedAssets());
        SetTrackConfigOverride(&ShippedConfig());
        ITrackLevel::current = &level;
        ITrackLevel::isInTournament = nullptr;
        // A fixed seed makes the random draws repeat from run to run.
        Random::Shared().Seed(1234);
        engine.Frame(0);
    }
    ~TerrainTest() override {
        ITrackLevel::current = nullptr;
        SetTrackAssets(nullptr);
        SetTrackConfigOverride(nullptr);
        trackLevelDoneCountOverride = nullptr;
        ObstacleLibrary::Clear();
    }
    static eng::EngineConfig Cfg() {
        eng::EngineConfig c;
        c.fixedDt = true;
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0);
    }
    // Counts 60 frames to the second and rounds to the nearest: 0.33 s is 19.8 frames, which
    // becomes 20.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }

    eng::Engine engine;
    eng::PhysicsWorld* world = nullptr;
    StandInLevel level;
};

}  // namespace terrain_test
