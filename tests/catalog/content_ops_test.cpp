// Ownership, equipment, random picks, upgrades and the purchase badges, on a small hand-built
// catalog so every case can say exactly which entries exist.
#include <gtest/gtest.h>

#include <map>

#include <engine/Files.h>
#include <engine/Str.h>

#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "support/TestSupport.h"

namespace {

using Kind = UnlockableContentType;

// Builds one catalog array from claim types alone. Each entry's index equals its position, which
// lets the tests use a drawn index as a subscript, and the id doubles as the name. No entry is
// marked as owned here; ownership lives in the saved record.
std::vector<UnlockableContentScriptable> Entries(Kind kind, std::initializer_list<ClaimType> claims) {
    std::vector<UnlockableContentScriptable> out;
    for (ClaimType c : claims) {
        auto& e = out.emplace_back();
        e.contentType = kind;
        e.claimType = c;
        // The entry is already in the vector when the size is read, so its position is size minus
        // one: the first entry sees size 1 and gets index 0.
        e.index = static_cast<int>(out.size()) - 1;
        e.id = eng::Cat(ToString(kind), "_", e.index);
        e.name = e.id;
    }
    return out;
}

CarStats Stats(float ws, float acc, float fr, std::vector<float> gauges) {
    CarStats s;
    s.wheelSpeed = ws;
    s.acceleration = acc;
    s.friction = fr;
    s.listStats = std::move(gauges);
    return s;
}

class ContentOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Files::SetPersistentDataPath(dir.path());
        using C = ClaimType;
        // With index 0 owned and the RV, Premium, VIP and Tournament entries out of the draw, this
        // leaves bodies 1, 3 and 6, wheel 1, flags 1 to 3 and effect 1. The counts and indexes
        // expected below follow from this layout, so changing a claim type here means working them
        // out again.
        assets.bodies = Entries(Kind::BODY, {C::Shop, C::Shop, C::RV, C::Shop, C::Tournament, C::VIP, C::Shop});
        assets.wheels = Entries(Kind::WHEEL, {C::Shop, C::Shop, C::Premium});
        assets.flags = Entries(Kind::FLAG, {C::Shop, C::Shop, C::Shop, C::Shop});
        assets.effects = Entries(Kind::FX, {C::Shop, C::Shop});
        assets.cars = Entries(Kind::CAR, {C::Shop, C::Shop, C::Shop, C::VIP});
        // Indexed by car.index, so it needs one price for each car above. Only cars 1 and 2 have a
        // price; car 0 is the starting car and car 3 is VIP.
        const int prices[] = {0, 1000, 5000, 0};
        for (auto& car : assets.cars) {
            car.carPrice = prices[car.index];
            // The two records are the stats at the lowest and at the highest level. With two
            // upgrades, level 1 is the midpoint: wheel speed 120 between 100 and 140.
            car.carDatas.listCarStats = {Stats(100, 200, 8, {0.2f, 0.4f}), Stats(140, 300, 12, {0.6f, 0.8f})};
        }
        assets.listNationInfos.resize(8);
        config.game.carUpgradeCount = 2;
        // One price for each upgrade step, so the length goes with carUpgradeCount.
        config.game.upgradePricesArray = {400, 900};
        config.game.firstBuyPrice = 300;
        config.game.classicBuyPrice = 750;
        // Wiring comes before Clean() so that each test starts with a cleared dirty mark, whatever
        // the wiring touched. The persistent path is set earlier still, because Clean() writes the
        // record.
        ops.WireHolder();
        Clean();
    }

    // Writes the record so the dirty mark starts cleared.
    void Clean() {
        // A failed ASSERT leaves only this helper, not the test that called it. When it fails
        // during SetUp, GoogleTest skips the test body.
        ASSERT_TRUE(datas.SaveDatas());
        ASSERT_FALSE(datas.dirty());
    }

    ridge::test::TempDir dir;
    GameAssets assets;
    GameConfig config;
    GameDatas datas;
    // Declared after the three objects it is built on, so it is destroyed before them. That order
    // matters because the end of a ContentOps unwires the holder, which must still exist then.
    // SetUp fills assets and config after this construction, and ops sees the filled objects.
    ContentOps ops{datas, assets, config};
    // A fixed seed makes the draws, and so the tolerance checks below, repeat exactly from run to
    // run.
    Random rng{12345};
};

TEST_F(ContentOpsTest, AlwaysOwnedClaimsNeedNoListEntryAndAreNotDrawn) {
    // Bodies: [Shop owned, Shop, RV, Shop, Tournament, VIP, Shop]; only index 0 is in the list.
    EXPECT_TRUE(ops.IsContentUnlocked(Kind::BODY, 5, ClaimType::VIP));
    EXPECT_TRUE(ops.IsContentUnlocked(assets.bodies[2]));
    EXPECT_FALSE(ops.IsContentUnlocked(assets.bodies[4]));  // tournament: must be won
    EXPECT_FALSE(ops.IsContentUnlocked(assets.bodies[1]));
    EXPECT_TRUE(ops.IsContentUnlocked(assets.bodies[0]));
    EXPECT_EQ(ops.RandomUnlockableContentRemainingCount(Kind::BODY), 3);  // 1, 3, 6
    // Wheel 0 is owned and wheel 2 is Premium, which leaves wheel 1.
    EXPECT_EQ(ops.RandomUnlockableContentRemainingCount(Kind::WHEEL), 1);
    // Bodies, wheels, flags and effects in that order, 8 in all. Cars 1 and 2 are unowned Shop
    // entries too, yet they add nothing, because cars are not part of the random draw.
    EXPECT_EQ(ops.RemainingShopContentCount(), 3 + 1 + 3 + 1);
    EXPECT_EQ(datas.remainingShopContentCount(), ops.RemainingShopContentCount());
    EXPECT_EQ(datas.carCount(), 4);
    EXPECT_EQ(datas.content(), &ops);
}

TEST(ContentOpsWiring, AHolderOutlivingItsOpsIsUnwired) {
    GameAssets assets;
    assets.bodies = Entries(Kind::BODY, {ClaimType::Shop, ClaimType::Shop});
    GameConfig config;
    GameDatas datas;
    {
        // The inner scope ends ops while datas lives on. Afterwards the holder has to report no
        // content and a count of 0 instead of calling into a destroyed object.
        ContentOps ops(datas, assets, config);
        ops.WireHolder();
        EXPECT_EQ(datas.remainingShopContentCount(), 1);
    }
    EXPECT_EQ(datas.content(), nullptr);
    EXPECT_EQ(datas.remainingShopContentCount(), 0);
}

// The walk over [Shop owned, RV, Shop, Shop owned, Shop]: r-th eligible entry.
TEST(ContentWalk, SkipsEntriesThatCannotBeDrawn) {
    using C = ClaimType;
    const auto entries = Entries(Kind::FLAG, {C::Shop, C::RV, C::Shop, C::Shop, C::Shop});
    const std::vector<std::int32_t> owned = {0, 3};
    // Pairs of r and the expected index. Entries 0 and 3 are owned and 1 is RV, so the eligible
    // ones are 2 and 4: r = 0 gives 2 and r = 1 gives 4. An r past the last eligible entry, or a
    // negative one, gives -1.
    const std::pair<int, int> cases[] = {{0, 2}, {1, 4}, {2, -1}, {-1, -1}};
    for (auto [r, expected] : cases) EXPECT_EQ(ContentOps::WalkToEligible(entries, owned, r), expected) << "r=" << r;
    // Nothing owned, nothing special: the walk is the identity.
    const auto plain = Entries(Kind::FLAG, {C::Shop, C::Shop, C::Shop});
    for (int r = 0; r < 3; ++r) EXPECT_EQ(ContentOps::WalkToEligible(plain, {}, r), r);
}

TEST_F(ContentOpsTest, RandomPickGivesEveryEligibleEntryTheSameChance) {
    std::map<int, int> hits;
    const int draws = 6000;
    for (int i = 0; i < draws; ++i) {
        // A count of 0 still draws while items are left, so callers that have not counted can pass
        // it.
        auto [entry, index] = ops.SelectRandomUnlockableContent(Kind::BODY, 0, &rng);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry, &assets.bodies[static_cast<std::size_t>(index)]);
        ++hits[index];
    }
    // Checked before the lookups below, since operator[] adds missing keys. A hit on an owned or
    // special entry would show up here as a fourth key.
    ASSERT_EQ(hits.size(), 3u);
    for (int eligible : {1, 3, 6}) {
        // Expects 2000 hits, give or take 200. The standard deviation for 6000 draws at one in
        // three is about 37, so a fair pick lies far inside the band.
        EXPECT_NEAR(hits[eligible], draws / 3, draws / 30) << "index " << eligible;
    }
}

TEST_F(ContentOpsTest, SameSeedSamePicks) {
    // Two sources with one seed. Selecting unlocks nothing, so both draw from the same eligible
    // set in every round.
    Random a{99}, b{99};
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ops.SelectRandomUnlockableContent(Kind::BODY, 0, &a).second,
                  ops.SelectRandomUnlockableContent(Kind::BODY, 0, &b).second);
}

TEST_F(ContentOpsTest, AWrongRemainingCountIsRecounted) {
    ridge::test::LogCapture log;
    for (int i = 0; i < 100; ++i) {
        // Trusting 7 would allow r from 0 to 6, and the walk returns -1 for r of 3 and up. The
        // recount to 3 is what keeps the entry from being null.
        auto [entry, index] = ops.SelectRandomUnlockableContent(Kind::BODY, 7, &rng);  // true count 3
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(index == 1 || index == 3 || index == 6) << index;
    }
    EXPECT_TRUE(log.Contains("caller counted 7 items left, the catalog has 3"));
}

// The kind is chosen first and the item within it second. A uniform pick over the 8 remaining
// items would give BODY about 1500 of 4000 draws; the expected share is 1000, the same as for
// WHEEL with its single item.
TEST_F(ContentOpsTest, EachKindWithItemsLeftHasTheSameChanceWhateverItsCount) {
    std::map<Kind, int> hits;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        const auto* e = ops.SelectRandomUnlockableContent(&rng);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(ops.IsContentUnlocked(*e));
        EXPECT_EQ(e->claimType, ClaimType::Shop);
        ++hits[e->contentType];
    }
    // Uses count() because operator[] would insert the key. Cars 1 and 2 are unowned Shop entries,
    // so this shows the kind itself is left out.
    EXPECT_EQ(hits.count(Kind::CAR), 0u);
    for (Kind k : {Kind::BODY, Kind::WHEEL, Kind::FLAG, Kind::FX})
        EXPECT_NEAR(hits[k], draws / 4, draws / 25) << ToString(k);
}

TEST_F(ContentOpsTest, NothingLeftNothingDrawn) {
    // Each successful call unlocks one item and a null result ends the loop, so a kind runs dry
    // after as many rounds as it had items left. Flags go from one owned to four.
    for (Kind k : {Kind::BODY, Kind::WHEEL, Kind::FLAG, Kind::FX})
        while (ops.UnlockRandomUnlockableContent(k, 0, &rng)) {}
    EXPECT_FALSE(ops.HasRandomUnlockableContentRemaining());
    EXPECT_EQ(ops.SelectRandomUnlockableContent(&rng), nullptr);
    EXPECT_EQ(ops.SelectRandomUnlockableContent(Kind::FLAG, 0, &rng).second, -1);
    EXPECT_EQ(datas.unlockedFlags().size(), 4u);
}

TEST_F(ContentOpsTest, UnlockingMarksTheRecordDirtyAndRefusesRepeats) {
    EXPECT_TRUE(ops.UnlockContent(Kind::FLAG, 2));
    EXPECT_TRUE(datas.dirty()) << "a free unlock must reach the next save";
    EXPECT_EQ(datas.unlockedFlags(), (std::vector<std::int32_t>{0, 2}));
    // Clears the mark left by the first unlock, so the checks that follow speak only about the
    // refused calls.
    Clean();
    EXPECT_FALSE(ops.UnlockContent(Kind::FLAG, 2));
    EXPECT_FALSE(datas.dirty());
    EXPECT_EQ(datas.unlockedFlags(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_FALSE(ops.UnlockContent(Kind::FLAG, 9));                            // outside the catalog
    // An unknown kind reads as BODY in GetUnlockableContentArray, and body 1 is unowned here.
    // Without a check of the kind itself this call would unlock that body.
    EXPECT_FALSE(ops.UnlockContent(static_cast<UnlockableContentType>(7), 1));  // outside the kinds
    EXPECT_FALSE(datas.dirty());
    EXPECT_TRUE(ops.UnlockContent(assets.wheels[1]));
    EXPECT_EQ(datas.unlockedWheels(), (std::vector<std::int32_t>{0, 1}));
}

TEST_F(ContentOpsTest, UnlockedItemsSurviveASaveAndReload) {
    ASSERT_NE(ops.UnlockRandomUnlockableContent(Kind::BODY, 0, &rng), nullptr);
    ASSERT_TRUE(ops.UpgradeCars(0));
    ASSERT_TRUE(datas.SaveDatas());
    GameDatas reloaded;
    // This second holder has no ContentOps wired to it, so the car count is given by hand. It
    // loads from the persistent path the fixture set, which is where datas has just saved.
    reloaded.SetCarCount(4);
    reloaded.LoadDatas();
    // The starting body plus the one drawn above.
    EXPECT_EQ(reloaded.unlockedBodies().size(), 2u);
    EXPECT_EQ(reloaded.carLevels().at(0), 1);
}

TEST_F(ContentOpsTest, EquipStoresRaisesAndRefusesUnknownIndexes) {
    std::vector<const UnlockableContentScriptable*> equipped;
    // The event is static, shared by all ContentOps objects. The subscription is declared after
    // the vector its callback captures by reference, so it is destroyed first.
    eng::Subscription sub(ContentOps::onEquipUnlockableContentAction,
                          [&](const UnlockableContentScriptable& e) { equipped.push_back(&e); });
    EXPECT_TRUE(ops.SetCurrentUnlockableContent(Kind::WHEEL, 2));
    EXPECT_EQ(datas.selectedWheel(), 2);
    EXPECT_TRUE(datas.dirty());
    EXPECT_EQ(&ops.GetCurrentUnlockableContent(Kind::WHEEL), &assets.wheels[2]);
    EXPECT_TRUE(ops.SetCurrentUnlockableContent(assets.cars[3]));
    EXPECT_EQ(datas.selectedCar(), 3);
    // Index 4 is one past the last flag. The stored selection stays as it was and no event is
    // raised, which is why only two entries were collected.
    EXPECT_FALSE(ops.SetCurrentUnlockableContent(Kind::FLAG, 4));
    EXPECT_EQ(datas.selectedFlag(), 0);
    ASSERT_EQ(equipped.size(), 2u);
    EXPECT_EQ(equipped[0], &assets.wheels[2]);
    EXPECT_EQ(equipped[1], &assets.cars[3]);
}

// A paint has no model of its own, so it borrows that of the equipped car, here car 2. A car entry
// shows itself whatever is equipped, and a flag has no car model, hence null.
TEST_F(ContentOpsTest, APaintIsShownOnTheEquippedCar) {
    ASSERT_TRUE(ops.SetCurrentUnlockableContent(Kind::CAR, 2));
    EXPECT_EQ(ops.GetCarModelFor(assets.bodies[3]), &assets.cars[2].carModel);
    EXPECT_EQ(ops.GetCarModelFor(assets.cars[1]), &assets.cars[1].carModel);
    EXPECT_EQ(ops.GetCarModelFor(assets.flags[0]), nullptr);
}

TEST_F(ContentOpsTest, LookupsByKindAndEntry) {
    EXPECT_EQ(ops.GetContentIndex(assets.flags[3]), 3);
    // It has a valid kind but is not an element of the catalog array, so the lookup has to answer
    // -1 instead of matching on kind alone.
    UnlockableContentScriptable stranger;
    stranger.contentType = Kind::FLAG;
    EXPECT_EQ(ops.GetContentIndex(stranger), -1);
    EXPECT_EQ(ops.GetUnlockableContent(Kind::FX, 1), &assets.effects[1]);
    EXPECT_EQ(ops.GetUnlockableContent(Kind::FX, 2), nullptr);
    // Any other kind value reads as BODY.
    EXPECT_EQ(&ops.GetUnlockableContentArray(static_cast<UnlockableContentType>(9)), &assets.bodies);
}

TEST_F(ContentOpsTest, UpgradingMarksDirtyNotifiesAndStopsAtTheTop) {
    std::vector<int> upgraded;
    eng::Subscription sub(ContentOps::onCarUpgraded, [&](int car) { upgraded.push_back(car); });
    EXPECT_TRUE(ops.UpgradeCars(1));
    EXPECT_TRUE(datas.dirty());
    EXPECT_TRUE(ops.UpgradeCars(1));
    // Two upgrades are configured, so level 2 is the top and a third is refused. Car 4 is one past
    // the last car. Neither refusal raises the event, which leaves two notifications.
    EXPECT_FALSE(ops.UpgradeCars(1));
    EXPECT_FALSE(ops.UpgradeCars(4));
    EXPECT_EQ(datas.carLevels().at(1), 2);
    EXPECT_EQ(upgraded, (std::vector<int>{1, 1}));
}

// One row of the interpolation table: the level reached, the number of upgrades there are, and the
// expected wheel speed and first gauge.
struct StatCase {
    int level;
    int count;
    float wheelSpeed;
    float gauge0;
};

TEST(CarStatsByLevel, InterpolatesBetweenTheTwoRecords) {
    CarDatas d;
    // The maximum has one gauge more than the minimum on purpose; the last check below expects the
    // surplus one to be dropped.
    d.listCarStats = {Stats(100, 200, 8, {0.2f, 0.4f}), Stats(140, 300, 12, {0.6f, 0.8f, 1.0f})};
    // The share is level divided by count. Level 3 of 4 gives 100 + 0.75 * 40 = 130 wheel speed
    // and 0.2 + 0.75 * 0.4 = 0.5 on the gauge.
    const StatCase cases[] = {
        {0, 2, 100, 0.2f}, {1, 2, 120, 0.4f}, {2, 2, 140, 0.6f},  // midpoint at 1 of 2
        {3, 4, 130, 0.5f}, {1, 4, 110, 0.3f},
        {5, 2, 140, 0.6f}, {-1, 2, 100, 0.2f},                     // outside: held at the ends
    };
    for (const auto& c : cases) {
        const CarStats s = d.GetCarStat(c.level, c.count);
        EXPECT_FLOAT_EQ(s.wheelSpeed, c.wheelSpeed) << c.level << "/" << c.count;
        ASSERT_FALSE(s.listStats.empty());
        EXPECT_FLOAT_EQ(s.listStats[0], c.gauge0) << c.level << "/" << c.count;
    }
    const CarStats mid = d.GetCarStat(1, 2);
    EXPECT_FLOAT_EQ(mid.acceleration, 250.f);
    EXPECT_FLOAT_EQ(mid.friction, 10.f);
    EXPECT_EQ(mid.listStats.size(), 2u) << "as many gauges as the minimum has";
}

TEST_F(ContentOpsTest, CurrentCarStatsFollowTheSavedLevel) {
    ASSERT_TRUE(ops.SetCurrentUnlockableContent(Kind::CAR, 2));
    EXPECT_FLOAT_EQ(ops.GetCurrentCarStats().wheelSpeed, 100.f);
    ASSERT_TRUE(ops.UpgradeCars(2));
    EXPECT_FLOAT_EQ(ops.GetCurrentCarStats().wheelSpeed, 120.f);
}

// Balance and ownership -> shop badge.
struct ShopCase {
    const char* name;
    std::uint64_t coins;
    // Gives two bodies, two wheels and two flags. Effects keep their starting state.
    bool allKindsOwnTwo;
    // Owns every drawable body, wheel and flag. Effect 1 is still left, and the badge is expected
    // dark all the same, so effects do not count towards it.
    bool shopEmpty;
    bool badge;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in messages instead
// of the raw bytes of the struct.
void PrintTo(const ShopCase& c, std::ostream* os) { *os << c.name; }

class ShopBadgeTest : public ContentOpsTest, public ::testing::WithParamInterface<ShopCase> {};

TEST_P(ShopBadgeTest, Lights) {
    const auto& c = GetParam();
    if (c.allKindsOwnTwo) {
        datas.SetUnlockedBodies({0, 1});
        datas.SetUnlockedWheels({0, 1});
        datas.SetUnlockedFlags({0, 1});
    }
    // Runs second and replaces the lists set above, so a row with both flags set ends up with the
    // empty shop.
    if (c.shopEmpty) {
        datas.SetUnlockedBodies({0, 1, 3, 6});
        datas.SetUnlockedWheels({0, 1});
        datas.SetUnlockedFlags({0, 1, 2, 3});
    }
    datas.SetSoftCurrency(c.coins);
    EXPECT_EQ(ops.HasShopPurchaseAvailable(), c.badge) << c.name;
}

// At 300 coins the badge lights while one item of each kind is owned, but not once bodies, wheels
// and flags have two each; from there 750 is needed. The generator at the end turns the row names
// into test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ShopBadgeTest,
    ::testing::Values(ShopCase{"Broke", 0, false, false, false},
                      ShopCase{"FirstBuyAffordable", 300, false, false, true},
                      ShopCase{"FirstBuyButAllHaveTwo", 300, true, false, false},
                      ShopCase{"ClassicAffordable", 750, true, false, true},
                      ShopCase{"RichButNothingLeft", 5000, true, true, false},
                      // 2^31 and beyond read as negative in a signed 32-bit test.
                      ShopCase{"TwoPow31", 1ull << 31, true, false, true},
                      ShopCase{"TwoPow32PlusSome", (1ull << 32) + 100, true, false, true},
                      ShopCase{"Max", UINT64_MAX, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct GarageCase {
    const char* name;
    std::uint64_t coins;
    std::vector<std::int32_t> ownedCars;
    // One level for each car, by car index, including cars that are not owned.
    std::vector<std::int32_t> levels;
    bool badge;
};

void PrintTo(const GarageCase& c, std::ostream* os) { *os << c.name; }

class GarageBadgeTest : public ContentOpsTest, public ::testing::WithParamInterface<GarageCase> {};

TEST_P(GarageBadgeTest, Lights) {
    const auto& c = GetParam();
    datas.SetUnlockedCars(c.ownedCars);
    datas.SetCarLevels(c.levels);
    datas.SetSoftCurrency(c.coins);
    EXPECT_EQ(ops.HasGaragePurchaseAvailable(), c.badge) << c.name;
}

// With levels {2, 0, 0, 2} the owned car 0 and the VIP car 3 are at the top, so the cheapest
// purchase left is car 1 at 1000. At 999 the badge stays dark although cars 1 and 2 are at level
// 0: an upgrade counts only for an owned car.
INSTANTIATE_TEST_SUITE_P(
    Table, GarageBadgeTest,
    ::testing::Values(
        // Car 0 at level 0: next upgrade 400. The VIP car 3 counts as owned.
        GarageCase{"BelowFirstUpgrade", 399, {0}, {0, 0, 0, 0}, false},
        GarageCase{"ExactlyTheUpgradePrice", 400, {0}, {0, 0, 0, 0}, true},
        GarageCase{"CheapestIsACar", 1000, {0}, {2, 0, 0, 2}, true},
        GarageCase{"CarNotYetAffordable", 999, {0}, {2, 0, 0, 2}, false},
        GarageCase{"EverythingMaxed", UINT64_MAX, {0, 1, 2}, {2, 2, 2, 2}, false},
        GarageCase{"TwoPow31", 1ull << 31, {0}, {2, 0, 0, 2}, true},
        GarageCase{"TwoPow32", 1ull << 32, {0}, {2, 0, 0, 2}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentOpsTest, RepairBringsAnOldSaveInsideTheCatalog) {
    SavedDatas old;
    old.selectedBody = 40;          // from a catalog that had more bodies
    old.selectedFlag = -3;
    old.unlockedBodies = {0, 3, 40};
    old.unlockedWheels = {7};       // nothing valid left: the starting item
    // The fixture has eight nations, so 0 to 7 are valid: 12 is far outside and the 8 below is
    // just one past the end. Both become -1, while selected items fall back to 0.
    old.selectedNationIndex = 12;
    old.lastRndOpponentNationIndex = 8;
    old.nationsDefeated = {1, 9, 20};
    // Levels are clamped to 0 through 2. The fifth value belongs to no car in this catalog; it is
    // clamped like the others and stays in the list.
    old.carLevels = {5, 1, -2, 0, 3};
    datas.SetSavedDatas(old);
    // Saves the bad record as it is, so the dirty mark checked below can only come from the
    // repair.
    Clean();

    ridge::test::LogCapture log;
    EXPECT_TRUE(ops.RepairSavedDatas());
    EXPECT_TRUE(datas.dirty());
    EXPECT_EQ(datas.selectedBody(), 0);
    EXPECT_EQ(datas.selectedFlag(), 0);
    EXPECT_EQ(datas.unlockedBodies(), (std::vector<std::int32_t>{0, 3}));
    EXPECT_EQ(datas.unlockedWheels(), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(datas.selectedNationIndex(), -1);
    EXPECT_EQ(datas.lastRndOpponentNationIndex(), -1);
    EXPECT_EQ(datas.nationsDefeated(), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(datas.carLevels(), (std::vector<std::int32_t>{2, 1, 0, 0, 2}));
    EXPECT_TRUE(log.Contains("BODY"));

    Clean();
    // A second run must find nothing to change; otherwise each start would mark the record dirty
    // again.
    EXPECT_FALSE(ops.RepairSavedDatas()) << "a record inside the catalog is left alone";
    EXPECT_FALSE(datas.dirty());
}

}  // namespace
