#include "ui/UnlockNoticePopup.h"

#include <engine/Transform.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/Text.h>
#include <engine/tween/Tween.h>

#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

eng::Object* AUnlockNoticePopup::MakeLayout(eng::Object* canvas, const char* name, const std::string& title,
                                            const std::string& message) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* root = UiFactory::MakeStretched(name, canvas);
    root->SetActive(false);
    UiFactory::AddImage(root, st.resultDim);
    eng::Object* box = UiFactory::MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {980.f, 600.f});
    UiFactory::AddImage(box, st.panel, st.popupRadius);
    eng::Object* star = UiFactory::MakeRect("Star", box, {0.5f, 1.f}, {0.5f, 1.f}, {200.f, 200.f}, {0.f, 0.f});
    UiFactory::AddText(star, eng::Icons::Star, 190.f, st.gold, true);
    eng::Object* t = UiFactory::MakeRect("Title", box, {0.5f, 1.f}, {0.5f, 1.f}, {900.f, 110.f}, {0.f, -170.f});
    UiFactory::AddText(t, title, st.titleFont, st.gold, true);
    eng::Object* m = UiFactory::MakeRect("Message", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {860.f, 150.f}, {0.f, 10.f});
    UiFactory::AddText(m, message, st.bodyFont * 0.8f, st.text, true);
    return root;
}

void AUnlockNoticePopup::Wire(AUnlockNoticePopup* p, eng::Object* root, const std::string& okName) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* box = &root->transform().GetChild(0)->object();
    p->m_box = box;
    p->m_okBtn = UiFactory::MakeButton(okName, box, {0.5f, 0.f}, {420.f, st.buttonHeight}, {0.f, 120.f}, "OK", st.success);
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
}

void AUnlockNoticePopup::LaunchClosePopUp() {
    if (!CanClick()) return;
    SetCanClick(false);
    m_closing = StartRoutine(CloseMove());
}

eng::Routine AUnlockNoticePopup::CloseMove() {
    if (m_box) eng::Tweens::Scale(m_box->transform(), 0.f, kCloseSeconds).SetEase(eng::Ease::InBack);
    co_await eng::WaitSeconds(kCloseSeconds);
    OnCloseAE();
}

void AUnlockNoticePopup::OnCloseAE() {
    // Nobody to lead on: the notice closes itself rather than stay up, blocked.
    if (onClosePopupAction.Empty()) Close();
    else onClosePopupAction.Raise();
}
