// Panel history and Back, the one-active-popup rule, the popup base classes and the errors for
// elements that are not registered.
#include <vector>

#include "StackFixture.h"
#include "app/MainSceneManager.h"

using namespace stacktest;

namespace uistack_test {
// Empty classes are enough, because the manager finds its elements by type. They sit in a named
// namespace so that the expected error texts can spell out their full names.
class MainPanel : public AUIPanel {};
class GaragePanel : public AUIPanel {};
// Stays out of the manager's lists on purpose: it is the missing panel in the error test.
class ShopPanel : public AUIPanel {};
class HudPanel : public AUIPanel {
public:
    // Returning false refuses Back, so leaving this panel takes a forced Back.
    bool OnBackAction() override { return false; }
};
class SettingsPopup : public AClosablePopup {
public:
    int closes = 0;
    void OnClose() override {
        // Counts first, then hands over to the base class so that the normal closing still
        // happens.
        ++closes;
        AClosablePopup::OnClose();
    }
};
class RatingPopup : public AUIPopup {};  // not closable by Back
class LeaveGamePopup : public AConfirmPopup {};
// Like ShopPanel, left unregistered for the error test.
class FullScreenPopup : public AClosablePopup {};
}  // namespace uistack_test

using namespace uistack_test;

namespace {
class UIStack : public StackTest {
protected:
    void SetUp() override {
        StackTest::SetUp();
        eng::Object* canvas = UiFactory::MakeCanvas("UICanvas", 0);
        // The canvas stays inactive until the manager's lists are filled. Switching it on at the
        // end lets registration see complete lists.
        canvas->SetActive(false);
        // The argument carries just a type: a null pointer of type T* is passed, T is read from
        // it, and the pointer is never dereferenced.
        auto panel = [&](auto* tag, const char* name) {
            using T = std::remove_pointer_t<decltype(tag)>;
            return UiFactory::MakeStretched(name, canvas)->AddComponent<T>();
        };
        main = panel(static_cast<MainPanel*>(nullptr), "MainPanel");
        garage = panel(static_cast<GaragePanel*>(nullptr), "GaragePanel");
        hud = panel(static_cast<HudPanel*>(nullptr), "HudPanel");
        settings = panel(static_cast<SettingsPopup*>(nullptr), "SettingsPopup");
        rating = panel(static_cast<RatingPopup*>(nullptr), "RatingPopup");
        leave = panel(static_cast<LeaveGamePopup*>(nullptr), "LeaveGamePopup");
        ui = canvas->AddComponent<MainSceneUIManager>();
        ui->m_panels = {main, nullptr, garage, hud};  // empty entries are skipped
        ui->m_popups = {settings, rating, nullptr, leave};
        // Kept apart from m_popups, so it is not counted among the registered popups and can lie
        // over an active one.
        ui->m_processingPopup = UiFactory::BuildProcessingPopup(canvas);
        canvas->SetActive(true);
    }
    // Plain pointers to components on the engine's objects; they are valid until TearDown destroys
    // the engine.
    MainPanel* main = nullptr;
    GaragePanel* garage = nullptr;
    HudPanel* hud = nullptr;
    SettingsPopup* settings = nullptr;
    RatingPopup* rating = nullptr;
    LeaveGamePopup* leave = nullptr;
    MainSceneUIManager* ui = nullptr;
};

// Looks at the object's own flag, which is the one the manager switches, and not at whether its
// parents are active.
bool Shown(const eng::Component* c) { return c->object().activeSelf(); }
}  // namespace

TEST_F(UIStack, RegistrationHidesPanelsAndPopupsAndTheFirstOpenBecomesRoot) {
    // Four entries were given to each list and one of them is null, which leaves three.
    EXPECT_EQ(ui->panels().size(), 3u);
    EXPECT_EQ(ui->popups().size(), 3u);
    for (const eng::Component* c : std::vector<const eng::Component*>{main, garage, hud, settings, rating, leave}) EXPECT_FALSE(Shown(c));
    EXPECT_EQ(ui->currentPanel(), nullptr);
    EXPECT_EQ(ui->OpenPanel<MainPanel>(), main);
    EXPECT_EQ(ui->rootPanel(), main);
    EXPECT_EQ(ui->currentPanel(), main);
    // The first open has no panel to leave behind, so the history stays empty.
    EXPECT_EQ(ui->previousPanels().Count(), 0);
    EXPECT_TRUE(Shown(main));
}

TEST_F(UIStack, GarageAndBackRestoreTheMainPanel) {
    ui->OpenPanel<MainPanel>();
    ui->OpenPanel<GaragePanel>();
    EXPECT_FALSE(Shown(main));
    EXPECT_TRUE(Shown(garage));
    ASSERT_EQ(ui->previousPanels().Count(), 1);
    // The history holds the types of the panels that were left, not pointers to them. Opening the
    // garage stored MainPanel, and Back takes that entry out again.
    EXPECT_EQ(ui->previousPanels()[0], std::type_index(typeid(MainPanel)));
    ui->Back(false);
    EXPECT_EQ(ui->currentPanel(), main);
    EXPECT_TRUE(Shown(main));
    EXPECT_FALSE(Shown(garage));
    EXPECT_EQ(ui->previousPanels().Count(), 0);

    // The back key does the same through the current panel.
    ui->OpenPanel<GaragePanel>();
    // The injected key takes effect during a frame, unlike the direct Back call above, so frames
    // have to run before the check.
    eng::Input::InjectBack();
    Frames(2);
    EXPECT_EQ(ui->currentPanel(), main);

    // Back on the root panel with no popup opens the leave confirmation.
    ui->Back(false);
    EXPECT_EQ(ui->activePopup(), leave);
    EXPECT_TRUE(Shown(leave));
}

TEST_F(UIStack, RootAndHistoryRules) {
    ui->OpenPanel<MainPanel>();
    // Closing the root by hand is refused with a log line, since no panel would be left to show.
    ui->ClosePanel<MainPanel>();
    EXPECT_TRUE(log.Contains("MainSceneUIManager - You attempting to close manually the root panel"));
    EXPECT_TRUE(Shown(main));
    ui->OpenPanel<GaragePanel>();
    // Promoting the garage empties the history, so the main panel can no longer be reached through
    // Back.
    ui->SetCurrentPanelAsRoot();
    EXPECT_EQ(ui->rootPanel(), garage);
    EXPECT_EQ(ui->previousPanels().Count(), 0);
    // A panel that refuses Back keeps its place unless forced.
    ui->OpenPanel<HudPanel>();
    ui->Back(false);
    EXPECT_EQ(ui->currentPanel(), hud);
    // Opening the HUD stored the garage in the history. The refused Back left that entry alone, so
    // the forced one can still return to it.
    ui->Back(true);
    EXPECT_EQ(ui->currentPanel(), garage);
    // Additive and history-free opens keep the current panel shown.
    ui->OpenPanel<MainPanel>(true, true);
    EXPECT_TRUE(Shown(garage));
    EXPECT_TRUE(Shown(main));
}

TEST_F(UIStack, OnlyOnePopupIsActiveAndClosingReshowsThePanel) {
    ui->OpenPanel<MainPanel>();
    int closedCalls = 0;
    settings->onClosed = [&] { ++closedCalls; };
    EXPECT_EQ(ui->OpenPopup<SettingsPopup>(), settings);
    EXPECT_EQ(ui->activePopup(), settings);
    int declines = 0;
    leave->onDecline = [&] { ++declines; };
    // Opening a second popup runs the full close of the first, so both the OnClose override and
    // the onClosed callback fire once.
    ui->OpenPopup<LeaveGamePopup>();  // closes the settings first
    EXPECT_EQ(settings->closes, 1);
    EXPECT_EQ(closedCalls, 1);
    EXPECT_FALSE(Shown(settings));
    EXPECT_EQ(ui->activePopup(), leave);
    // The callback refers to a local variable, while the popup lives on until TearDown, so it is
    // dropped before the popup is used again.
    settings->onClosed = nullptr;

    // Back closes the closable popup; closing a confirm popup counts as declining, once.
    ui->Back(false);
    EXPECT_EQ(ui->activePopup(), nullptr);
    EXPECT_EQ(declines, 1);
    EXPECT_FALSE(leave->onDecline) << "cleared when hidden";

    // A popup that is not closable ignores Back.
    ui->OpenPopup<RatingPopup>();
    ui->Back(false);
    EXPECT_EQ(ui->activePopup(), rating);
    // The explicit close gets past the refusal that stopped Back.
    ui->CloseActivePopup(true);
    EXPECT_EQ(ui->activePopup(), nullptr);

    // A closed popup shows the current panel again if something hid it.
    main->object().SetActive(false);
    ui->OpenPopup<SettingsPopup>();
    ui->ClosePopup<SettingsPopup>();
    EXPECT_TRUE(Shown(main));
}

TEST_F(UIStack, BackWithTheProcessingMessageOnlyHidesTheMessage) {
    ui->OpenPanel<MainPanel>();
    ui->OpenPopup<SettingsPopup>();
    ui->OpenProcessingPopup("Loading ad");
    EXPECT_TRUE(ui->processingPopupShown());
    // One Back removes one layer: the message goes, and the settings popup beneath it would need a
    // Back of its own.
    ui->Back(false);
    EXPECT_FALSE(ui->processingPopupShown());
    EXPECT_EQ(ui->activePopup(), settings);
}

TEST_F(UIStack, ConfirmPopupKeepsConfirmAndDropsDecline) {
    ui->OpenPopup<LeaveGamePopup>();
    int confirms = 0, declines = 0;
    leave->onConfirm = [&] { ++confirms; };
    leave->onDecline = [&] { ++declines; };
    leave->OnAcceptButtonPressed();
    leave->OnAcceptButtonPressed();
    leave->OnDeclineButtonPressed();
    leave->OnDeclineButtonPressed();
    // Both buttons were pressed twice. The confirm callback stays after it has run and counts 2;
    // the decline callback is dropped after its first call and counts 1.
    EXPECT_EQ(confirms, 2);
    EXPECT_EQ(declines, 1);
    EXPECT_TRUE(Shown(leave)) << "neither button closes the popup by itself";
}

TEST_F(UIStack, UnregisteredElementsFailNamingTheManagerAndTheClass) {
    // Runs the call and returns the text of its error. Without a throw it returns a text that
    // matches none of the expected ones, so the failure is easy to read. Exceptions of other types
    // are not caught and fail the test.
    const auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const UIStackError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // The whole text is compared, so the manager's name, the kind of element and the class name
    // with its namespace all have to match.
    const std::string panel = "MainSceneUIManager - Do not have panel [uistack_test::ShopPanel].";
    EXPECT_EQ(message([&] { ui->OpenPanel<ShopPanel>(); }), panel);
    EXPECT_EQ(message([&] { ui->GetPanel<ShopPanel>(); }), panel);
    EXPECT_EQ(message([&] { ui->ClosePanel<ShopPanel>(); }), panel);
    EXPECT_EQ(message([&] { ui->OpenPanelAllTime<ShopPanel>(); }), panel);
    EXPECT_EQ(message([&] { ui->OpenPopup<FullScreenPopup>(); }), "MainSceneUIManager - Do not have popup [uistack_test::FullScreenPopup].");
    EXPECT_EQ(message([&] { ui->ClosePopup<FullScreenPopup>(); }), "MainSceneUIManager - Do not have popup [uistack_test::FullScreenPopup].");
    // AUITopCanvas is declared outside the test namespace, so its name has no prefix here.
    EXPECT_EQ(message([&] { ui->ShowTopCanvas<AUITopCanvas>(); }), "MainSceneUIManager - Do not have topCanvas [AUITopCanvas].");
    // The lookup fails before the manager touches its state, so there is still no current panel
    // after all these attempts.
    EXPECT_EQ(ui->currentPanel(), nullptr) << "a failed open changes nothing";
}
