// Contact feedback and the screen fade: dust throttling, sound rules, the drifting objects, the
// coin bursts and the fade's one-shot handler and touch blocking.
#include <gtest/gtest.h>

#include <memory>

#include <engine/Engine.h>
#include <engine/Object.h>
#include <engine/Time.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/ParticleSystem.h>
#include <engine/render/Screen.h>
#include <engine/tween/Tween.h>
#include <engine/ui/EventSystem.h>
#include <engine/ui/Image.h>

#include "track/effects/AutoMoveAndDestroy.h"
#include "track/effects/FXManager.h"
#include "track/effects/FXOnCollision.h"
#include "track/effects/SFXOnCollision.h"

namespace {

// Runs an engine with physics and tweens for one test. With fixedDt set, Frame(0) still moves the
// clock on by 1/60 s, so tests count frames and do not depend on real time.
struct World {
    World() {
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        engine->Frame(0);
    }
    // The fade handlers are static and in the tests capture local variables by reference. Left
    // set, they would outlive those variables and could be called from a later test.
    ~World() {
        FXManager::onFadeInFinishedAction = nullptr;
        FXManager::onFadeOutFinishedAction = nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0);
    }
    // Adding 0.5 rounds to the nearest frame. A product that lands just under a whole number would
    // otherwise lose a frame in the cast. For example, 0.25 s gives 15 frames.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    // Puffs are recognised by object name. Ones already marked as destroyed are skipped, since the
    // search may still find them.
    static int Puffs() {
        int n = 0;
        for (auto* ps : eng::Object::FindObjectsOfType<eng::ParticleSystem>())
            if (ps->object().name() == DustFxTemplate::kObjectName && !ps->object().IsDestroyed()) ++n;
        return n;
    }
    std::unique_ptr<eng::Engine> engine;
};

// Builds a contact by hand so the handlers can be called without a simulation. The velocity lies
// along x alone, so its magnitude equals `speed` for positive values. The other object is only
// pointed to.
eng::Collision Contact(eng::Object* other, float speed) {
    eng::Collision c;
    c.object = other;
    c.relativeVelocity = {speed, 0.f};
    c.contactCount = 1;
    c.contacts[0].point = {3.f, 1.f};
    return c;
}

// The clock is followed step by step: a pair on entering and one at the first stay, then nothing
// until more than 0.1 s has passed with a fast enough contact. Puffs come in twos, so the counts
// go 2, 4, 6.
TEST(Dust, StaySourceThrottlesToOnePairPerTenthOfASecond) {
    World w;
    eng::Object* mud = eng::Object::Create("Mud");
    auto* fx = mud->AddComponent<FXOnCollision>();
    fx->m_collisionType = CollisionType::Stay;
    fx->m_type = TypeCollider::Mud;
    eng::Object* player = eng::Object::Create("Car");
    player->SetTag("Player");

    fx->OnCollisionEnter(Contact(player, 1.f));  // first touch: a pair at once, whatever the speed
    EXPECT_EQ(World::Puffs(), 2);
    fx->OnCollisionStay(Contact(player, 9.f));  // first check while touching: a pair, clock starts
    EXPECT_EQ(World::Puffs(), 4);
    fx->OnCollisionStay(Contact(player, 9.f));  // same instant: throttled
    w.Frames(3);                                // 0.05 s
    fx->OnCollisionStay(Contact(player, 9.f));
    EXPECT_EQ(World::Puffs(), 4);
    w.Frames(4);  // past 0.1 s, but slow: no puff, and the wait starts again
    fx->OnCollisionStay(Contact(player, 2.f));
    EXPECT_EQ(World::Puffs(), 4);
    // Ten frames, about 0.17 s, have gone by since the last pair, yet this fast contact is refused
    // because the slow check three frames ago restarted the wait. Four more frames make seven
    // since then, about 0.12 s, and the pair appears.
    w.Frames(3);
    fx->OnCollisionStay(Contact(player, 9.f));
    EXPECT_EQ(World::Puffs(), 4);
    w.Frames(4);
    fx->OnCollisionStay(Contact(player, 9.f));
    EXPECT_EQ(World::Puffs(), 6);

    // Puffs sit at the contact point, one in front of the car's lane and one behind.
    std::vector<float> depths;
    for (auto* ps : eng::Object::FindObjectsOfType<eng::ParticleSystem>())
        if (ps->object().name() == DustFxTemplate::kObjectName) depths.push_back(ps->transform().position().z);
    // Six puffs are three pairs, so each depth must occur three times.
    EXPECT_EQ(std::count(depths.begin(), depths.end(), 1.f), 3);
    EXPECT_EQ(std::count(depths.begin(), depths.end(), -1.f), 3);
    w.Seconds(1.5);
    EXPECT_EQ(World::Puffs(), 0);  // they clean up after themselves
}

// A Stay source gives a pair on first touch at whatever speed, as the last row shows with 1. An
// Enter source gives a single puff, and the tire needs enough speed for it: 20 passes, 4 does not.
// Mud does not react to the Enemy tag even at 20.
TEST(Dust, MudIgnoresOpponentsTireSourceDoesNot) {
    struct Case { TypeCollider type; CollisionType when; const char* tag; float speed; int puffs; };
    const Case cases[] = {
        {TypeCollider::Mud, CollisionType::Stay, "Enemy", 20.f, 0},
        {TypeCollider::Mud, CollisionType::Enter, "Player", 20.f, 1},
        {TypeCollider::Tire, CollisionType::Enter, "Enemy", 20.f, 1},
        {TypeCollider::Tire, CollisionType::Enter, "Enemy", 4.f, 0},  // under the magnitude
        {TypeCollider::Tire, CollisionType::Stay, "Untagged", 1.f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << static_cast<int>(c.type) << " " << static_cast<int>(c.when));
        World w;
        auto* fx = eng::Object::Create("Src")->AddComponent<FXOnCollision>();
        fx->m_type = c.type;
        fx->m_collisionType = c.when;
        eng::Object* other = eng::Object::Create("Other");
        other->SetTag(c.tag);
        fx->OnCollisionEnter(Contact(other, c.speed));
        EXPECT_EQ(World::Puffs(), c.puffs);
        // The puffs get time to run out before the next case counts its own.
        w.Seconds(1.5);
    }
}

// Here the physics engine produces the contact. The rock has no rigidbody and stays put with its
// top at 0.5, and the crate's underside starts dropHeight above that. With gravity of 9.81 the
// impact speed is the root of 2 * 9.81 * height: 8.9 for 4 and 3.4 for 0.6.
TEST(Dust, RealImpactsAboveTheMagnitudeRaiseAPuff) {
    struct Case { float dropHeight; int puffs; };
    const Case cases[] = {{4.f, 1}, {0.6f, 0}};  // about 8.9 and 3.4 units per second at impact
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropHeight);
        World w;
        eng::Object* rock = eng::Object::Create("Rock");
        rock->AddComponent<eng::BoxCollider2D>()->SetSize({20.f, 1.f});
        auto* fx = rock->AddComponent<FXOnCollision>();
        fx->m_type = TypeCollider::Tire;
        fx->m_collisionType = CollisionType::Enter;
        eng::Object* crate = eng::Object::Create("Crate");
        crate->transform().SetPosition({0.f, 1.f + c.dropHeight, 0.f});
        crate->AddComponent<eng::Rigidbody2D>();
        crate->AddComponent<eng::BoxCollider2D>()->SetSize({1.f, 1.f});
        // The higher drop lasts about 0.9 s, so by 1.5 s the crate has landed and its puff is
        // about 0.6 s old, still there to be counted.
        w.Seconds(1.5);
        int puffs = 0;
        for (auto* ps : eng::Object::FindObjectsOfType<eng::ParticleSystem>())
            if (ps->object().name() == DustFxTemplate::kObjectName) ++puffs;
        EXPECT_EQ(puffs, c.puffs);
    }
}

// A mask with several bits names just one layer: bits 9 and 15 give 15. An empty mask gives -1,
// which is no layer at all, and bit 31 must work although it is the sign bit of a signed int.
TEST(CollisionSounds, LayerIsTheHighestBitOfTheMask) {
    struct Case { eng::LayerMask mask; int layer; };
    const Case cases[] = {{0u, -1}, {1u, 0}, {1u << 9, 9}, {(1u << 9) | (1u << 15), 15}, {0x80000001u, 31}, {0xFFFFFFFFu, 31}};
    for (const Case& c : cases) EXPECT_EQ(SFXOnCollision::LayerFromLayermask(c.mask), c.layer) << std::hex << c.mask;
}

// For a speed rule the expected factor is speed / 20, held at 1: 10 gives 0.5, and 20 and 35 both
// give 1. A plain rule stays at 1 even at rest.
TEST(CollisionSounds, VolumeGrowsWithSpeedForSpeedRules) {
    SfxTrigger plain, fast;
    fast.velocityAffected = true;
    struct Case { float speed; float plain, fast; };
    const Case cases[] = {{0.f, 1.f, 0.f}, {10.f, 1.f, 0.5f}, {20.f, 1.f, 1.f}, {35.f, 1.f, 1.f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(SFXOnCollision::VolumeFactor(plain, c.speed), c.plain) << c.speed;
        EXPECT_FLOAT_EQ(SFXOnCollision::VolumeFactor(fast, c.speed), c.fast) << c.speed;
    }
}

// The order of the rules is part of their meaning. On layer 12 all three match by tag and layer,
// but when the contact is not on an upper collider, Roof stops the search, so After is lost too
// and only Rock Hit, listed earlier, remains. A new rule's place in the list therefore matters.
TEST(CollisionSounds, ContactRulesMatchTagAndLayerAndStopAtAnUpOnlyRule) {
    World w;
    auto* sfx = eng::Object::Create("Plank")->AddComponent<SFXOnCollision>();
    SfxTrigger rock;  // several layers: only the highest counts
    rock.tag = "Player";
    rock.layerMask = (1u << 9) | (1u << 12);
    rock.sfxNames = {"Rock Hit"};
    SfxTrigger roof;
    roof.tag = "Player";
    roof.layerMask = 1u << 12;
    roof.localUpOnly = true;
    roof.sfxNames = {"Roof"};
    SfxTrigger after;
    after.tag = "Player";
    after.layerMask = 1u << 12;
    after.sfxNames = {"After"};
    sfx->m_collisionTriggers = {rock, roof, after};

    auto names = [](const std::vector<const SfxTrigger*>& rules) {
        std::vector<std::string> out;
        for (auto* r : rules) out.push_back(r->sfxNames[0]);
        return out;
    };
    EXPECT_EQ(names(sfx->CollisionRulesFor("Player", 12, true)), (std::vector<std::string>{"Rock Hit", "Roof", "After"}));
    // Not on an upper collider: the up-only rule ends the search.
    EXPECT_EQ(names(sfx->CollisionRulesFor("Player", 12, false)), (std::vector<std::string>{"Rock Hit"}));
    // Rock's mask includes bit 9, but only its highest bit, 12, counts, so a contact on layer 9
    // finds no rule.
    EXPECT_TRUE(sfx->CollisionRulesFor("Player", 9, true).empty());
    EXPECT_TRUE(sfx->CollisionRulesFor("Enemy", 12, true).empty());

    SfxTrigger water;
    water.tag = "Water";
    water.sfxNames = {"Splash"};
    // Trigger rules live in a list of their own and are looked up by tag alone, with no layer or
    // upper-collider argument.
    sfx->m_colliderTriggers = {water, rock};
    EXPECT_EQ(names(sfx->TriggerRulesFor("Water")), (std::vector<std::string>{"Splash"}));
}

// At 6 units per second the cloud goes from -10 to -16 in the first second. Another second would
// bring it to -22, past the limit of -20, so it is gone by then. The tolerance of 0.15 allows for
// about one frame of movement, 0.1.
TEST(Drift, MovesLeftAndLeavesPastMinus20) {
    World w;
    eng::Object* cloud = eng::Object::Create("Cloud");
    cloud->transform().SetPosition({-10.f, 5.f, 30.f});
    cloud->AddComponent<AutoMoveAndDestroy>()->Init(6.f);
    // The Ref turns false once the object is destroyed. The plain `cloud` pointer must not be used
    // after that, so the last check goes through the Ref.
    eng::Ref<eng::Object> ref(cloud);
    w.Seconds(1.0);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(cloud->transform().position().x, -16.f, 0.15f);
    EXPECT_FLOAT_EQ(cloud->transform().position().y, 5.f);
    w.Seconds(1.0);
    EXPECT_FALSE(ref);
}

// The plain burst is 10 coins repeated 8 times at 0.05 s, so 80 coins with 0.35 s from first to
// last. A rewarded collect has a second burst of 20 that starts at 0.25 s, while the first is
// still running.
TEST(Coins, BurstsForPlainAndRewardedCollects) {
    World w;
    FXManager* fx = FXManager::Create();
    fx->PlayMoney(false);
    ASSERT_EQ(fx->m_moneyPS->bursts.size(), 1u);
    EXPECT_EQ(fx->m_moneyPS->bursts[0].count, 10);
    EXPECT_EQ(fx->m_moneyPS->bursts[0].cycles, 8);
    EXPECT_FLOAT_EQ(fx->m_moneyPS->bursts[0].interval, 0.05f);
    EXPECT_TRUE(fx->m_moneyPS->isPlaying());
    fx->PlayMoney(true);
    ASSERT_EQ(fx->m_moneyPS->bursts.size(), 2u);
    EXPECT_EQ(fx->m_moneyPS->bursts[1].count, 20);
    EXPECT_FLOAT_EQ(fx->m_moneyPS->bursts[1].time, 0.25f);
    eng::Object::Destroy(&fx->object());
    // A frame runs so the manager is really gone before another test creates one; a second manager
    // alongside a live one destroys itself.
    w.Frames(1);
}

// Adds a fade manager with a short, known duration, against which the waits in the tests are
// measured: 0.4 s falls before the end of a fade and 0.6 s after it.
struct FadeWorld : World {
    FadeWorld() {
        fx = FXManager::Create();
        fx->m_fadeDuration = 0.5f;
        Frames(1);
    }
    // This destructor runs before World's, so the engine is still there to remove the manager and
    // run the frame.
    ~FadeWorld() {
        eng::Object::Destroy(&fx->object());
        Frames(1);
    }
    FXManager* fx = nullptr;
};

// The handler replaces itself while it is running. The manager therefore has to take it out of the
// static slot before the call: clearing the slot afterwards would wipe the newly armed one, and
// `second` would never reach 1.
TEST(Fade, InHandlerRunsOnceAndMayArmTheNext) {
    FadeWorld w;
    EXPECT_EQ(FXManager::Instance, w.fx);
    EXPECT_FALSE(w.fx->fadeShown());
    int first = 0, second = 0;
    FXManager::onFadeInFinishedAction = [&] {
        ++first;
        // A handler that chains the next transition: its own handler must survive.
        FXManager::onFadeInFinishedAction = [&] { ++second; };
    };
    w.fx->FadeIn();
    EXPECT_TRUE(w.fx->fadeShown());
    w.Seconds(0.4);
    EXPECT_EQ(first, 0);
    w.Seconds(0.2);
    EXPECT_EQ(first, 1);
    EXPECT_FLOAT_EQ(w.fx->m_fadeImg->color.a, 1.f);
    w.Seconds(1.0);
    EXPECT_EQ(first, 1);  // one shot
    EXPECT_EQ(second, 0);
    // The screen is already covered, yet a new FadeIn still runs its course and calls the handler
    // armed by the first one. Afterwards the slot is empty, as that one armed nothing further.
    w.fx->FadeIn();
    w.Seconds(0.6);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(FXManager::onFadeInFinishedAction);

    int outs = 0;
    FXManager::onFadeOutFinishedAction = [&] { ++outs; };
    w.fx->FadeOut();
    w.Seconds(0.6);
    EXPECT_EQ(outs, 1);
    EXPECT_FALSE(w.fx->fadeShown());
    EXPECT_FLOAT_EQ(w.fx->m_fadeImg->color.a, 0.f);
    EXPECT_TRUE(FXManager::onFadeOutFinishedAction);  // the out handler stays
}

// Starting a fade must cancel the opposite one. Otherwise the older tween would end later, set its
// own final state and call its handler over the newer result.
TEST(Fade, OppositeFadeStopsTheRunningOne) {
    FadeWorld w;
    int ins = 0;
    FXManager::onFadeInFinishedAction = [&] { ++ins; };
    w.fx->FadeIn();
    // Half of the 0.5 s fade has run, so it is stopped midway and its handler must not be called.
    w.Seconds(0.25);
    w.fx->FadeOut();  // the half-done fade in must not finish later over the revealed screen
    w.Seconds(1.0);
    EXPECT_EQ(ins, 0);
    EXPECT_FALSE(w.fx->fadeShown());
    EXPECT_FLOAT_EQ(w.fx->m_fadeImg->color.a, 0.f);

    // The same check the other way round: the fade out is interrupted after 0.1 s, and its ending
    // must not hide the image again.
    w.fx->FadeOut();
    w.Seconds(0.1);
    w.fx->FadeIn();
    w.Seconds(1.0);
    EXPECT_TRUE(w.fx->fadeShown());  // the fade out did not hide the covered screen
    EXPECT_FLOAT_EQ(w.fx->m_fadeImg->color.a, 1.f);
    // The handler set at the top was never used up by the cancelled fade in, so it is still armed
    // and fires once for this completed one.
    EXPECT_EQ(ins, 1);
}

TEST(Fade, SwallowsTouchesWhileShown) {
    FadeWorld w;
    const glm::vec2 centre{eng::Screen::Width() * 0.5f, eng::Screen::Height() * 0.5f};
    EXPECT_EQ(eng::EventSystem::RaycastTop(centre), nullptr);
    w.fx->FadeIn();
    // A frame passes after each fade call before the ray is tested, so the image's new state has
    // taken effect.
    w.Frames(1);
    EXPECT_EQ(eng::EventSystem::RaycastTop(centre), w.fx->m_fadeImg);
    // The image is hit first but offers no handler, and the search does not go on to what lies
    // beneath. That is how a touch is swallowed and not passed through.
    EXPECT_EQ(eng::EventSystem::HandlerAt(centre), nullptr);
    w.Seconds(0.6);
    w.fx->FadeOut();
    w.Frames(1);
    EXPECT_EQ(eng::EventSystem::RaycastTop(centre), w.fx->m_fadeImg);  // still covering on the way out
    w.Seconds(0.6);
    EXPECT_EQ(eng::EventSystem::RaycastTop(centre), nullptr);
}

// The first manager wins: the later one removes itself within a frame and must not clear or take
// over Instance on its way out. `other` is invalid after that frame, so the check uses a Ref taken
// beforehand.
TEST(Fade, SecondManagerDestroysItself) {
    FadeWorld w;
    FXManager* other = FXManager::Create();
    eng::Ref<eng::Object> otherObj(&other->object());
    w.Frames(1);
    EXPECT_FALSE(otherObj);
    EXPECT_EQ(FXManager::Instance, w.fx);
}

}  // namespace
