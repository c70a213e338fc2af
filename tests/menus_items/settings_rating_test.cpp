// Settings (name, flag, sound, vibration), the rating popup with its prompt rules, and the URL opener.
#include <cstdlib>

#include <engine/Prefs.h>
#include <engine/audio/Audio.h>
#include <engine/ui/InputField.h>
#include <engine/ui/Text.h>

#include "MenusFixture.h"
#include "core/GameDatas.h"
#include "core/RatingPrompt.h"
#include "core/catalog/GameAssets.h"
#include "core/sound/Vibration.h"
#include "ui/MenuWidgets.h"
#include "ui/RatingPopup.h"
#include "ui/SettingsPopup.h"

using namespace menus_test;

namespace {

// Here a case is a typed name and the name that must be stored for it.
struct NameCase {
    const char* typed;
    const char* stored;
};
class CleanName : public ::testing::TestWithParam<NameCase> {};
// CleanName may return an empty string. The popup treats that as no name and keeps the old one,
// which the Settings tests below check.
TEST_P(CleanName, IsPlainCapitalsThatFitTheNameplate) {
    EXPECT_EQ(SettingsPopup::CleanName(GetParam().typed), GetParam().stored) << GetParam().typed;
}
// The tag case shows the steps: dropping the angle brackets leaves color=redx/color, 16
// characters, and the cut to 12 gives COLOR=REDX/C. Tags are not parsed, only their brackets go.
// Outer spaces are trimmed and inner runs become one space, while tabs, line breaks and the delete
// character vanish. The valid two-byte letter in front of lan is kept as it is, without a capital;
// lone continuation bytes are dropped.
INSTANTIATE_TEST_SUITE_P(Cases, CleanName,
                         ::testing::Values(NameCase{"abc", "ABC"}, NameCase{"  Max  Power ", "MAX POWER"},
                                           NameCase{"<color=red>x</color>", "COLOR=REDX/C"}, NameCase{"a\tb\nc\x7f", "ABC"},
                                           NameCase{"abcdefghijklmnopq", "ABCDEFGHIJKL"}, NameCase{"\xc3\xa9lan", "\xc3\xa9LAN"},
                                           NameCase{"   ", ""}, NameCase{"<>", ""}, NameCase{"\x80\xbf", ""},
                                           NameCase{"quote\"back\\", "QUOTE\"BACK\\"}));

// Runs the settings popup against real saved preferences and a real mixer, so the tests can follow
// a tap from the button to the stored value, to the sound or haptics, and to what a second start
// would load.
class Settings : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        audio = eng::AudioSystem::Install(*engine);
        // Passes mixer parameters set by the game data on to the engine's mixer, where the sound
        // test reads the gain.
        shared.datas->setMixerParam = [](std::string_view name, float dB) { eng::SetAudioMixerParameter(name, dB); };
        popup = dynamic_cast<SettingsPopup*>(ui->FindPopupByClassName("SettingsPopup"));
        ASSERT_NE(popup, nullptr);
    }
    void Open() {
        ui->OpenPopup(popup);
        Frames(2);
    }
    eng::InputField* Field() const { return popup->m_inputNameField(); }
    std::string ButtonText(PushButton* b) const { return b->text(); }
    // What a new start reads from the data folder.
    std::unique_ptr<GameSharedData> Restart() {
        // A second set of game data beside the fixture's own, so the loaded values cannot come
        // from objects already in memory.
        auto again = std::make_unique<GameSharedData>();
        std::string error;
        EXPECT_TRUE(again->Load(RIDGE_SOURCE_DATA_DIR, &error)) << error;
        // Must come before LoadDatas: the preferences are shared by the whole process, and
        // reloading them replaces what is held in memory by what was written to disk.
        eng::Prefs::Reload();
        again->datas->LoadDatas();
        return again;
    }
    eng::AudioSystem* audio = nullptr;
    SettingsPopup* popup = nullptr;
};

TEST_F(Settings, TypingAbcShowsAndStoresCapitalsAndAnEmptyEntryKeepsTheName) {
    // The data object takes the name as given. The capitals come from the popup, which cleans and
    // stores the name when it opens.
    datas().SetPlayerName("rider");
    Open();
    EXPECT_EQ(datas().playerName(), "RIDER") << "opening stores the name again in capitals";
    popup->m_inputNameBtn->InvokeOnClick();
    EXPECT_TRUE(Field()->isFocused());
    EXPECT_EQ(Field()->text(), "") << "editing starts from an empty field";
    // Three growing texts act as three key presses, so the capitals are applied while typing and
    // not only at the end.
    Field()->SetText("a");
    Field()->SetText("ab");
    Field()->SetText("abc");
    EXPECT_EQ(Field()->text(), "ABC") << "typed in capitals";
    // Leaving the field is the commit: the name is stored here and, as the restart shows, written
    // to disk.
    Field()->DeactivateInputField();
    EXPECT_EQ(datas().playerName(), "ABC");
    auto again = Restart();
    EXPECT_EQ(again->datas->playerName(), "ABC") << "on disk";

    // Starting to edit empties the field, so leaving it at once submits an empty text. The old
    // name must come back both in the data and in the field.
    popup->m_inputNameBtn->InvokeOnClick();
    Field()->DeactivateInputField();
    EXPECT_EQ(datas().playerName(), "ABC") << "an empty entry keeps the old name";
    EXPECT_EQ(Field()->text(), "ABC");
    // Brackets and a tab are all removed by the cleaning, so this counts as empty too. The shake
    // is the player's sign that the entry was refused.
    popup->SetName("<>\t");
    EXPECT_EQ(datas().playerName(), "ABC") << "nothing printable: kept";
    EXPECT_TRUE(popup->m_nameShake->shaking());
    // Quotes and backslashes are written escaped and read back as typed.
    popup->SetName("o'\"q\\");
    EXPECT_EQ(Restart()->datas->playerName(), "O'\"Q\\");
}

TEST_F(Settings, SoundSilencesTheMixerAtOnceAndBothSwitchesSurviveARestart) {
    ASSERT_NE(audio, nullptr);
    // The saved switch and the live haptics state are two separate values. Both are set on here,
    // so the test does not depend on a default or on what an earlier test left behind.
    datas().SetSoundActive(true);
    datas().SetVibrationActive(true);
    Vibration::SetHapticsActive(true);
    Open();
    const int master = audio->FindGroup("Master");
    // A group that is not found must not be used as an index below, hence the hard stop.
    ASSERT_GE(master, 0);
    EXPECT_GT(audio->GroupGain(master), 0.5f);
    EXPECT_EQ(ButtonText(popup->m_soundBtn), "SOUND : ON");
    popup->m_soundBtn->InvokeOnClick();
    EXPECT_FALSE(datas().isSoundActive());
    // No frame has run since the tap, so the mixer must be muted directly and not by a fade.
    EXPECT_EQ(audio->GroupGain(master), 0.f) << "silent at once";
    EXPECT_EQ(ButtonText(popup->m_soundBtn), "SOUND : OFF");

    popup->m_vibrationBtn->InvokeOnClick();
    EXPECT_FALSE(datas().isVibrationActive());
    EXPECT_FALSE(Vibration::activeState()) << "the haptics follow the switch";
    EXPECT_EQ(ButtonText(popup->m_vibrationBtn), "VIBRATION : OFF");

    // Taken while both switches are off. The second data set only reads; the popup goes on with
    // the fixture's own data below.
    auto again = Restart();
    EXPECT_FALSE(again->datas->isSoundActive());
    EXPECT_FALSE(again->datas->isVibrationActive());

    // The way back matters as well: sound and haptics must return from the same buttons without
    // reopening the popup.
    popup->m_soundBtn->InvokeOnClick();
    popup->m_vibrationBtn->InvokeOnClick();
    EXPECT_GT(audio->GroupGain(master), 0.5f);
    EXPECT_TRUE(Vibration::activeState());
    EXPECT_EQ(ButtonText(popup->m_vibrationBtn), "VIBRATION : ON");
}

TEST_F(Settings, TheFlagButtonShowsTheChosenFlagOrTheDefault) {
    const int nations = static_cast<int>(shared.assets->listNationToSelectSprites.size());
    ASSERT_GT(nations, 0);
    struct Case {
        int index;
        bool defaultFlag;
    };
    // Covers both ends of the list and the first index beyond each. With 10 nations, 0 and 9 show
    // their own flag, while -1, 10 and -7 give the default one. The chosen flag's image is hidden
    // exactly when the default is shown.
    for (Case c : {Case{-1, true}, Case{0, false}, Case{nations - 1, false}, Case{nations, true}, Case{-7, true}}) {
        datas().SetSelectedNationIndex(c.index);
        popup->SetupMiniFlag();
        EXPECT_EQ(popup->showsDefaultFlag(), c.defaultFlag) << c.index;
        EXPECT_EQ(popup->m_flagImage->object().activeSelf(), !c.defaultFlag) << c.index;
    }
    // An index outside the list is not only replaced by the default flag but also reported in the
    // log.
    EXPECT_TRUE(log.Contains("is not in the nation list"));
    // The flag button leads to the flag choice.
    Open();
    popup->m_flagChoiceBtn->InvokeOnClick();
    EXPECT_EQ(ui->activePopup(), ui->FindPopupByClassName("SelectFlagPopup"));
}

// ---- Rating ----------------------------------------------------------------------------------------

class Rating : public MenusTest {
protected:
    // The prompt is one shared instance, so the settings are written anew for each test. With no
    // delay after launch the prompt may show at once, and the cool-down of 8 hours is the number
    // the later test counts with.
    void SetUp() override {
        MenusTest::SetUp();
        popup = dynamic_cast<RatingPopup*>(ui->FindPopupByClassName("RatingPopup"));
        ASSERT_NE(popup, nullptr);
        RatingPrompt& r = RatingPrompt::Instance();
        r.delayAfterLaunchInHours = 0.f;
        r.postponeCooldownInHours = 8.f;
        r.Initialize();
    }
    RatingPopup* popup = nullptr;
};

TEST_F(Rating, OpensOnTheFirstPageAndARatingCountsAndOpensTheStoreOnce) {
    ASSERT_TRUE(RatingPrompt::Instance().alertAdapter) << "the popup is the prompt's alert";
    // Remembered because the rating popup shows itself outside the popup stack: it becomes visible
    // while the stack's active popup stays what it was.
    AUIPopup* active = ui->activePopup();
    // Calling the adapter by hand plays the part of the prompt deciding that it is time to ask.
    RatingPrompt::Instance().alertAdapter();
    Frames(2);
    EXPECT_TRUE(popup->object().activeSelf());
    EXPECT_FALSE(popup->onRatePage());
    EXPECT_EQ(ui->activePopup(), active) << "never the stack's active popup";
    EXPECT_TRUE(url_opener::Record().empty()) << "nothing opens before the player taps";
    popup->m_yesLikeButton->InvokeOnClick();
    EXPECT_TRUE(popup->onRatePage());
    Seconds(1.f);
    EXPECT_TRUE(popup->seq.IsActive()) << "the stars loop";
    const int before = datas().rateboxShown();
    // Two taps in a row: the first one counts the rating, opens the store and closes the popup, so
    // the second must neither raise the counter nor add a second address.
    popup->m_yesRateButton->InvokeOnClick();
    popup->m_yesRateButton->InvokeOnClick();
    EXPECT_EQ(datas().rateboxShown(), before + 1);
    EXPECT_EQ(url_opener::Record(), std::vector<std::string>{popup->m_storeUrl});
    EXPECT_FALSE(popup->object().activeSelf());
    // The star animation loops without end, so closing has to stop it.
    EXPECT_FALSE(popup->seq.IsActive());
    // Rated: never offered again.
    RatingPrompt::Instance().alertAdapter();
    Frames(1);
    EXPECT_FALSE(popup->object().activeSelf());
    // Shown again by hand, it starts on its first page.
    popup->Show();
    Frames(1);
    EXPECT_FALSE(popup->onRatePage());
}

TEST_F(Rating, NoMeansNeverAgainAndLaterWaitsTheCoolDown) {
    const RatingPrompt& r = RatingPrompt::Instance();
    const std::uint32_t now = ApplicationManager::utcTime();
    ASSERT_TRUE(RatingPromptRules::MayShow(r, now));
    popup->Show();
    popup->m_noRateButton->InvokeOnClick();  // hidden page's button: still the "later" answer
    EXPECT_FALSE(popup->object().activeSelf());
    // Read after the tap, so it is never earlier than the moment the cool-down began. That makes
    // later + 8 h + 1 s surely past the end, even if the clock ticked during the test.
    const std::uint32_t later = ApplicationManager::utcTime();
    EXPECT_FALSE(RatingPromptRules::MayShow(r, later + 60));
    EXPECT_TRUE(RatingPromptRules::MayShow(r, later + 8 * 3600 + 1));

    // Show does not ask the rules, so the popup opens even though the cool-down is still running.
    popup->Show();
    popup->m_noLikeButton->InvokeOnClick();
    EXPECT_TRUE(RatingPromptRules::neverAgain());
    // 100 hours is far beyond the 8 hour cool-down, so only the lasting refusal can still hold the
    // prompt back.
    EXPECT_FALSE(RatingPromptRules::MayShow(r, later + 100 * 3600));
    EXPECT_TRUE(url_opener::Record().empty());
    eng::Prefs::Reload();
    EXPECT_TRUE(RatingPromptRules::neverAgain()) << "kept on disk";
}

// Checks the rules without menus or a real clock: the time in seconds is passed in, and the prompt
// is a local object, not the shared one.
TEST(RatingRules, WaitsTheDelayAfterTheFirstLaunch) {
    ridge::test::TempDir dir;
    // The folder must be set before the reload, so the preferences are read from an empty place
    // and this counts as a first launch.
    eng::Files::SetPersistentDataPath(dir.path());
    eng::Prefs::Reload();
    RatingPrompt r;
    r.delayAfterLaunchInHours = 2.f;
    EXPECT_FALSE(RatingPromptRules::MayShow(r, 1000)) << "not initialised";
    r.Initialize();
    EXPECT_FALSE(RatingPromptRules::MayShow(r, 1000)) << "first launch now";
    EXPECT_FALSE(RatingPromptRules::MayShow(r, 1000 + 7000));
    // The 2 hours are 7200 s counted from time 1000. At 8000 it is too early, at 8200 the prompt
    // may show, so the exact end of the delay already counts.
    EXPECT_TRUE(RatingPromptRules::MayShow(r, 1000 + 7200));
    eng::Prefs::SetString(RatingPromptRules::kPostponedUntilKey, "garbage");
    // The capture starts only now, so the warning it finds comes from reading the damaged value.
    // That value is then ignored, as if nothing had been postponed.
    ridge::test::LogCapture log;
    EXPECT_TRUE(RatingPromptRules::MayShow(r, 1000 + 7200)) << "a damaged postponement does not block for ever";
    EXPECT_TRUE(log.Contains("damaged preference"));
}

// ---- URL opener ------------------------------------------------------------------------------------

TEST(UrlOpener, OpensOnlyPlainWebAddressesAndNeverLaunchesUnderTests) {
    struct Case {
        const char* url;
        bool openable;
    };
    // Only http and https at the very start pass. A space or a line break anywhere refuses the
    // whole address, and so does a leading dash, even with https right behind it.
    for (Case c : {Case{"https://example.org/app?id=1", true}, Case{"http://example.org", true}, Case{"file:///etc/passwd", false},
                   Case{"javascript:alert(1)", false}, Case{"https://a b", false}, Case{"https://x\n--new-window", false},
                   Case{"-https://x", false}, Case{"", false}})
        EXPECT_EQ(url_opener::IsOpenable(c.url), c.openable) << c.url;
    ridge::test::LogCapture log;
    url_opener::UseRecorder();
    EXPECT_TRUE(url_opener::Open("https://example.org/rate"));
    EXPECT_FALSE(url_opener::Open("file:///etc/passwd"));
    // The record holds the accepted address alone, so the refused one never reached the opener.
    EXPECT_EQ(url_opener::Record(), std::vector<std::string>{"https://example.org/rate"});
    EXPECT_TRUE(log.Contains("Open URL: https://example.org/rate"));
    EXPECT_TRUE(log.Contains("Open URL refused"));
    // Takes the recorder away again. From here only the environment variable set on the next line
    // keeps the direct call from starting a browser, so it has to be set before that call.
    url_opener::SetOpener(nullptr);
    ::setenv("RIDGE_TEST", "1", 1);
    EXPECT_FALSE(url_opener::OpenInSystemBrowser("https://example.org")) << "no browser from a test";
}

// ---- Widgets ---------------------------------------------------------------------------------------

TEST(PlainWidgets, ShakeReturnsHomeAndResizerFollowsTheScreenShape) {
    eng::EngineConfig cfg;
    cfg.fixedDt = true;
    eng::Engine engine(cfg);
    eng::Object* canvas = UiFactory::MakeCanvas("C", 1);
    eng::Object* o = UiFactory::MakeRect("R", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {10.f, 10.f}, {5.f, 7.f});
    auto* shake = o->AddComponent<ShakeRectTfm>();
    // Gives the new component a frame at its resting place (5, 7), the place it must return to.
    engine.Frame(0);
    shake->Shake();
    engine.Frame(0);
    // Two frames in, the shake is under way: x has moved while y has not, so it shakes sideways
    // only.
    engine.Frame(0);
    auto* rt = o->GetComponent<eng::RectTransform>();
    EXPECT_NE(rt->anchoredPosition.x, 5.f);
    EXPECT_EQ(rt->anchoredPosition.y, 7.f);
    // Forty frames of fixed time let the shake run out. The end position is compared exactly,
    // because any remainder would add up over repeated shakes.
    for (int i = 0; i < 40; ++i) engine.Frame(0);
    EXPECT_FALSE(shake->shaking());
    EXPECT_EQ(rt->anchoredPosition, glm::vec2(5.f, 7.f));

    auto* text = UiFactory::AddText(o, "x", 10.f, eng::Colors::White);
    auto* resizer = o->AddComponent<TextResizer>();
    resizer->texts = {text};
    // The height is the same in all three cases, so only the shape differs: 960 by 720 is 1.33 and
    // gets size 40, while 1.78 and 2.17 both get 48. The size 10 given at creation is replaced
    // each time.
    for (auto [w, h, size] : {std::tuple{960, 720, 40.f}, std::tuple{1280, 720, 48.f}, std::tuple{1560, 720, 48.f}}) {
        eng::Screen::SetSize(w, h);
        resizer->Resize();
        EXPECT_EQ(text->fontSize, size) << w << "x" << h;
    }
}

}  // namespace
