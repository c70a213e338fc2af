// Name tags: identity of opponents and of the player, rank text and bounce, following the car on
// screen, and going away with the car.
#include <engine/render/Camera.h>
#include <engine/render/Display.h>
#include <engine/render/VirtualCamera.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include <engine/render/Material.h>
#include <engine/render/MeshRenderer.h>

#include "car/CarFixture.h"
#include "race/car/CarParts.h"
#include "race/opponents/AutomatedCarController.h"
#include "race/opponents/FakeId.h"
#include "race/opponents/NicknameGenerator.h"

using namespace car_test;

namespace {

// Adds what a tag needs to a car world: a one-name list, so the random draw has a known result, a
// camera to project through and a parent for the labels. The name list is static and outlives the
// world, so the destructor empties it for the next test.
struct TagWorld : CarWorld {
    TagWorld() {
        config.game.cohortFakeMulti = 1;
        NicknameGenerator::LoadFromText("quick fox\n");
        eng::Object* cam = eng::Object::Create("MainCamera");
        camera = cam->AddComponent<eng::Camera>();
        cam->transform().SetPosition({0.f, 2.f, -20.f});
        labels = eng::Object::Create("Labels");
    }
    ~TagWorld() { NicknameGenerator::Clear(); }
    eng::Camera* camera = nullptr;
    eng::Object* labels = nullptr;
};

TEST(FakeIdTag, OpponentGetsAnUpperCaseNicknameAndANationFlag) {
    TagWorld w;
    w.Track({.ramp = false});
    auto* ai = car_factory::Create<AutomatedCarController>(nullptr, {5.f, 2.f}, 0.f, &w.ops);
    const auto& e = car_factory::FallbackEntry;
    ai->Init(e(UnlockableContentType::CAR), e(UnlockableContentType::BODY), e(UnlockableContentType::WHEEL),
             e(UnlockableContentType::FLAG));
    FakeId* tag = FakeId::Create(&w.labels->transform(), &w.ops);
    // The car must be initialised first, since the tag takes its identity and the car's flag is
    // examined right after.
    tag->Init(ai);
    EXPECT_EQ(tag->nickname(), "QUICK FOX");
    EXPECT_GE(tag->nationIndex(), 0);
    EXPECT_LT(tag->nationIndex(), static_cast<int>(w.assets.listNationInfos.size()));
    EXPECT_TRUE(tag->m_originFlag->sprite);
    // The car carries a random catalog flag, washed out and see-through like the opponent itself.
    ASSERT_TRUE(ai->flag());
    const auto cloth = ai->flag()->m_clothRenderer->material();
    EXPECT_FLOAT_EQ(cloth->GetFloat("_Saturation"), w.config.game.opponentSaturation);
    EXPECT_FLOAT_EQ(cloth->GetFloat("_Opacity"), w.config.game.opponentOpacity);
    EXPECT_TRUE(ai->flag()->m_poleRenderer->material()->transparent());

    // Ranks reach the tag through the car; a change bounces the badge back to its size.
    ai->UpdateRank(2);
    EXPECT_EQ(tag->m_rankText->text, "#2");
    w.Frames(9);
    // Nine frames in, the badge is still enlarged; after 20 more the bounce has run out. Changing
    // the bounce's length or size means moving these sample points too.
    EXPECT_GT(tag->m_rankImage->transform().localScale().x, 1.15f);
    w.Frames(20);
    EXPECT_NEAR(tag->m_rankImage->transform().localScale().x, 1.f, 1e-3f);
    // Sampled at the same nine frames where a real change was above 1.15, so a bounce started by
    // mistake would show here.
    ai->UpdateRank(2);  // the same rank: no bounce
    w.Frames(9);
    EXPECT_NEAR(tag->m_rankImage->transform().localScale().x, 1.f, 1e-3f);

    // The tag rides above the car's screen point.
    w.Frames(1);
    const glm::vec3 screen = w.camera->WorldToScreenPoint(ai->transform().position());
    auto* rt = tag->GetComponent<eng::RectTransform>();
    // The expected place repeats the tag's own path: world point to screen pixels, pixels to
    // canvas units, then the tag's offset. The offset is added after the conversion, so it is in
    // canvas units.
    const glm::vec2 expected = rt->canvas()->ScreenToCanvas({screen.x, screen.y}) + tag->m_offset;
    EXPECT_NEAR(rt->anchoredPosition.x, expected.x, 1e-2f);
    EXPECT_NEAR(rt->anchoredPosition.y, expected.y, 1e-2f);

    // The car goes: so does its tag.
    eng::Ref<eng::Object> tagObj(&tag->object());
    eng::Object::Destroy(&ai->object());
    // The tag is never destroyed by the test. These frames let it notice that its car has gone and
    // remove itself.
    w.Frames(2);
    EXPECT_FALSE(tagObj);
}

// Tags are placed once the cameras have moved for the frame, and tags of cars side by side stack (a
// drawn game: without graphics nobody reads their places and the layout is skipped).
TEST(FakeIdTag, FollowsTheViewOfTheSameFrameAndStacksOverCarsSideBySide) {
    TagWorld w;
    w.Track({.ramp = false});
    eng::Display* display = eng::Display::Create(*w.engine, {eng::DisplayMode::Headless, 1280, 720, "tags"});
    ASSERT_TRUE(display);
    const auto& e = car_factory::FallbackEntry;
    std::vector<FakeId*> tags;
    for (int i = 0; i < 2; ++i) {
        // The cars stand at x = 5 and 5.3, much closer together than a tag is wide on screen, so
        // the tags are bound to overlap unless one is lifted.
        auto* ai = car_factory::Create<AutomatedCarController>(nullptr, {5.f + 0.3f * i, 2.f}, 0.f, &w.ops);
        ai->Init(e(UnlockableContentType::CAR), e(UnlockableContentType::BODY), e(UnlockableContentType::WHEEL),
                 e(UnlockableContentType::FLAG));
        tags.push_back(FakeId::Create(&w.labels->transform(), &w.ops));
        tags.back()->Init(ai);
        // Ranks 1 and 2 decide the stacking: the leader keeps its place and the second tag is the
        // one that moves.
        ai->UpdateRank(i + 1);
    }
    // A virtual camera takes the view during this frame, after every LateUpdate.
    eng::Object* vcamObj = eng::Object::Create("RaceCamera");
    vcamObj->transform().SetPosition({8.f, 4.f, -18.f});
    // Until now the main camera stood at (0, 2, -20). The switch to (8, 4, -18) within the single
    // frame below makes a tag placed from the earlier view miss its car by a wide margin.
    vcamObj->AddComponent<eng::VirtualCamera>()->SetPriority(5);
    w.Frames(1);
    // A precondition: if the main camera had not taken the new view in this frame, the checks
    // below would pass without showing anything about the order of updates.
    ASSERT_NEAR(w.camera->transform().position().x, 8.f, 1e-4f);
    auto* first = tags[0]->GetComponent<eng::RectTransform>();
    auto* second = tags[1]->GetComponent<eng::RectTransform>();
    const glm::vec3 screen = w.camera->WorldToScreenPoint(tags[0]->target()->transform().position());
    const glm::vec2 own = first->canvas()->ScreenToCanvas({screen.x, screen.y}) + tags[0]->m_offset;
    EXPECT_NEAR(first->anchoredPosition.x, own.x, 1e-2f) << "the leader's tag sits over its car in this frame's view";
    EXPECT_NEAR(first->anchoredPosition.y, own.y, 1e-2f);
    // The second car is almost under the first: its tag goes on top instead of across it.
    EXPECT_NEAR(second->anchoredPosition.y - first->anchoredPosition.y, first->sizeDelta.y, 0.5f);
}

// Anchors and lifts are indexed by tag, while order lists tag indexes from the first to be placed.
// With order {1, 0}, tag 1 stays at y = 5 and tag 0 must reach 5 + 56 = 61, so the lifts read {61,
// 0}.
struct StackCase {
    const char* what;
    std::vector<glm::vec2> anchors;
    std::vector<int> order;
    std::vector<float> lifts;
};

// Tags are 300 wide and 56 high, and a later tag is lifted until it clears those already placed.
// In the third-tag case, tag 2 starts at 10 and rises to 56 to clear tag 0, which runs it into tag
// 1 at 60, so it goes on to 60 + 56 = 116: a lift of 106. A single pass over the placed tags in
// the wrong order, or only one comparison, would leave an overlap.
TEST(FakeIdTag, StackLiftsTable) {
    const glm::vec2 size{300.f, 56.f};
    const StackCase cases[] = {
        {"apart", {{0, 0}, {400, 0}}, {0, 1}, {0, 0}},
        {"same place", {{0, 0}, {10, 5}}, {0, 1}, {0, 51}},
        {"the first in order keeps its place", {{0, 0}, {10, 5}}, {1, 0}, {61, 0}},
        {"three in a heap", {{0, 0}, {0, 0}, {0, 0}}, {0, 1, 2}, {0, 56, 112}},
        {"a rise that runs into a third tag", {{0, 0}, {0, 60}, {0, 10}}, {0, 1, 2}, {0, 0, 106}},
        {"just touching is not overlapping", {{0, 0}, {0, 56}}, {0, 1}, {0, 0}},
    };
    for (const StackCase& c : cases) {
        const std::vector<float> got = FakeId::StackLifts(c.anchors, c.order, size);
        // The sizes must agree before the loop, which indexes the expected lifts by the result's
        // length.
        ASSERT_EQ(got.size(), c.lifts.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.lifts[i], 1e-3f) << c.what << " tag " << i;
    }
}

// A stored -1 means that no nation was chosen and falls back to the default index. 999 is kept as
// it is rather than replaced, and only the flag's object is switched off.
TEST(FakeIdTag, PlayerShowsStoredNameAndChosenNation) {
    struct Case { int nation; int shown; };
    const Case cases[] = {{-1, FakeId::kDefaultNationIndex}, {3, 3}, {999, 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nation);
        TagWorld w;
        w.Track({.ramp = false});
        // Set before the tag's Init, which reads the choice. Each case has its own world, so no
        // selection carries over.
        w.datas.SetSelectedNationIndex(c.nation);
        CarController* car = w.Spawn({0.f, 3.f});
        FakeId* tag = FakeId::Create(&w.labels->transform(), &w.ops);
        tag->Init(car);
        EXPECT_EQ(tag->nickname(), w.datas.playerName());
        EXPECT_EQ(tag->nationIndex(), c.shown);
        // An index outside the nations shows no flag rather than reading past the list.
        const bool valid = c.shown >= 0 && c.shown < static_cast<int>(w.assets.listNationInfos.size());
        EXPECT_EQ(tag->m_originFlag->object().activeSelf(), valid);
    }
}

// A tag that never had a car stays alive with no target, unlike a tag whose car was destroyed,
// which goes away. The update must tell the two apart.
TEST(FakeIdTag, NoCarDoesNothing) {
    TagWorld w;
    FakeId* tag = FakeId::Create(&w.labels->transform(), &w.ops);
    tag->Init(nullptr);
    w.Frames(2);
    EXPECT_EQ(tag->target(), nullptr);
    EXPECT_FALSE(tag->IsDestroyed());
}

// The opponent stands at x = 40, so the player's x sets its lead: 32 gives 8, above 7.5, and 33
// gives 7, below it. At 50 the opponent is behind, a lead of -10, which must not count by its size
// alone.
TEST(TournamentOpponent, LeadingByMoreThan7AndAHalfAlwaysCountsAsMoving) {
    struct Case { float playerX; bool moving; };
    const Case cases[] = {{0.f, true}, {32.f, true}, {33.f, false}, {50.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playerX);
        CarWorld w;
        w.Track({.length = 200.f, .ramp = false});
        CarController* player = w.Spawn({c.playerX, 3.f});
        auto* ai = car_factory::Create<TournamentAutomatedCarController>(nullptr, {40.f, 30.f}, 0.f, &w.ops);
        const auto& e = car_factory::FallbackEntry;
        ai->Init(e(UnlockableContentType::CAR), e(UnlockableContentType::BODY), e(UnlockableContentType::WHEEL),
                 e(UnlockableContentType::FLAG));
        ai->SetAISpecificSettings(player, {200.f, 0.f}, 1);
        EXPECT_FLOAT_EQ(ai->m_maxSpeed, 11.f);
        // Holding the car in the air takes the ground and obstacle probes out of the decision,
        // leaving the lead as the thing that varies between the cases.
        CarWorld::Float(*ai, true);  // high above the ground: the probes find nothing
        w.Frames(3);
        EXPECT_EQ(ai->isMoving, c.moving);
        EXPECT_FALSE(ai->m_isOnBack);
    }
}

}  // namespace

#include <engine/Files.h>
#include <engine/Templates.h>

#include "race/opponents/OpponentTemplates.h"

namespace {

// A template with a bad field still loads as text. The refusal comes at Instantiate: the object is
// created, but the component with maxSpeed -1 is missing from it, so callers have to check for the
// component and not just the object.
TEST(OpponentTemplatesJson, FieldsReachTheControllerAndBadFieldsAreRefused) {
    CarWorld w;
    // Registered before the text is loaded and instantiated, so that the component type names in
    // the JSON can be resolved.
    opponent_templates::RegisterTemplates();
    std::string error;
    ASSERT_TRUE(eng::Templates::LoadText(R"({"templates": {
        "Opp": {"components": [{"type": "NewAutomatedCarController", "maxSpeed": 8, "drivableLayers": 512,
                                "frontDetection": [1.5, 0.2]}]},
        "Bad": {"components": [{"type": "AutomatedCarController", "maxSpeed": -1}]}}})",
                                         "opponents.json", &error))
        << error;
    eng::Object* o = eng::Templates::Instantiate("Opp");
    ASSERT_TRUE(o);
    auto* ai = o->GetComponent<NewAutomatedCarController>();
    ASSERT_TRUE(ai);
    EXPECT_FLOAT_EQ(ai->m_maxSpeed, 8.f);
    // The mask is read as a plain number: 512 is 1 << 9, which selects layer 9 alone.
    EXPECT_EQ(ai->m_drivableLayers, 512u);
    EXPECT_FLOAT_EQ(ai->m_frontDetection.x, 1.5f);
    EXPECT_TRUE(std::isnan(ai->m_backDetection.x));  // unset: taken from the wheels at start
    eng::Object* bad = eng::Templates::Instantiate("Bad");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->GetComponent<AutomatedCarController>(), nullptr);
    // Templates are held globally; clearing them keeps "Opp" and "Bad" out of later tests.
    eng::Templates::Clear();
}

TEST(OpponentTuningFile, ReplacesEveryControllersValuesOrNothing) {
    // The tuning is shared by the whole process, so the test starts from the defaults and puts
    // them back at its end.
    opponent_templates::ResetTuning();
    std::string error;
    ASSERT_TRUE(opponent_templates::LoadTuningText(
        R"({"_about": "x", "classic": {"maxSpeed": 30}, "newer": {"maxSpeedScale": 6}, "tournament": {"maxSpeed": 32, "backDetection": [-1, 0]}})",
        "opponents.json", &error))
        << error;
    EXPECT_FLOAT_EQ(opponent_templates::Tuning(OpponentKind::Classic).maxSpeed, 30.f);
    EXPECT_FLOAT_EQ(opponent_templates::Tuning(OpponentKind::Newer).maxSpeedScale, 6.f);
    EXPECT_FLOAT_EQ(opponent_templates::Tuning(OpponentKind::Tournament).backDetection.x, -1.f);
    // The classic block sets only maxSpeed, so this field shows that keys left out keep their
    // default.
    EXPECT_FLOAT_EQ(opponent_templates::Tuning(OpponentKind::Classic).minGroundDistanceToActivate, 2.f);

    struct Bad { const char* text; const char* message; };
    // Each text has one fault, and the message must name the file, the section and the field. The
    // two scale fields are accepted only for the newer kind, and firstRaceScale must be above 0
    // and at most 1.
    const Bad bad[] = {
        {R"({"classic": {"maxSpeedScale": 2}})", "opponents.json: classic.maxSpeedScale: only the newer"},
        {R"({"tournament": {"firstRaceScale": 0.5}})", "opponents.json: tournament.firstRaceScale: only the newer"},
        {R"({"newer": {"firstRaceScale": 1.5}})", "opponents.json: newer.firstRaceScale: must be at most 1"},
        {R"({"newer": {"firstRaceScale": 0}})", "opponents.json: newer.firstRaceScale: must be a positive number"},
        {R"({"newer": {"maxSpeed": -4}})", "opponents.json: newer.maxSpeed: must be a positive number"},
        {R"({"tournament": {"frontDetection": [1]}})", "opponents.json: tournament.frontDetection: must be [x, y]"},
        {R"({"clasic": {}})", "opponents.json: clasic: unknown opponent"},
        {R"({"classic": 3})", "opponents.json: classic.must be an object"},
        {"{", "opponents.json: not valid JSON"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(opponent_templates::LoadTuningText(b.text, "opponents.json", &error)) << b.text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the message may go on after the expected part.
        EXPECT_EQ(error.rfind(b.message, 0), 0u) << error;
    }
    // A refused file changes nothing.
    EXPECT_FLOAT_EQ(opponent_templates::Tuning(OpponentKind::Classic).maxSpeed, 30.f);
    // Several of the refused texts had a newer block, so this value would have been reset if a
    // refused load had cleared the tuning first.
    EXPECT_FLOAT_EQ(opponent_templates::Tuning(OpponentKind::Newer).maxSpeedScale, 6.f);
    opponent_templates::ResetTuning();
}

// Guards the values in the data file itself, so an edit to opponents.json can fail here without
// any change in code.
TEST(OpponentTuningFile, TheShippedFileLoadsAndMakesTheOpponentsRaceAtTheCarsPace) {
    opponent_templates::ResetTuning();
    // The source tree's data, not a path found from the build folder: builds live anywhere.
    const auto text = eng::Files::ReadAll(std::string(RIDGE_SOURCE_DATA_DIR) + "/config/opponents.json");
    ASSERT_TRUE(text);
    std::string error;
    ASSERT_TRUE(opponent_templates::LoadTuningText(*text, "opponents.json", &error)) << error;
    // The player's car runs 20-30 units a second: opponents clamped far below that are never seen.
    EXPECT_GE(opponent_templates::Tuning(OpponentKind::Classic).maxSpeed, 20.f);
    EXPECT_GE(opponent_templates::Tuning(OpponentKind::Tournament).maxSpeed, 20.f);
    // The bound really falls on the scale, which must be at least 15 / 3.5, about 4.29.
    EXPECT_GE(3.5f * opponent_templates::Tuning(OpponentKind::Newer).maxSpeedScale, 15.f);
    // A new player's first race is gentler, but not a crawl.
    EXPECT_LT(opponent_templates::Tuning(OpponentKind::Newer).firstRaceScale, 1.f);
    // The same floor of 15 holds after the first-race reduction. With a scale of 6, for example,
    // 3.5 x 6 = 21, so firstRaceScale could go no lower than about 0.72.
    EXPECT_GE(3.5f * opponent_templates::Tuning(OpponentKind::Newer).maxSpeedScale *
                  opponent_templates::Tuning(OpponentKind::Newer).firstRaceScale,
              15.f);
    opponent_templates::ResetTuning();
}

}  // namespace
