/*
 * Builds interface objects in code, from single rectangles up to the main scene's canvas. The
 * small helpers each create an object or add one component, and the larger builders combine them,
 * then store the pointers their components will need. Popups are hidden by the time their builder
 * returns. BuildMainSceneUI puts it all together and wakes the manager last, once its lists are
 * filled.
 */
#include "ui/UiFactory.h"

#include <algorithm>

#include <engine/render/Font.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "ui/AUIManager.h"
#include "ui/CurrencyCounter.h"
#include "ui/PushButton.h"
#include "ui/RectTransformPositionsLerp.h"
#include "ui/TopCanvases.h"
#include "ui/UiStyle.h"

namespace UiFactory {

using eng::Object;

Object* MakeCanvas(const std::string& name, int sortingOrder, eng::Transform* parent) {
    Object* root = Object::Create(name, parent);
    auto* canvas = root->AddComponent<eng::Canvas>();
    canvas->referenceResolution = {1920.f, 1080.f};
    canvas->matchMode = eng::ScreenMatchMode::Expand;
    canvas->sortingOrder = sortingOrder;
    return root;
}

// With equal anchors, size is the real size; with anchors apart, it is added to the span between
// them, so a negative value makes an inset. For example, -130 inside a parent 420 wide gives 290.
Object* MakeRect(const std::string& name, Object* parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 size, glm::vec2 pos,
                 glm::vec2 pivot) {
    Object* o = Object::Create(name, parent ? &parent->transform() : nullptr);
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->sizeDelta = size;
    rt->anchoredPosition = pos;
    return o;
}

// Anchors at opposite corners and a zero size make the rectangle fill its parent and follow its
// changes.
Object* MakeStretched(const std::string& name, Object* parent) { return MakeRect(name, parent, {0, 0}, {1, 1}, {0, 0}); }

eng::Image* AddImage(Object* o, eng::Color c, float radius) {
    auto* img = o->AddComponent<eng::Image>();
    img->color = c;
    // A radius of zero or less leaves the corners square.
    if (radius > 0.f) img->SetRounded(radius);
    return img;
}

eng::Tween FadeGroup(eng::CanvasGroup& group, float to, float duration) {
    // The callbacks run after this function has returned, so they hold a pointer to the group, and
    // the link ties the tween to that group.
    eng::CanvasGroup* g = &group;
    return eng::Tweens::Fade([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, to, duration).SetLink(g);
}

eng::Text* AddText(Object* o, const std::string& s, float size, eng::Color c, bool bold) {
    auto* t = o->AddComponent<eng::Text>();
    t->text = s;
    t->fontSize = size;
    t->color = c;
    t->font = bold ? eng::Font::DefaultBold() : eng::Font::Default();
    return t;
}

// Returned inactive; it blocks touches on what lies beneath it once the caller turns it on.
Object* MakeBlocker(Object* parent) {
    Object* o = MakeStretched("BlockClick", parent);
    AddImage(o, eng::Colors::Clear);  // takes the touches, draws nothing
    o->SetActive(false);
    return o;
}

// Builds two layers: the root keeps the requested size and takes the touches, while its child
// "Visual" carries the background, the pressed veil and the label, and is the part that gets
// animated.
PushButton* MakeButton(const std::string& name, Object* parent, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                       const std::string& label, eng::Color background) {
    const UiStyle& st = UiStyle::Get();
    // Based on the shorter side, so a wide button gets the same corners as a square one of its
    // height.
    const float radius = std::min(size.x, size.y) * st.buttonRadiusRatio;
    Object* o = MakeRect(name, parent, anchor, anchor, size, pos);
    Object* visual = MakeStretched("Visual", o);  // the scaled part: the hit area stays put
    AddImage(visual, background, radius);
    Object* veil = MakeStretched("BlackVeil", visual);
    // Drawn over the button but ignored by touches, so it cannot take the press from the hit area.
    AddImage(veil, st.pressVeil, radius)->raycastTarget = false;
    veil->SetActive(false);
    Object* textObj = MakeStretched("Label", visual);
    // Limits the font to 45% of the height, so a button 120 high gets at most 54 and one 96 high
    // at most 43.2.
    eng::Text* text = AddText(textObj, label, std::min(st.buttonFont, size.y * 0.45f), st.text, true);
    auto* hit = o->AddComponent<eng::Image>();  // invisible hit area
    hit->color = eng::Colors::Clear;
    auto* b = o->AddComponent<PushButton>();
    b->m_animationTransform = visual->GetComponent<eng::RectTransform>();
    b->m_blackVeil = veil;
    b->m_texts = {text};
    b->m_bounceOnClick = true;
    return b;
}

ProcessingPopup* BuildProcessingPopup(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = MakeStretched("ProcessingPopup", canvas);
    AddImage(root, st.modalDim);  // takes every touch while shown
    Object* box = MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {720, 260});
    AddImage(box, st.panel, st.panelRadius);
    // The message area is 80 shorter than the box and moved up by 30, which keeps the bottom free
    // for the spinner.
    Object* msg = MakeRect("Message", box, {0, 0}, {1, 1}, {-st.panelPadding, -80}, {0, 30});
    eng::Text* text = AddText(msg, "", st.bodyFont, st.text, true);
    Object* spinner = MakeRect("Indicator", box, {0.5f, 0.f}, {0.5f, 0.f}, {60, 60}, {0, 60});
    AddText(spinner, eng::Icons::Retry, 56.f, st.coin, true);
    auto* p = root->AddComponent<ProcessingPopup>();
    p->m_message = text;
    p->m_processIndicator = spinner;
    root->SetActive(false);
    return p;
}

InformationPopup* BuildInformationPopup(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = MakeStretched("InformationPopup", canvas);
    // Hidden before the popup component is added, so its title, message and close button are set
    // before it first wakes.
    root->SetActive(false);
    AddImage(root, st.resultDim);
    Object* box = MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {900.f, 480.f});
    AddImage(box, st.panel, st.popupRadius);
    Object* title = MakeRect("Title", box, {0.5f, 1.f}, {0.5f, 1.f}, {800.f, 110.f}, {0.f, -90.f});
    eng::Text* titleText = AddText(title, "", st.titleFont, st.gold, true);
    Object* msg = MakeRect("Message", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {800.f, 120.f}, {0.f, 10.f});
    eng::Text* msgText = AddText(msg, "", st.bodyFont, st.text, true);
    auto* p = root->AddComponent<InformationPopup>();
    p->m_title = titleText;
    p->m_message = msgText;
    // Callers only supply the title and message; the OK button is registered as the popup's close
    // button.
    p->m_closeButton = MakeButton("InformationPopup_OkBtn", box, {0.5f, 0.f}, {360.f, st.buttonHeight}, {0.f, 110.f}, "OK",
                                  st.success);
    return p;
}

MoneyTopCanvas* BuildMoneyTopCanvas(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = MakeStretched("MoneyTopCanvas", canvas);
    // The counter sits above the top edge (hidden) and slides down by m_hiddenOffset.
    Object* container = MakeRect("SoftCounter", root, {1, 1}, {1, 1}, {420, 110}, {-40, 140}, {1, 1});
    auto* group = container->AddComponent<eng::CanvasGroup>();
    // The counter only displays a value, so it must not catch touches meant for what lies under
    // it.
    group->blocksRaycasts = false;
    Object* shake = MakeStretched("Shake", container);
    // A radius of 55 is half the height of 110, which gives round ends; the coin below uses 42 of
    // 84 for a full circle.
    AddImage(shake, st.counterBack, 55.f)->raycastTarget = false;
    Object* icon = MakeRect("CoinIcon", shake, {0, 0.5f}, {0, 0.5f}, {84, 84}, {58, 0});
    AddImage(icon, st.coin, 42.f)->raycastTarget = false;
    Object* iconMark = MakeStretched("Mark", icon);
    AddText(iconMark, "$", 56.f, st.coinMark, true);
    Object* figure = MakeRect("Figure", shake, {0, 0}, {1, 1}, {-130, 0}, {50, 0});
    eng::Text* text = AddText(figure, "0", 68.f, st.text, true);
    text->alignment = eng::TextAlignment::MiddleRight;

    auto* counter = container->AddComponent<CurrencyCounter>();
    counter->m_iconRect = icon->GetComponent<eng::RectTransform>();
    counter->m_counterText = text;
    counter->m_canvasGroup = group;
    counter->m_rectTransformParent = container->GetComponent<eng::RectTransform>();
    // The shake moves an inner object while the slide moves the container, so the two can run
    // together without overwriting each other's position.
    counter->m_shakeParent = shake->GetComponent<eng::RectTransform>();
    // The container's top edge starts 140 above the screen edge and is 110 high, so it is 30 clear
    // of the screen; 140 - 180 = -40 puts it 40 below the edge when shown.
    counter->m_hiddenOffset = {0.f, -180.f};
    counter->m_useFade = true;
    counter->m_useEndBurst = true;
    counter->m_shakeCurveX = eng::KeyedCurve::Smooth({{0.f, 0.f}, {0.15f, 1.f}, {0.35f, -1.f}, {0.55f, 0.6f}, {0.75f, -0.3f}, {1.f, 0.f}});
    // Must come after the pointers and the offset are set.
    counter->Init();  // anchors from the hidden position set above
    group->alpha = 0.f;

    auto* top = root->AddComponent<MoneyTopCanvas>();
    top->m_softCounter = counter;
    return top;
}

OptionsTopCanvas* BuildOptionsTopCanvas(Object* canvas) {
    Object* root = MakeStretched("OptionsTopCanvas", canvas);
    Object* bar = MakeRect("OptionsBar", root, {0, 1}, {0, 1}, {140, 140}, {40, -40}, {0, 1});
    auto* lerp = bar->AddComponent<RectTransformPositionsLerp>();
    lerp->m_rect = bar->GetComponent<eng::RectTransform>();
    // OptionsTopCanvas::SetVisible depends on this order. The bar hangs from its top edge and is
    // 140 high, so at 200 its lower side is 60 above the screen, and at -40 it is fully visible.
    lerp->m_poses = {{40.f, 200.f}, {40.f, -40.f}};  // [0] off screen, [1] shown
    auto* top = root->AddComponent<OptionsTopCanvas>();
    top->m_posLerp = lerp;
    return top;
}

// Creates the manager with its top canvases and processing popup only; panels and other popups are
// added by the caller afterwards.
MainSceneUIManager* BuildMainSceneUI() {
    Object* canvas = MakeCanvas("UICanvas", 10);
    canvas->SetActive(false);  // the lists are filled before the manager wakes up
    // Top canvases and the processing message draw above every panel and popup, whatever order
    // those are added in: they sit on canvases of their own with higher sorting orders.
    Object* top = MakeCanvas("TopCanvases", 20, &canvas->transform());
    // The order 10, 20, 30 puts the processing message above the top canvases too, so its dimmed
    // background covers the coin counter and the options bar while it is shown.
    Object* modal = MakeCanvas("ModalCanvas", 30, &canvas->transform());
    MoneyTopCanvas* money = BuildMoneyTopCanvas(top);
    OptionsTopCanvas* options = BuildOptionsTopCanvas(top);
    ProcessingPopup* processing = BuildProcessingPopup(modal);
    auto* ui = canvas->AddComponent<MainSceneUIManager>();
    ui->m_topCanvases = {money, options};
    ui->m_processingPopup = processing;
    // Must stay after the assignments above, since activating the canvas is what wakes the manager
    // and the top canvases.
    canvas->SetActive(true);
    return ui;
}

}  // namespace UiFactory
