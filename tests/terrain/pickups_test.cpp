// Checkpoints, gems, the finish and the IO-mode switch, driven by colliders entering their triggers.
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Display.h>

#include "TerrainFixture.h"
#include "track/pickups/Checkpoint.h"
#include "track/pickups/Diamond.h"
#include "track/pickups/EndLevelTrigger.h"
#include "track/pickups/IOTrapSwapper.h"
#include "track/pickups/PickupFactory.h"
#include "track/pickups/SwapVehicleTrigger.h"

namespace terrain_test {
namespace {

class PickupsTest : public TerrainTest {
protected:
    // Fixes the coin gain, so the expected payouts do not depend on the shipped value.
    PickupsTest() { ShippedConfig().game.softGainByCollectible = 5; }
    // A car-sized body tagged `tag`, resting in the air (no gravity) at x, moved through triggers by hand.
    eng::Object* Car(const char* tag, glm::vec2 pos) {
        eng::Object* o = eng::Object::Create(tag);
        o->SetTag(tag);
        o->transform().SetPosition({pos.x, pos.y, 0.f});
        auto* rb = o->AddComponent<eng::Rigidbody2D>();
        rb->SetGravityScale(0.f);
        o->AddComponent<eng::BoxCollider2D>()->SetSize({3.f, 1.5f});
        return o;
    }
    void MoveTo(eng::Object* o, glm::vec2 p) {
        o->GetComponent<eng::Rigidbody2D>()->SetPosition(p);
        Frames(3);
    }
};

// The text event comes at once on entry, the trigger event a second later; they are counted
// separately so that both the delay and the single firing show.
TEST_F(PickupsTest, CheckpointCountsOnceAndReportsOneSecondLater) {
    eng::Object* cp = SpawnCheckpoint(nullptr, {20.f, 0.f, 0.f});
    int shown = 0, recorded = 0;
    Checkpoint* got = nullptr;
    eng::Subscription a(Checkpoint::OnCheckpointShowTxt, [&] { ++shown; });
    eng::Subscription b(Checkpoint::OnCheckpointTrigger, [&](Checkpoint* c) { ++recorded; got = c; });
    eng::Object* car = Car("Player", {0.f, 2.f});
    MoveTo(car, {20.f, 2.f});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(recorded, 0) << "the respawn point is recorded one second after the pass";
    Seconds(1.1f);
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(got, cp->GetComponent<Checkpoint>());
    // Out and back in: nothing more.
    MoveTo(car, {0.f, 2.f});
    MoveTo(car, {20.f, 2.f});
    // Waits past the one-second delay again, or a second recording still on its way would go
    // unnoticed.
    Seconds(1.5f);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(recorded, 1);
}

TEST_F(PickupsTest, OpponentsNeverPassACheckpoint) {
    eng::Object* cp = SpawnCheckpoint(nullptr, {20.f, 0.f, 0.f});
    int shown = 0;
    eng::Subscription a(Checkpoint::OnCheckpointShowTxt, [&] { ++shown; });
    eng::Object* enemy = Car("Enemy", {0.f, 2.f});
    MoveTo(enemy, {20.f, 2.f});
    Seconds(1.2f);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(cp->GetComponent<Checkpoint>()->triggered());
}

// coins is the expected payout; 0 also means that the gem must stay where it is.
struct GemCase {
    const char* name;
    const char* tag;
    int levelsDone;
    int coins;  // softGainByCollectible = 5
};

class GemTest : public PickupsTest, public ::testing::WithParamInterface<GemCase> {};

TEST_P(GemTest, PaysThePlayerOnly) {
    const GemCase c = GetParam();
    // Must be set before the spawn, as the gem settles then whether it is special.
    trackLevelDoneCountOverride = [&] { return c.levelsDone; };
    eng::Object* gem = SpawnDiamond(nullptr, {10.f, 2.f, 0.f});
    // The gem is held through Ref handles because a collected one is destroyed during the test;
    // alive then turns false, where a plain pointer would dangle.
    eng::Ref<Diamond> d(gem->GetComponent<Diamond>());
    eng::Ref<eng::Object> alive(gem);
    eng::Object* car = Car(c.tag, {0.f, 2.f});
    MoveTo(car, {10.f, 2.f});
    MoveTo(car, {0.f, 2.f});
    MoveTo(car, {10.f, 2.f});  // a second touch pays nothing more
    EXPECT_EQ(level.coins, c.coins);
    EXPECT_EQ(level.gemEvents, c.coins ? 1 : 0);
    Seconds(1.2f);
    const bool collected = c.coins > 0;
    EXPECT_EQ(!alive, collected) << "a collected gem is gone a second later; an untouched one stays";
    // d may be used only for a gem that was not collected; the component goes with its object.
    if (!collected) EXPECT_TRUE(d->collectable);
}

// The gems orbit their pickup when something draws; without graphics they stay put (only seen).
TEST_F(PickupsTest, GemsOrbitOnlyWhenSomethingDraws) {
    // Covers both states in one test: the gems first move under the fixture's own setup, then a
    // display of mode None takes graphics away. The comparison afterwards is exact, so even the
    // smallest movement fails.
    eng::Object* gem = SpawnDiamond(nullptr, {10.f, 2.f, 0.f});
    Diamond* d = gem->GetComponent<Diamond>();
    ASSERT_TRUE(d->m_diamondChildLeft && d->m_diamondChildRight);
    auto at = [&] { return d->m_diamondChildLeft->transform().position(); };
    const glm::vec3 start = at();
    Frames(10);
    const glm::vec3 drawn = at();
    EXPECT_GT(glm::length(drawn - start), 1e-4f) << "with graphics the gems orbit";
    ASSERT_TRUE(eng::Display::Create(engine, {eng::DisplayMode::None, 320, 200, "gems"}));
    Frames(10);
    EXPECT_EQ(at(), drawn) << "without graphics the gems stay put";
}

// A normal gem pays the gain of 5 and a special one three times that, 15. Done counts of 1 and 5
// are special while 0 and 4 are not; the Enemy case uses 1 to show that even a special gem pays an
// opponent nothing.
INSTANTIATE_TEST_SUITE_P(Cases, GemTest,
                         ::testing::Values(GemCase{"Player", "Player", 0, 5}, GemCase{"PlayerSpecial1", "Player", 1, 15},
                                           GemCase{"PlayerSpecial5", "Player", 5, 15}, GemCase{"PlayerPlain4", "Player", 4, 5},
                                           GemCase{"Enemy", "Enemy", 1, 0}, GemCase{"Untagged", "Untagged", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickupsTest, SpecialLevelShowsTheDecoration) {
    trackLevelDoneCountOverride = [] { return 9; };
    eng::Object* gem = SpawnDiamond(nullptr, {10.f, 2.f, 0.f});
    EXPECT_TRUE(gem->GetComponent<Diamond>()->special);
    EXPECT_TRUE(gem->GetComponent<Diamond>()->m_specialLevelSpecificGO->activeSelf());
    trackLevelDoneCountOverride = [] { return 2; };
    eng::Object* plain = SpawnDiamond(nullptr, {30.f, 2.f, 0.f});
    EXPECT_FALSE(plain->GetComponent<Diamond>()->m_specialLevelSpecificGO->activeSelf());
}

// Counts the calls the finish makes through IStoppableCar, so tests can tell a stopped car from
// one left alone.
class StoppableCar : public eng::Component, public IStoppableCar {
public:
    void StopCar() override { ++stops; }
    int stops = 0;
};

// The first car to enter decides the race and uses up the trigger. The player arriving later
// neither wins nor has its car stopped, and the loss is counted once.
TEST_F(PickupsTest, OpponentFirstAtTheFinishLosesEvenIfThePlayerFollows) {
    eng::Object* fin = SpawnFinish(nullptr, {50.f, 0.f, 0.f});
    eng::Object* enemy = Car("Enemy", {0.f, 2.f});
    eng::Object* player = Car("Player", {0.f, 6.f});
    player->AddComponent<StoppableCar>();
    MoveTo(enemy, {50.f, 2.f});
    MoveTo(player, {50.f, 6.f});
    EXPECT_EQ(level.failed, 1);
    EXPECT_FLOAT_EQ(level.failedAt, 50.f);
    EXPECT_EQ(level.won, 0);
    EXPECT_EQ(player->GetComponent<StoppableCar>()->stops, 0);
    EXPECT_TRUE(fin->GetComponent<EndLevelTrigger>()->isTriggered());
}

TEST_F(PickupsTest, PlayerFirstWinsAndStopsItsCar) {
    SpawnFinish(nullptr, {50.f, 0.f, 0.f});
    eng::Object* player = Car("Player", {0.f, 2.f});
    auto* stop = player->AddComponent<StoppableCar>();
    eng::Object* enemy = Car("Enemy", {0.f, 6.f});
    MoveTo(player, {50.f, 2.f});
    MoveTo(enemy, {50.f, 6.f});
    EXPECT_EQ(level.won, 1);
    EXPECT_EQ(level.failed, 0);
    EXPECT_EQ(stop->stops, 1);
}

// Without a component that can be stopped, the finish falls back on locking the body itself; the
// constraints must equal FreezeAll exactly.
TEST_F(PickupsTest, PlayerBodyWithoutACarIsFrozen) {
    SpawnFinish(nullptr, {50.f, 0.f, 0.f});
    eng::Object* player = Car("Player", {0.f, 2.f});
    MoveTo(player, {50.f, 2.f});
    EXPECT_EQ(level.won, 1);
    EXPECT_EQ(player->GetComponent<eng::Rigidbody2D>()->constraints(), static_cast<std::uint32_t>(eng::FreezeAll));
}

TEST_F(PickupsTest, OtherCollidersLeaveTheFinishArmedAndRetryRearms) {
    eng::Object* fin = SpawnFinish(nullptr, {50.f, 0.f, 0.f});
    auto* end = fin->GetComponent<EndLevelTrigger>();
    eng::Object* rock = Car("Untagged", {0.f, 2.f});
    MoveTo(rock, {50.f, 2.f});
    EXPECT_FALSE(end->isTriggered());
    eng::Object* player = Car("Player", {0.f, 6.f});
    MoveTo(player, {50.f, 6.f});
    EXPECT_EQ(level.won, 1);
    end->Retry();
    // Retry is called while the car is still inside, so it has to leave and come back to enter the
    // trigger anew.
    MoveTo(player, {0.f, 6.f});
    MoveTo(player, {50.f, 6.f});
    EXPECT_EQ(level.won, 2);
}

// io is the expected result: whether the IO set is shown and the single set hidden.
struct SwapCase {
    const char* name;
    int fakeMulti;
    bool tournament;
    bool io;
};

class IOSwapTest : public PickupsTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(IOSwapTest, ShowsTheSetOfTheMode) {
    const SwapCase c = GetParam();
    // The configuration is shared with other tests, so the old value is put back at the end.
    const int saved = ShippedConfig().game.cohortFakeMulti;
    ShippedConfig().game.cohortFakeMulti = c.fakeMulti;
    ITrackLevel::isInTournament = [&] { return c.tournament; };
    eng::Object* single = eng::Object::Create("Single");
    eng::Object* io = eng::Object::Create("IO");
    eng::Object* host = eng::Object::Create("Swapper");
    host->SetActive(false);  // wakes when activated, once its lists are set
    auto* sw = host->AddComponent<IOTrapSwapper>();
    sw->m_singleModeObjects = {single};
    sw->m_iOModeObjects = {io};
    host->SetActive(true);
    EXPECT_EQ(single->activeSelf(), !c.io);
    EXPECT_EQ(io->activeSelf(), c.io);
    ShippedConfig().game.cohortFakeMulti = saved;
}

// Either condition alone is enough for IO mode: a nonzero cohort setting or a running tournament.
INSTANTIATE_TEST_SUITE_P(Modes, IOSwapTest,
                         ::testing::Values(SwapCase{"Single", 0, false, false}, SwapCase{"FakeMulti", 1, false, true},
                                           SwapCase{"Tournament", 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickupsTest, SwapVehicleFiresOnceWithThePosition) {
    eng::Object* t = eng::Object::Create("Swap");
    t->transform().SetPosition({30.f, 2.f, 0.f});
    t->AddComponent<eng::BoxCollider2D>()->SetTrigger(true);
    t->AddComponent<SwapVehicleTrigger>();
    int fired = 0;
    glm::vec2 at{0.f};
    eng::Subscription s(SwapVehicleTrigger::OnSwapVehicle, [&](glm::vec2 p) { ++fired; at = p; });
    eng::Object* player = Car("Player", {0.f, 2.f});
    MoveTo(player, {30.f, 2.f});
    EXPECT_EQ(fired, 1);
    EXPECT_NEAR(at.x, 30.f, 1e-3f);
    // The trigger is gone after firing, so looking it up by name finds nothing.
    EXPECT_EQ(eng::Object::Find("Swap"), nullptr);
}

TEST_F(PickupsTest, MoneyPaysOnceForACornbag) {
    eng::Object* m = eng::Object::Create("Money");
    m->transform().SetPosition({40.f, 2.f, 0.f});
    auto* trig = m->AddComponent<eng::BoxCollider2D>();
    trig->SetTrigger(true);
    auto* money = m->AddComponent<CollectibleMoney>();
    money->m_collider = trig;
    money->m_value = 25.f;
    int paid = 0;
    float value = 0.f;
    eng::Subscription s(CollectibleMoney::OnMoneyEarned, [&](float v, glm::vec3) { ++paid; value = v; });
    eng::Object* player = Car("Player", {0.f, 2.f});
    MoveTo(player, {40.f, 2.f});
    // The player touches the money first and gets nothing; the body tagged Cornbag is the one that
    // is paid.
    EXPECT_EQ(paid, 0);
    eng::Object* bag = Car("Cornbag", {0.f, 6.f});
    MoveTo(bag, {40.f, 2.f});
    EXPECT_EQ(paid, 1);
    EXPECT_FLOAT_EQ(value, 25.f);
    // Switching the collider off keeps the next body from being paid again.
    EXPECT_FALSE(trig->enabled());
}

}  // namespace
}  // namespace terrain_test
