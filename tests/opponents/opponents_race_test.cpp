// Opponents on the test track: spawned on the grid, driving themselves, ranked with a stand-in
// player, tagged, silenced at the end of the race.
#include <algorithm>
#include <cstdlib>

#include <engine/audio/AudioListener.h>
#include <engine/audio/AudioSource.h>
#include <engine/audio/AudioSource.h>
#include <engine/render/Camera.h>
#include <engine/ui/Text.h>

#include "car/CarFixture.h"
#include "core/Random.h"
#include "race/Level.h"
#include "race/opponents/AutomatedCarController.h"
#include "race/opponents/FakeId.h"
#include "race/opponents/NicknameGenerator.h"
#include "race/opponents/OpponentRules.h"
#include "race/opponents/OpponentSpawner.h"

using namespace car_test;

namespace {

struct OpponentWorld : CarWorld {
    OpponentWorld() {
        config.game.cohortFakeMulti = 1;  // IO mode: tags receive the ranks
        config.game.opponentsOffset = {10.f, 0.f, 5.f};
        NicknameGenerator::LoadFromText("Ace\nBolt\nComet\n");
        const char* seed = std::getenv("RIDGE_TEST_SEED");
        Random::Shared().Seed(seed ? std::strtoull(seed, nullptr, 10) : 12345u);
    }
    ~OpponentWorld() { NicknameGenerator::Clear(); }

    std::vector<CarController*> SpawnGrid(int count, int cohortNewAI = 0, bool tournament = false,
                                          std::vector<SpawnedOpponent>* parts = nullptr) {
        config.game.cohortNewAI = cohortNewAI;
        labels = eng::Object::Create("Labels");
        OpponentSpawnContext ctx;
        ctx.labels = &labels->transform();
        ctx.content = &ops;
        ctx.player = player;
        ctx.arrival = {300.f, 0.f};
        ctx.tournament = tournament;
        ctx.count = count;
        std::vector<CarController*> out = SpawnOpponents(ctx, parts);
        engine->Frame(0);
        return out;
    }

    // One opponent of controller T with the stock looks, index 0, racing towards x 300.
    template <class T>
    T* SpawnOne(float x) {
        auto* o = car_factory::Create<T>(nullptr, {x, 3.f}, 0.f, &ops, 5.f);
        const auto& e = car_factory::FallbackEntry;
        o->Init(e(UnlockableContentType::CAR), e(UnlockableContentType::BODY), e(UnlockableContentType::WHEEL),
                e(UnlockableContentType::FLAG));
        o->SetAISpecificSettings(player, {300.f, 0.f}, 0);
        return o;
    }

    void Rank(std::vector<CarController*>& cars) {
        if (Level::Rerank(cars, [](CarController* c) { return c->position().x; }))
            for (int i = 0; i < static_cast<int>(cars.size()); ++i)
                cars[static_cast<size_t>(i)]->UpdateRank(static_cast<int>(cars.size()) - i);
    }

    CarController* player = nullptr;
    eng::Object* labels = nullptr;
};

TEST(OpponentRace, TwoOpponentsDriveAndTheRankingFollowsThem) {
    OpponentWorld w;
    w.Track({.length = 500.f, .ramp = false});
    w.player = w.Spawn({0.f, 3.f});
    std::vector<SpawnedOpponent> parts;
    std::vector<CarController*> opponents = w.SpawnGrid(2, 0, false, &parts);
    ASSERT_EQ(opponents.size(), 2u);

    // Side by side ahead of the player, on the opponents' lane.
    EXPECT_NEAR(opponents[0]->position().x, 10.f, 0.6f);
    EXPECT_NEAR(opponents[1]->position().x, 20.f, 0.6f);
    EXPECT_FLOAT_EQ(opponents[0]->transform().position().z, 5.f);
    for (const SpawnedOpponent& p : parts) {
        EXPECT_TRUE(p.startLine);
        ASSERT_TRUE(p.tag);
        EXPECT_TRUE(p.tag->nickname() == "ACE" || p.tag->nickname() == "BOLT" || p.tag->nickname() == "COMET")
            << p.tag->nickname();
    }
    auto* first = dynamic_cast<AutomatedCarController*>(opponents[0]);
    auto* second = dynamic_cast<AutomatedCarController*>(opponents[1]);
    ASSERT_TRUE(first && second);
    EXPECT_FLOAT_EQ(first->m_aiSpeed, 0.6f);
    EXPECT_FLOAT_EQ(second->m_aiSpeed, 0.7f);

    std::vector<CarController*> cars{w.player, opponents[0], opponents[1]};
    for (int i = 0; i < 3; ++i) cars[static_cast<size_t>(i)]->UpdateRank(3 - i);
    EXPECT_EQ(parts[1].tag->m_rank, 1);

    // The stand-in player waits; the opponents set off alone.
    const float start0 = opponents[0]->position().x, start1 = opponents[1]->position().x;
    w.Seconds(4.0);
    EXPECT_GT(opponents[0]->position().x, start0 + 3.f);
    EXPECT_GT(opponents[1]->position().x, start1 + 3.f);
    EXPECT_TRUE(opponents[0]->isMoving);

    // Whatever row the pace table gives, the factor matches the table for where the car is and
    // the top speed scales with it.
    w.Seconds(4.0);
    for (CarController* o : opponents) {
        auto* ai = static_cast<AutomatedCarController*>(o);
        const float x = o->position().x;
        EXPECT_FLOAT_EQ(ai->m_aiSpeed, opponent_rules::Classic(x, w.player->position().x, x / 300.f, ai->m_aiRank).speed);
        EXPECT_LE(o->rigidBody->velocity().x, ai->m_maxSpeed * ai->m_aiSpeed + 0.3f);
    }

    // Far ahead of a player who does not move, they crawl (0.1 of their top speed, 10).
    for (int i = 0; i < 2; ++i) {
        const float x = 45.f + 10.f * static_cast<float>(i);
        CarWorld::Place(*opponents[static_cast<size_t>(i)], {x, CarTestTrack::SurfaceY(w.trackOptions, x) + 1.2f});
    }
    w.Seconds(3.0);
    for (CarController* o : opponents) {
        auto* ai = static_cast<AutomatedCarController*>(o);
        EXPECT_GT(o->position().x, w.player->position().x + 25.f);
        EXPECT_FLOAT_EQ(ai->m_aiSpeed, 0.1f);
        EXPECT_LE(o->rigidBody->velocity().x, ai->m_maxSpeed * 0.1f + 0.3f);
    }
    w.Rank(cars);
    EXPECT_EQ(cars.front(), w.player);

    // The player catches up and passes: the ranking and the tags follow.
    CarWorld::Place(*w.player, {opponents[1]->position().x + 30.f, CarTestTrack::SurfaceY(w.trackOptions, opponents[1]->position().x + 30.f) + 1.2f});
    w.Frames(2);
    w.Rank(cars);
    EXPECT_EQ(cars.back(), w.player);
    EXPECT_EQ(parts[0].tag->m_rank + parts[1].tag->m_rank, 5);  // ranks 2 and 3 in some order
    EXPECT_TRUE(w.player->crown()->activeSelf());
    EXPECT_FALSE(opponents[0]->crown()->activeSelf());

    // Trailing by more than 25 they go flat out again.
    w.Seconds(1.0);
    EXPECT_FLOAT_EQ(first->m_aiSpeed, 1.f);
}

TEST(OpponentRace, TheCohortAndTheTournamentPickTheController) {
    struct Case { int cohortNewAI; bool tournament; const char* kind; };
    const Case cases[] = {{0, false, "classic"}, {1, false, "newer"}, {0, true, "tournament"}, {1, true, "tournament"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        OpponentWorld w;
        w.Track({.ramp = false});
        w.player = w.Spawn({0.f, 3.f});
        std::vector<CarController*> o = w.SpawnGrid(1, c.cohortNewAI, c.tournament);
        ASSERT_EQ(o.size(), 1u);
        const bool isNew = dynamic_cast<NewAutomatedCarController*>(o[0]) != nullptr;
        const bool isTour = dynamic_cast<TournamentAutomatedCarController*>(o[0]) != nullptr;
        EXPECT_EQ(isNew, std::string(c.kind) == "newer");
        EXPECT_EQ(isTour, std::string(c.kind) == "tournament");
        EXPECT_TRUE(o[0]->IsOpponent());
        EXPECT_EQ(o[0]->object().tag(), "Enemy");
    }
}

TEST(OpponentRace, NewerOpponentStartsSlowAndThrowsABackflipWhenFarAhead) {
    OpponentWorld w;
    w.Track({.length = 500.f, .ramp = false});
    w.player = w.Spawn({0.f, 3.f});
    auto opponents = w.SpawnGrid(1, 1);
    auto* ai = dynamic_cast<NewAutomatedCarController*>(opponents[0]);
    ASSERT_TRUE(ai);
    // No level done yet: the figure of a new player, in this game's units, slowed for the first race.
    const OpponentTuning& newer = opponent_templates::Tuning(OpponentKind::Newer);
    EXPECT_FLOAT_EQ(ai->m_maxSpeed, 3.5f * newer.maxSpeedScale * newer.firstRaceScale);
    EXPECT_EQ(ai->m_flipCount, 5);
    // Put it 40 ahead of the standing player: the first fall comes at once, the next after 5 s.
    CarWorld::Place(*ai, {45.f, CarTestTrack::SurfaceY(w.trackOptions, 45.f) + 1.2f});
    w.Seconds(1.0);
    EXPECT_EQ(ai->m_flipCount, 4);
    w.Seconds(3.0);
    EXPECT_EQ(ai->m_flipCount, 4);
    EXPECT_GT(ai->m_lastFlipTimer, 0.f);
}

TEST(OpponentRace, SpawnSkipsSlotsWithoutGroundAndRespawnRetargets) {
    OpponentWorld w;
    w.Track({.startX = -20.f, .length = 45.f, .ramp = false});  // ground ends at x = 25
    w.player = w.Spawn({0.f, 3.f});
    auto opponents = w.SpawnGrid(4);
    EXPECT_EQ(opponents.size(), 2u);  // x 10 and 20 have ground, 30 and 40 do not

    CarController* replacement = car_factory::SpawnPlayerCar(&w.ops, nullptr, {5.f, 3.f});
    RetargetOpponents(opponents, replacement, {400.f, 0.f});
    for (CarController* o : opponents) {
        auto* ai = static_cast<AutomatedCarController*>(o);
        EXPECT_EQ(ai->playerCar(), replacement);
        EXPECT_FLOAT_EQ(ai->arrival().x, 400.f);
    }
    EXPECT_FLOAT_EQ(static_cast<AutomatedCarController*>(opponents[1])->m_aiSpeed, 0.7f);  // settings kept

    ASSERT_TRUE(MoveOpponentsTo(opponents, {2.f, 20.f}, 5.f));
    for (CarController* o : opponents) EXPECT_NEAR(o->position().x, 2.f, 1e-3f);
}

// The player hears from its own car; the opponents' motors fade with their distance to it.
TEST(OpponentRace, OpponentMotorsAreHeardFromThePlayersCar) {
    OpponentWorld w;
    w.Track({.length = 200.f, .ramp = false});
    w.player = w.Spawn({0.f, 3.f});
    auto opponents = w.SpawnGrid(2);
    ASSERT_EQ(opponents.size(), 2u);
    ASSERT_TRUE(eng::AudioListener::Active());
    EXPECT_EQ(&eng::AudioListener::Active()->object(), &w.player->object());
    EXPECT_FLOAT_EQ(w.player->audioLow()->spatialBlend, 0.f) << "the player's own motor is not attenuated";
    for (CarController* o : opponents)
        for (eng::AudioSource* s : {o->audioLow(), o->audioHigh(), o->audioRoadContact()}) {
            ASSERT_TRUE(s);
            EXPECT_FLOAT_EQ(s->spatialBlend, 1.f);
        }
    w.Frames(2);
    // Opponent 1 stands 20 units from the player, beyond the full-volume range.
    EXPECT_LT(opponents[1]->audioLow()->spatialGain(), 1.f);
    EXPECT_GT(opponents[1]->audioLow()->spatialGain(), 0.f);
    EXPECT_GE(opponents[0]->audioLow()->spatialGain(), opponents[1]->audioLow()->spatialGain());
}

TEST(OpponentRace, EndOfRaceFadesTheMotorsOut) {
    OpponentWorld w;
    w.Track({.ramp = false});
    w.player = w.Spawn({0.f, 3.f});
    auto opponents = w.SpawnGrid(1);
    w.Seconds(1.0);
    eng::AudioSource* low = opponents[0]->audioLow();
    low->SetVolume(0.5f);
    ASSERT_TRUE(opponents[0]->isMoving);
    w.racing = false;
    Level::OnEndLevel.Raise();
    w.Seconds(0.7);
    EXPECT_NEAR(low->volume(), 0.f, 1e-4f);
    // No longer driven: it rolls to a stop instead of sliding on with locked wheels.
    EXPECT_FALSE(opponents[0]->isMoving);
    w.Seconds(3.0);
    EXPECT_NEAR(opponents[0]->rigidBody->velocity().x, 0.f, 0.1f);
}

}  // namespace

namespace {

TEST(OpponentRace, ClassicOpponentOnItsRoofRollsBackOver) {
    OpponentWorld w;
    w.Track({.length = 300.f, .ramp = false});
    w.player = w.Spawn({0.f, 3.f});
    // The stock body: some catalog bodies with a wide flat roof (dune_viper) lie too stably for the
    // recovery torque, and an opponent never fails the race for it.
    auto* o = w.SpawnOne<AutomatedCarController>(40.f);
    // In view, so it has to right itself: a stranded car out of view would be set back on its wheels.
    eng::Object* cam = eng::Object::Create("Camera");
    cam->AddComponent<eng::Camera>();
    cam->transform().SetPosition({40.f, 4.f, -25.f});
    w.Frames(1);
    CarWorld::Place(*o, {40.f, CarTestTrack::SurfaceY(w.trackOptions, 40.f) + 1.6f}, 180.f);
    bool noted = false, upright = false;
    for (int i = 0; i < 12 * 60 && !upright; ++i) {
        w.Frames(1);
        noted = noted || o->timeStartStay != -1.0;
        const float z = o->transform().eulerAngles().z;
        upright = std::fabs(eng::Mathf::DeltaAngle(z, 0.f)) < 30.f && o->frontTire()->contactCount > 0;
    }
    EXPECT_TRUE(noted) << "lying still on its roof starts the stuck timer";
    EXPECT_TRUE(upright) << "the recovery torque rolls it back onto its wheels";
}

// A newer opponent has no recovery of its own: lying on its roof out of view for 4 s it is put back
// on its wheels a little further on; in view it is left where it lies.
TEST(OpponentRace, AStrandedOpponentOutOfViewIsSetBackOnItsWheels) {
    for (const bool inView : {false, true}) {
        OpponentWorld w;
        w.Track({.length = 300.f, .ramp = false});
        w.player = w.Spawn({0.f, 3.f});
        auto* o = w.SpawnOne<NewAutomatedCarController>(60.f);
        eng::Object* cam = eng::Object::Create("Camera");
        cam->AddComponent<eng::Camera>();
        cam->transform().SetPosition({inView ? 60.f : -400.f, 4.f, -25.f});
        w.Frames(1);
        CarWorld::Place(*o, {60.f, CarTestTrack::SurfaceY(w.trackOptions, 60.f) + 1.6f}, 180.f);
        w.Seconds(AutomatedCarController::kStrandedSeconds + 1.f);
        const float z = eng::Mathf::DeltaAngle(o->transform().eulerAngles().z, 0.f);
        if (inView) {
            EXPECT_GT(std::fabs(z), 90.f) << "still on its roof while the player can see it";
            EXPECT_GE(o->strandedTime(), AutomatedCarController::kStrandedSeconds);
        } else {
            EXPECT_LT(std::fabs(z), 20.f) << "back on its wheels";
            EXPECT_GT(o->position().x, 60.f) << "a little further on";
            EXPECT_LT(o->position().x, 60.f + AutomatedCarController::kStrandedSearch + 5.f);
        }
    }
}

TEST(OpponentRace, ALeaderStandingOnItsWheelsIsWaitingNotStranded) {
    OpponentWorld w;
    w.Track({.length = 300.f, .ramp = false});
    w.player = w.Spawn({0.f, 3.f});
    auto* o = w.SpawnOne<NewAutomatedCarController>(60.f);
    w.Frames(1);
    CarWorld::Place(*o, {60.f, CarTestTrack::SurfaceY(w.trackOptions, 60.f) + 1.f});
    o->rigidBody->SetBodyType(eng::RigidbodyType2D::Kinematic);  // held still, upright, ahead
    w.Seconds(AutomatedCarController::kStrandedSeconds + 1.f);
    EXPECT_NEAR(o->position().x, 60.f, 0.5f);
}

}  // namespace
