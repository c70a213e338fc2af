/*
 * Builds a modal unlock notice and runs its opening and closing moves. Build in the header calls
 * MakeLayout for the visuals and adds the component, then Wire finds the parts by child position
 * and adds the burst, button and click blocker. Showing the notice allows clicks and starts the
 * tweens; OK blocks further clicks, shrinks the box and, once that has played, raises
 * onClosePopupAction or closes the notice if nobody listens.
 */
#include "ui/UnlockNoticePopup.h"

#include <engine/Transform.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/Text.h>
#include <engine/tween/Tween.h>

#include "ui/MenuWidgets.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

eng::Object* AUnlockNoticePopup::MakeLayout(eng::Object* canvas, const char* name, const std::string& title,
                                            const std::string& message, const char* glyph) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* root = UiFactory::MakeStretched(name, canvas);
    root->SetActive(false);
    UiFactory::AddImage(root, st.resultDim);
    eng::Object* box = UiFactory::MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {1100.f, 600.f});
    UiFactory::AddImage(box, st.panel, st.popupRadius);
    // Built between the box and the badge: Wire expects the badge as the box's child 1, so adding
    // or moving a child here breaks that lookup.
    menu_widgets::BuildRays(box, {0.f, 300.f}, 520.f, eng::Color(st.gold.r, st.gold.g, st.gold.b, 0.16f));
    eng::Object* badge = UiFactory::MakeRect("Badge", box, {0.5f, 1.f}, {0.5f, 1.f}, {230.f, 230.f}, {0.f, 0.f});
    UiFactory::AddImage(badge, st.gold, 115.f)->raycastTarget = false;
    // Stretched over the 230 badge less 26, so 204 wide with radius 102: a circle inside a circle,
    // leaving a gold ring of 13 units.
    eng::Object* inner = UiFactory::MakeRect("Inner", badge, {0.f, 0.f}, {1.f, 1.f}, {-26.f, -26.f});
    UiFactory::AddImage(inner, eng::ColorFromHex("#C0392B"), 102.f)->raycastTarget = false;
    UiFactory::AddText(inner, glyph ? glyph : eng::Icons::Star, 120.f, st.text, true);
    eng::Object* t = UiFactory::MakeRect("Title", box, {0.5f, 1.f}, {0.5f, 1.f}, {1040.f, 110.f}, {0.f, -170.f});
    UiFactory::AddText(t, title, st.titleFont * 0.85f, st.gold, true);
    eng::Object* m = UiFactory::MakeRect("Message", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000.f, 150.f}, {0.f, 10.f});
    UiFactory::AddText(m, message, st.bodyFont * 0.8f, st.text, true);
    return root;
}

void AUnlockNoticePopup::Wire(AUnlockNoticePopup* p, eng::Object* root, const std::string& okName) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* box = &root->transform().GetChild(0)->object();
    p->m_box = box;
    p->m_badge = &box->transform().GetChild(1)->object();
    p->m_openPS = menu_widgets::BuildBurst(box, "OpenPS", st.gold, {0.f, 300.f}, 300.f);
    p->m_okBtn = UiFactory::MakeButton(okName, box, {0.5f, 0.f}, {420.f, st.buttonHeight}, {0.f, 120.f}, "OK", st.success);
    // Goes last, since the blocker covers what its parent holds at that moment.
    p->m_blockClickGO = UiFactory::MakeBlocker(root);
}

void AUnlockNoticePopup::Awake() {
    AMenuClosablePopup::Awake();
    ListenClick(m_okBtn, [this] { OnClickOkBtn(); });
}

void AUnlockNoticePopup::OnEnable() {
    AMenuClosablePopup::OnEnable();
    SetCanClick(true);
    menu::PopIn(m_box, 0.6f);
    menu_widgets::PlayBurst(m_openPS);
    if (m_badge) {
        eng::Transform& b = m_badge->transform();
        // A punch cut short by hiding the notice could leave the badge off scale, so it is stopped
        // and reset first.
        eng::Tweens::Kill(&b);
        b.SetLocalScale(glm::vec3(1.f));
        eng::Tweens::PunchScale(b, glm::vec3(0.2f), 0.6f, 5, 0.5f).SetDelay(0.3f);
    }
}

void AUnlockNoticePopup::LaunchClosePopUp() {
    // The click flag doubles as the guard against closing twice; OnEnable sets it again for the
    // next showing.
    if (!CanClick()) return;
    SetCanClick(false);
    m_closing = StartRoutine(CloseMove());
}

eng::Routine AUnlockNoticePopup::CloseMove() {
    if (m_box) eng::Tweens::Scale(m_box->transform(), 0.f, kCloseSeconds).SetEase(eng::Ease::InBack);
    // Waits as long as the tween above runs, so both must use kCloseSeconds.
    co_await eng::WaitSeconds(kCloseSeconds);
    OnCloseAE();
}

void AUnlockNoticePopup::OnCloseAE() {
    // Nobody to lead on: the notice closes itself rather than stay up, blocked.
    if (onClosePopupAction.Empty()) Close();
    else onClosePopupAction.Raise();
}
