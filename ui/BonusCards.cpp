/*
 * Runs the pick-a-card screen: it builds three face-down cards, deals prizes, animates the pick
 * and pays out. Cards raise events and play their own animations, while the panel decides what a
 * tap means, holds the selected card and opens or closes clicks around each step. A pick goes
 * through the deal, the reveal of the other two cards, the zoom on the picked one, the GET button
 * and the claim; a rewarded video sends another card through zoom and claim. With shuffling on,
 * the item and amounts are chosen before the shuffle, otherwise at the pick, and in both cases the
 * deal places them after the pick.
 */
#include "ui/BonusCards.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <engine/Log.h>
#include <engine/Transform.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectMask.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ASceneManager.h"
#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/RatingPrompt.h"
#include "core/catalog/ContentOps.h"
#include "core/config/GameConfig.h"
#include "race/GameManager.h"
#include "ui/ItemIcon.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"
#include "ui/MenuWidgets.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace {

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

// Canvas units. The slot, the card inside it and the card's tap area all use this size, so they
// have to change together.
constexpr glm::vec2 kCardSize{360.f, 500.f};
// Distance between slot centres. With cards 360 wide it leaves a gap of 460 - 360 = 100 units.
constexpr float kSlotSpacing = 460.f;
// Anchored height, measured in the zoomed-card parent, to which Claim throws a card once its prize
// is taken.
constexpr float kClaimedCardY = 2200.f;
// Pause that the unattended run leaves before a press, after the control has become usable.
constexpr float kAutoPressSeconds = 0.6f;

// Null until the application is initialised. Callers treat that as no shuffle, default odds and
// amounts of 0, so the panel can open without a configuration.
const GameConfig* Config() { return ApplicationManager::isInitialized() ? &ApplicationManager::config() : nullptr; }
ContentOps* Ops() { return ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr; }

// Does nothing up to and including level progression 4, so 5 is the first value that gets the
// offer. Without an adapter installed the call has no effect.
void OfferRating() {
    if (!ApplicationManager::isInitialized() || ApplicationManager::datas().levelProgression() <= 4) return;
    RatingPrompt& r = RatingPrompt::Instance();
    if (r.alertAdapter) r.alertAdapter();
}

// Screen pixels per canvas unit of the rectangle's canvas.
float PixelsPerUnit(const eng::RectTransform& r) {
    // Corners 0 and 2 are diagonal opposites, so their x difference is the width on screen.
    glm::vec2 c[4];
    r.GetScreenCorners(c);
    const float w = r.rect().z * r.transform().lossyScale().x;
    // A rectangle without width gives no ratio, so 1 is returned and callers can divide by the
    // result.
    return w > 0.f ? (c[2].x - c[0].x) / w : 1.f;
}

// The midpoint of two opposite corners does not depend on pivot or anchors, which is what lets
// ReparentKeepingPlace compare positions under two different parents.
glm::vec2 ScreenCentre(const eng::RectTransform& r) {
    glm::vec2 c[4];
    r.GetScreenCorners(c);
    return (c[0] + c[2]) * 0.5f;
}

// Moves `r` under `parent`, keeping its place on screen (rectangles without rotation).
void ReparentKeepingPlace(eng::RectTransform& r, eng::RectTransform& parent) {
    // The centre is measured under the old parent, then again at anchored zero under the new one;
    // the difference in pixels, turned into canvas units, is the offset to apply. With before
    // (300, 400), after (960, 540) and 2 pixels per unit, the result is (-330, -70).
    const glm::vec2 before = ScreenCentre(r);
    r.transform().SetParent(&parent.transform(), false);
    r.anchoredPosition = {0.f, 0.f};
    const glm::vec2 after = ScreenCentre(r);
    const float ppu = PixelsPerUnit(parent);
    r.anchoredPosition = (before - after) / (ppu > 0.f ? ppu : 1.f);
}

// Slides a rectangle from wherever it is to the target. The accessors hold a weak reference and
// test it, so a rectangle destroyed halfway is not touched. Since the rectangle is also the
// tween's target, code without the tween handle, such as Shuffle and the OnEnable methods, can
// stop the slide through it.
eng::Tween MoveAnchored(eng::RectTransform* r, glm::vec2 to, float seconds, eng::Ease ease) {
    eng::Ref<eng::RectTransform> ref(r);
    return eng::Tweens::To([ref] { return ref ? ref->anchoredPosition : glm::vec2(0.f); },
                           [ref](glm::vec2 v) { if (auto* t = ref.get()) t->anchoredPosition = v; }, to, seconds)
        .SetEase(ease)
        .SetLink(r)
        .SetTarget(r);  // Tweens::Kill(rect) stops it
}

// The starting colour is read at the moment of the call, so a caller that wants a fade from a
// given colour must set it on the image first, as Zoom does.
eng::Tween ImageColour(eng::Image* img, eng::Color to, float seconds) {
    eng::Ref<eng::Image> ref(img);
    const eng::Color from = img->color;
    return eng::Tweens::Value(glm::vec4(from.r, from.g, from.b, from.a), glm::vec4(to.r, to.g, to.b, to.a), seconds,
                              [ref](glm::vec4 c) { if (auto* i = ref.get()) i->color = eng::Color(c.r, c.g, c.b, c.a); })
        .SetLink(img);
}

}  // namespace

// ---- Prize tree ------------------------------------------------------------------------------------

namespace bonus_cards {

// The functions keep a pointer to the generator, not a copy, so the generator must outlive the
// returned Draws. An index request for zero or fewer entries gives 0 without using up a random
// number.
Draws Draws::From(::Random& rng) {
    ::Random* r = &rng;
    return Draws{[r] { return r->Value01(); }, [r](int n) { return n > 0 ? r->Range(0, n) : 0; }};
}

// Picks one entry of a configured list. An empty list is logged and pays 0, which OnClickGetBtn
// then skips.
int PickAmount(const std::vector<int>& amounts, Draws& draws) {
    if (amounts.empty()) {
        eng::LogError("BonusCardsPanel: an amount list of the configuration is empty; the card pays nothing");
        return 0;
    }
    // The clamp guards against a replaced index function that answers outside the list: with 3
    // amounts, an answer of 3 is read as index 2.
    const int i = std::clamp(draws.index(static_cast<int>(amounts.size())), 0, static_cast<int>(amounts.size()) - 1);
    return amounts[static_cast<std::size_t>(i)];
}

// Lays out three prizes around the picked card: one slot for the item (a big amount when none is
// on offer), one big and one small amount. The first draw decides whether the pick gets the item
// slot; if not, a second draw decides whether it gets the big or the small amount. Example: pick
// 1, item rate 0.2, best rate 0.5, draws 0.6 then 0.3 and index 1 give card 1 the big amount, card
// 2 the small one and card 0 the item.
std::array<Prize, 3> Deal(int picked, const Odds& odds, Draws& draws, const std::function<bool()>& itemOnOffer,
                          const std::function<int(bool big)>& amount) {
    // An index outside 0 to 2 is pulled to the nearest card, which keeps the erase and the array
    // writes below in range.
    picked = std::clamp(picked, 0, 2);
    std::array<Prize, 3> out{};
    std::vector<int> rest = {0, 1, 2};
    rest.erase(rest.begin() + picked);
    // Draws one of the two cards not picked and removes it from the list, so that rest.front() is
    // afterwards the one card still without a prize.
    auto takeOther = [&] {
        const int i = std::clamp(draws.index(static_cast<int>(rest.size())), 0, static_cast<int>(rest.size()) - 1);
        const int card = rest[static_cast<std::size_t>(i)];
        rest.erase(rest.begin() + i);
        return card;
    };
    const float r = draws.unit();
    // Asked once per deal, whichever branch follows, because the callback may itself choose the
    // item, as the one in SetCardsValue does. A second call could choose a different item.
    const bool item = itemOnOffer();
    auto itemOrBig = [&]() { return item ? Prize{ECardRewardType::ITEM, 0} : Prize{ECardRewardType::GEMS, amount(true)}; };
    // A draw equal to the rate counts as a hit. Example: pick 0, rate 0.2, draw 0.1 and index 0
    // give card 0 the item, card 1 a big amount and card 2 a small one.
    if (r <= odds.itemRate) {
        out[static_cast<std::size_t>(picked)] = itemOrBig();
        const int big = takeOther();
        out[static_cast<std::size_t>(big)] = {ECardRewardType::GEMS, amount(true)};
        out[static_cast<std::size_t>(rest.front())] = {ECardRewardType::GEMS, amount(false)};
        return out;
    }
    const float r2 = draws.unit();
    const bool bestForPick = r2 <= odds.bestGemRate;
    // The pick and the drawn other card get opposite sizes, so one big and one small amount are on
    // the table here in either case.
    out[static_cast<std::size_t>(picked)] = {ECardRewardType::GEMS, amount(bestForPick)};
    const int other = takeOther();
    out[static_cast<std::size_t>(other)] = {ECardRewardType::GEMS, amount(!bestForPick)};
    // The item missed by the pick still lies on the last card, where it can be won later through a
    // video.
    out[static_cast<std::size_t>(rest.front())] = itemOrBig();
    return out;
}

}  // namespace bonus_cards

// ---- Card ------------------------------------------------------------------------------------------

void BonusCard::Awake() {
    // Resting place of the free button. It has to be read before OnEnable, which moves the button
    // 100 units above it.
    if (m_AnotherCardFreeRVBtnRect) m_RVBtnPos = m_AnotherCardFreeRVBtnRect->anchoredPosition;
    if (m_AnotherCardFreeRVBtn) {
        // The button is remembered through a weak reference next to its listener id, so OnDestroy
        // can tell whether there is still something to unsubscribe from.
        m_rvBtnRef = m_AnotherCardFreeRVBtn;
        m_rvListener = m_AnotherCardFreeRVBtn->onClick.Add([this] { OnClickGetFreeRV(); });
    }
    if (m_mainCardPushBtn) {
        m_cardBtnRef = m_mainCardPushBtn;
        m_cardListener = m_mainCardPushBtn->onClick.Add([this] { OnClickToReveal(); });
    }
}

void BonusCard::OnDestroy() {
    // A button that outlives its card must not call into it: unsubscribe from both.
    if (PushButton* b = m_rvBtnRef.get()) b->onClick.Remove(m_rvListener);
    if (PushButton* b = m_cardBtnRef.get()) b->onClick.Remove(m_cardListener);
    m_rvListener = m_cardListener = 0;
    // Drops the panel's subscriptions as well, so nothing is raised towards it from a card that is
    // going away.
    onClickAndRevealAction.Clear();
    onTryGetFreeRVAction.Clear();
    onCardZoomFinishedAction.Clear();
}

// Puts the card back to a face-down, unclaimed state whatever point the last showing reached.
// rewardType is left alone here, so a preview that the panel assigned for this showing is not
// lost.
void BonusCard::OnEnable() {
    isClaimed = false;
    // The routine is stopped before its tweens are killed, as a running clip would start new ones.
    StopRoutine(m_clip);
    m_flipTween.Kill();
    m_zoomTween.Kill();
    if (m_cardTfm && m_cardParentRect) {
        eng::Tweens::Kill(m_cardTfm);
        // Zoom moves the card under the panel's zoom parent and Claim leaves it there, far up.
        // This brings it home into its slot at scale 1.
        m_cardTfm->transform().SetParent(&m_cardParentRect->transform(), false);
        m_cardTfm->anchoredPosition = {0.f, 0.f};
        m_cardTfm->transform().SetLocalScale(glm::vec3(1.f));
    }
    if (m_flipGO) m_flipGO->transform().SetLocalScale(glm::vec3(1.f));
    if (m_punchGO) {
        eng::Tweens::Kill(&m_punchGO->transform());
        m_punchGO->transform().SetLocalScale(glm::vec3(1.f));
    }
    if (m_mainCardPushBtn) m_mainCardPushBtn->object().SetActive(true);
    if (m_backFaceGO) m_backFaceGO->SetActive(true);
    for (Object* f : m_frontFaceGOArray)
        if (f) f->SetActive(false);
    m_faceUp = false;
    m_rvBtnTween.Kill();
    if (m_AnotherCardFreeRVBtnRect) {
        // Start of the slide-in: ShowRVBtn later moves the button down these 100 units to its
        // resting place.
        m_AnotherCardFreeRVBtnRect->anchoredPosition = m_RVBtnPos + glm::vec2(0.f, 100.f);
        m_AnotherCardFreeRVBtnRect->object().SetActive(false);
    }
}

// Endless up and down movement of 14 units, 0.7 seconds each way. The old tween is killed and the
// height set to 0 first, so switching off leaves the card level and switching on twice does not
// stack two movements.
void BonusCard::SetLoopBounce(bool on) {
    m_loopBounce = on;
    m_bobTween.Kill();
    auto* bob = m_bobGO ? m_bobGO->GetComponent<eng::RectTransform>() : nullptr;
    if (!bob) return;
    bob->anchoredPosition = {0.f, 0.f};
    if (!on) return;
    eng::Ref<eng::RectTransform> ref(bob);
    m_bobTween = eng::Tweens::Value(0.f, 14.f, 0.7f, [ref](float y) { if (auto* r = ref.get()) r->anchoredPosition.y = y; })
                     .SetEase(eng::Ease::InOutSine)
                     .SetLoops(-1, eng::LoopType::Yoyo)
                     .SetLink(bob);
}

void BonusCard::QuickBounce() {
    Object* target = m_punchGO;
    if (!target) return;
    // A punch interrupted halfway would leave an odd scale, and the next one would start from it.
    // Killing it and going back to 1 keeps repeated bounces from adding up.
    eng::Tweens::Kill(&target->transform());
    target->transform().SetLocalScale(glm::vec3(1.f));
    eng::Tweens::PunchScale(target->transform(), glm::vec3(0.12f), 0.4f, 6, 0.5f);
}

void BonusCard::SetItemIcon(const UnlockableContentScriptable* item) {
    if (m_itemImg && item) item_icon::Paint(m_itemImg, *item);
}

// Stores the prize without showing it; ShowFront turns it into a face. An item card carries 0
// coins, so the amount check in OnClickGetBtn cannot pay coins for it.
void BonusCard::Assign(const bonus_cards::Prize& prize, const UnlockableContentScriptable* item) {
    rewardType = prize.type;
    gemValue = prize.type == ECardRewardType::ITEM ? 0 : prize.gems;
    if (prize.type == ECardRewardType::ITEM) SetItemIcon(item);
}

// Prepares the face that the next turn will uncover. It has to run before the flip starts, since
// Flip switches the back face and never picks a front.
void BonusCard::ShowFront() {
    SetLoopBounce(false);
    if (m_gemValueTxt) m_gemValueTxt->text = "+" + std::to_string(gemValue);
    for (Object* f : m_frontFaceGOArray)
        if (f) f->SetActive(false);
    // The prize type is used as an index into the front faces, so the order in which BuildCard
    // lists them must follow the enum. A card without a prize gives -1 and shows no face.
    const int t = rewardType ? static_cast<int>(*rewardType) : -1;
    if (t >= 0 && t < static_cast<int>(m_frontFaceGOArray.size()) && m_frontFaceGOArray[static_cast<std::size_t>(t)])
        m_frontFaceGOArray[static_cast<std::size_t>(t)]->SetActive(true);
}

// Turns the card by squeezing its width to 0 and opening it again, with the face swapped at the
// moment it is edge-on. With backAgain it stays open for `hold` seconds and turns back, so the
// whole run takes two flips plus the hold.
eng::Routine BonusCard::Flip(bool toFront, float hold, bool backAgain) {
    eng::Transform* f = m_flipGO ? &m_flipGO->transform() : nullptr;
    // This lambda is a coroutine that captures by reference. It must be awaited inside Flip,
    // because its closure and the captured locals live in Flip's frame.
    auto turn = [&](bool front) -> eng::Routine {
        if (f) m_flipTween = eng::Tweens::ScaleX(*f, 0.f, kFlipSeconds * 0.5f).SetEase(eng::Ease::InSine);
        co_await eng::WaitSeconds(kFlipSeconds * 0.5f);
        // The back lies over the prepared front, so hiding or showing it is enough to change the
        // visible side.
        if (m_backFaceGO) m_backFaceGO->SetActive(!front);
        m_faceUp = front;
        if (f) m_flipTween = eng::Tweens::ScaleX(*f, 1.f, kFlipSeconds * 0.5f).SetEase(eng::Ease::OutSine);
        co_await eng::WaitSeconds(kFlipSeconds * 0.5f);
    };
    if (toFront) co_await turn(true);
    if (backAgain) {
        co_await eng::WaitSeconds(hold);
        co_await turn(false);
    }
}

// Enlarges the card and, if asked, turns it on the way. Both paths last kZoomSeconds in total and
// end in OnZoomFinishedAE, which is what lets the panel offer the GET button.
eng::Routine BonusCard::Zoom(bool flip) {
    if (m_cardTfm) {
        m_zoomTween.Kill();
        m_zoomTween = eng::Tweens::Scale(m_cardTfm->transform(), kZoomScale, kZoomSeconds).SetEase(eng::Ease::OutQuad);
    }
    if (flip) {
        co_await eng::WaitSeconds(kZoomSeconds * 0.25f);
        co_await Flip(true, 0.f, false);
        // The rest of the zoom: 0.25 of it before the flip, then the flip, then 0.75 of it minus
        // the flip time. This adds up to the zoom length as long as a flip is no longer than three
        // quarters of it.
        co_await eng::WaitSeconds(kZoomSeconds * 0.75f - kFlipSeconds);
    } else {
        co_await eng::WaitSeconds(kZoomSeconds);
    }
    OnZoomFinishedAE();
}

// Preview before the shuffle: the prize stays visible for 1.8 seconds and the card turns face down
// again.
void BonusCard::SimpleFlipResetCard() {
    ShowFront();
    StopRoutine(m_clip);
    m_clip = StartRoutine(Flip(true, 1.8f, true));
}

// Turns the card for good. Reveal uses it on the two cards that were not picked.
void BonusCard::SimpleFlipCard() {
    ShowFront();
    StopRoutine(m_clip);
    m_clip = StartRoutine(Flip(true, 0.f, false));
}

void BonusCard::FlipAndGetCard() {
    ShowFront();
    StopRoutine(m_clip);
    m_clip = StartRoutine(Zoom(true));
}

// For a card won through a video, which Reveal has already turned face up. It keeps its face and
// just grows.
void BonusCard::ZoomAlreadyFlippedCard() {
    StopRoutine(m_clip);
    m_clip = StartRoutine(Zoom(false));
}

// Takes the preview prize off the card after the shuffle. Until Assign runs again, the card has no
// type and so no face to show.
void BonusCard::ResetCardRewardType() {
    rewardType.reset();
    for (Object* f : m_frontFaceGOArray)
        if (f) f->SetActive(false);
}

void BonusCard::ShowRVBtn() {
    // The tap area goes off first, so from now on the free button is the card's way to a prize.
    if (m_mainCardPushBtn) m_mainCardPushBtn->object().SetActive(false);
    if (!m_AnotherCardFreeRVBtnRect) return;
    m_AnotherCardFreeRVBtnRect->object().SetActive(true);
    m_rvBtnTween.Kill();
    m_rvBtnTween = MoveAnchored(m_AnotherCardFreeRVBtnRect, m_RVBtnPos, 0.4f, eng::Ease::OutQuad);
}

void BonusCard::OnClickToReveal() {
    if (isClaimed) return;
    // Reports the index and nothing more. The panel may refuse the tap, so no animation starts
    // here.
    onClickAndRevealAction.Raise(m_btnIndex);
}

void BonusCard::OnClickGetFreeRV() {
    if (isClaimed) return;
    onTryGetFreeRVAction.Raise(this);
}

// End of both zoom variants. The free button is hidden as the card now has its prize on display,
// and the event makes the panel open clicks and slide in the GET button.
void BonusCard::OnZoomFinishedAE() {
    if (m_AnotherCardFreeRVBtnRect) m_AnotherCardFreeRVBtnRect->object().SetActive(false);
    onCardZoomFinishedAction.Raise();
    QuickBounce();
}

// ---- Panel -----------------------------------------------------------------------------------------

namespace {

// A face-down back: a framed plate with a question mark.
void BuildBack(Object* parent, const UiStyle& st) {
    Object* back = UiFactory::MakeStretched("BackFace", parent);
    AddImage(back, eng::ColorFromHex("#F2F2F2"), 34.f)->raycastTarget = false;
    Object* inner = MakeRect("Inner", back, {0.f, 0.f}, {1.f, 1.f}, {-28.f, -28.f});
    AddImage(inner, eng::ColorFromHex("#2F6FD6"), 26.f)->raycastTarget = false;
    Object* band = MakeRect("Band", inner, {0.f, 0.5f}, {1.f, 0.5f}, {0.f, 120.f});
    AddImage(band, eng::ColorFromHex("#2A5DB3"), 0.f)->raycastTarget = false;
    Object* mark = MakeRect("Mark", inner, {0.5f, 0.5f}, {0.5f, 0.5f}, {200.f, 200.f});
    AddImage(mark, st.gold, 100.f)->raycastTarget = false;
    AddText(mark, "?", 150.f, eng::ColorFromHex("#2A5DB3"), true);
    // The low bit of i selects left or right and the next bit bottom or top, with an offset of 40
    // units inwards. For i = 0 the star sits at anchor (0, 0) moved by (40, 40); for i = 3 at (1,
    // 1) moved by (-40, -40).
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a{(i % 2) ? 1.f : 0.f, (i / 2) ? 1.f : 0.f};
        Object* s = MakeRect("Corner", inner, a, a, {60.f, 60.f}, {(i % 2) ? -40.f : 40.f, (i / 2) ? -40.f : 40.f});
        AddText(s, eng::Icons::Star, 46.f, st.gold, true);
    }
}

// Nests card, bob, punch and flip so that every animation has an object of its own: zoom scales
// the card, bob shifts it, punch scales it briefly and flip squeezes its width. Merged onto one
// object, the scale tweens would overwrite each other.
BonusCard* BuildCard(Object* slot, int index, const UiStyle& st) {
    Object* card = MakeRect("BonusCard" + std::to_string(index), slot, {0.5f, 0.5f}, {0.5f, 0.5f}, kCardSize);
    Object* bob = UiFactory::MakeStretched("Bob", card);
    Object* punch = UiFactory::MakeStretched("Punch", bob);
    Object* flip = UiFactory::MakeStretched("Flip", punch);
    // Item face.
    Object* itemFace = UiFactory::MakeStretched("ItemFace", flip);
    AddImage(itemFace, eng::ColorFromHex("#F2F2F2"), 34.f)->raycastTarget = false;
    Object* itemInner = MakeRect("Inner", itemFace, {0.f, 0.f}, {1.f, 1.f}, {-28.f, -28.f});
    AddImage(itemInner, eng::ColorFromHex("#7B3FD1"), 26.f)->raycastTarget = false;
    Object* itemTitle = MakeRect("Title", itemInner, {0.5f, 1.f}, {0.5f, 1.f}, {300.f, 70.f}, {0.f, -55.f});
    AddText(itemTitle, "NEW ITEM", 48.f, st.gold, true);
    Object* plate = MakeRect("IconPlate", itemInner, {0.5f, 0.5f}, {0.5f, 0.5f}, {270.f, 220.f}, {0.f, -20.f});
    AddImage(plate, eng::ColorFromHex("#5A2BA3"), 30.f)->raycastTarget = false;
    Object* icon = MakeRect("Icon", plate, {0.f, 0.f}, {1.f, 1.f}, {-24.f, -24.f});
    // Coin face.
    Object* coinFace = UiFactory::MakeStretched("CoinFace", flip);
    AddImage(coinFace, eng::ColorFromHex("#F2F2F2"), 34.f)->raycastTarget = false;
    Object* coinInner = MakeRect("Inner", coinFace, {0.f, 0.f}, {1.f, 1.f}, {-28.f, -28.f});
    AddImage(coinInner, eng::ColorFromHex("#E39A1C"), 26.f)->raycastTarget = false;
    Object* coinTitle = MakeRect("Title", coinInner, {0.5f, 1.f}, {0.5f, 1.f}, {300.f, 70.f}, {0.f, -55.f});
    AddText(coinTitle, "COINS", 48.f, st.text, true);
    Object* coin = MakeRect("Coin", coinInner, {0.5f, 0.5f}, {0.5f, 0.5f}, {170.f, 170.f}, {0.f, 10.f});
    AddImage(coin, st.gold, 85.f)->raycastTarget = false;
    Object* ring = MakeRect("Ring", coin, {0.f, 0.f}, {1.f, 1.f}, {-30.f, -30.f});
    AddImage(ring, st.coin, 70.f)->raycastTarget = false;
    AddText(ring, "$", 100.f, st.coinMark, true);
    Object* amount = MakeRect("Amount", coinInner, {0.5f, 0.f}, {0.5f, 0.f}, {300.f, 90.f}, {0.f, 70.f});
    eng::Text* amountText = AddText(amount, "+0", 72.f, st.text, true);
    // The back is added after both front faces, so it covers them, and it must stay the last child
    // of flip because it is looked up by that position below.
    BuildBack(flip, st);

    PushButton* cardBtn = UiFactory::MakeButton("BonusCard_" + std::to_string(index) + "_PickBtn", card, {0.5f, 0.5f}, kCardSize,
                                                {0.f, 0.f}, "", eng::Colors::Clear);
    // The button's animation is directed at the bob object, because the button itself is an
    // invisible plate in front of the card.
    cardBtn->m_animationTransform = bob->GetComponent<eng::RectTransform>();
    cardBtn->m_bounceOnClick = false;
    // Hangs below the card: 500 / 2 + 90 = 340 units under its centre. Being a child of the card,
    // it travels with it.
    PushButton* rv = UiFactory::MakeButton("BonusCard_FreeRVBtn", card, {0.5f, 0.5f}, {320.f, 110.f}, {0.f, -kCardSize.y * 0.5f - 90.f},
                                           std::string(eng::Icons::Play) + " FREE", st.success);
    rv->SetAdButton(true);

    auto* c = card->AddComponent<BonusCard>();
    c->m_btnIndex = index;
    c->m_mainCardPushBtn = cardBtn;
    c->m_frontFaceGOArray = {itemFace, coinFace};
    // Finds the back made by BuildBack as the last child of flip. Anything added to flip after it
    // would be taken for the back instead.
    c->m_backFaceGO = &flip->transform().GetChild(flip->transform().childCount() - 1)->object();
    c->m_itemImg = icon;
    c->m_gemValueTxt = amountText;
    c->m_cardTfm = card->GetComponent<eng::RectTransform>();
    c->m_flipGO = flip;
    c->m_bobGO = bob;
    c->m_punchGO = punch;
    c->m_cardParentRect = slot->GetComponent<eng::RectTransform>();
    c->m_AnotherCardFreeRVBtn = rv;
    c->m_AnotherCardFreeRVBtnRect = rv->object().GetComponent<eng::RectTransform>();
    itemFace->SetActive(false);
    coinFace->SetActive(false);
    return c;
}

}  // namespace

// Creates the whole screen in code and fills in the panel's fields. Sibling order carries meaning
// here: the card row comes first, then the veil, then the parent for the zoomed card, then the
// buttons and at last the click blocker.
BonusCardsPanel* BonusCardsPanel::Build(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("BonusCardsPanel", canvas);
    // The root is inactive while the tree is built, because the Awake methods of the panel and the
    // cards read fields that are assigned further down.
    root->SetActive(false);
    AddImage(root, eng::ColorFromHex("#16324F"));
    Object* glow = MakeRect("Glow", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {1700.f, 760.f}, {0.f, -20.f});
    AddImage(glow, eng::ColorFromHex("#1E4468"), 380.f)->raycastTarget = false;
    auto* p = root->AddComponent<BonusCardsPanel>();

    // The banner unrolls downwards from the top edge of its mask.
    Object* mask = MakeRect("BannerMask", root, {0.5f, 1.f}, {0.5f, 1.f}, {880.f, 170.f}, {0.f, -20.f}, {0.5f, 1.f});
    mask->AddComponent<eng::RectMask>();
    Object* banner = MakeRect("Banner", mask, {0.5f, 1.f}, {0.5f, 1.f}, {860.f, 160.f}, {0.f, 0.f}, {0.5f, 1.f});
    AddImage(banner, eng::ColorFromHex("#C0392B"), 40.f)->raycastTarget = false;
    Object* bannerTitle = MakeRect("Title", banner, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 10.f});
    AddText(bannerTitle, "PICK A CARD!", 88.f, st.gold, true);
    // Placed 215 units below the top of a mask 170 high, so it is cut off at first. Claim opens
    // the mask to 170 + 100 = 270 and brings it into view.
    Object* bannerSub = MakeRect("Subtitle", mask, {0.5f, 1.f}, {0.5f, 1.f}, {860.f, 90.f}, {0.f, -215.f});
    AddText(bannerSub, "MORE CARDS: WATCH A VIDEO", 46.f, st.text, true);
    p->m_bannerMaskRectTfm = mask->GetComponent<eng::RectTransform>();

    Object* row = MakeRect("Cards", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {3.f * kSlotSpacing, kCardSize.y}, {0.f, -30.f});
    for (int i = 0; i < 3; ++i) {
        Object* slot = MakeRect("Slot" + std::to_string(i), row, {0.5f, 0.5f}, {0.5f, 0.5f}, kCardSize,
                                {(static_cast<float>(i) - 1.f) * kSlotSpacing, 0.f});
        p->m_bonusCardsRectArray[static_cast<std::size_t>(i)] = slot->GetComponent<eng::RectTransform>();
        p->m_bonusCardArray[static_cast<std::size_t>(i)] = BuildCard(slot, i, st);
    }

    // The veil follows the cards and the zoom parent follows the veil. A card moved to that parent
    // therefore stands in front of the dimming while the other two stay behind it.
    Object* modal = UiFactory::MakeStretched("ZoomModal", root);
    p->m_zoomModal = AddImage(modal, eng::Color(0.02f, 0.05f, 0.1f, 0.82f));
    modal->SetActive(false);
    Object* zoomParent = MakeRect("ZoomedCard", root, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 60.f});
    p->m_zoomedCardParent = zoomParent->GetComponent<eng::RectTransform>();
    menu_widgets::BuildRays(modal, {0.f, 60.f}, 1300.f, eng::Color(1.f, 1.f, 1.f, 0.035f));
    // Item burst first, coin burst second; OnCardZoomFinished picks between them by these
    // positions.
    p->m_revealPSArray = {menu_widgets::BuildBurst(root, "RevealItemPS", eng::ColorFromHex("#C9A2FF"), {0.f, 60.f}, 420.f),
                          menu_widgets::BuildBurst(root, "RevealCoinPS", st.gold, {0.f, 60.f}, 420.f, "$")};
    p->m_claimPS = menu_widgets::BuildBurst(root, "ClaimPS", st.text, {0.f, 60.f}, 460.f);

    Object* group = MakeRect("ZoomButtons", root, {0.5f, 0.f}, {0.5f, 0.f}, {900.f, 170.f}, {0.f, 110.f});
    p->m_zoomBtnContainerRect = group->GetComponent<eng::RectTransform>();
    p->m_zoomBtnCanvasGroup = group->AddComponent<eng::CanvasGroup>();
    p->m_getBtn = UiFactory::MakeButton("BonusCards_GetBtn", group, {0.5f, 0.5f}, {400.f, st.buttonHeight}, {0.f, 0.f}, "GET",
                                        st.success);
    p->m_getBtn->StartBouncing();
    p->m_autoEquipBtn = UiFactory::MakeButton("BonusCards_autoEquipBtn", group, {0.5f, 0.5f}, {300.f, 100.f}, {-400.f, 0.f}, "",
                                              eng::ColorFromHex("#2B3E52"));
    p->m_autoEquipBtn->m_bounceOnClick = false;
    p->m_autoEquipTickGO = menu_widgets::AddTickBox(&p->m_autoEquipBtn->object(), "EQUIP");

    p->m_continueBtn = UiFactory::MakeButton("BonusCards_ContinueBtn", root, {0.5f, 0.f}, {520.f, 110.f}, {0.f, 90.f}, "CONTINUE",
                                             eng::Colors::Clear);
    p->m_continueBtnText = p->m_continueBtn->m_texts.empty() ? nullptr : p->m_continueBtn->m_texts.front();

    // Made last, so that when active it lies over all the controls above, Continue included.
    p->m_blockClickGO = UiFactory::MakeStretched("BlockClick", root);
    AddImage(p->m_blockClickGO, eng::Colors::Clear);
    p->m_blockClickGO->SetActive(false);
    return p;
}

void BonusCardsPanel::SetGameManager(GameManager* gm) { m_gm = gm; }

// Uses the manager that was set while it still exists, otherwise looks one up in the scene at
// every call. The result can be null.
GameManager* BonusCardsPanel::gm() const {
    if (GameManager* g = m_gm.get()) return g;
    return eng::Object::FindObjectOfType<GameManager>(true);
}

bool BonusCardsPanel::shuffled() const {
    const GameConfig* c = Config();
    return c && c->game.areBonusCardsShuffled;
}

// Starts from the default odds and replaces them when a configuration is available.
bonus_cards::Odds BonusCardsPanel::odds() const {
    bonus_cards::Odds o;
    if (const GameConfig* c = Config()) {
        o.itemRate = c->game.bonusCardItemDropRate;
        o.bestGemRate = c->game.bonusCardGemBestGemDropRate;
    }
    return o;
}

// Without draws of its own, the panel rebinds m_draws to the menu generator on each call. The
// result refers to that member, so a further call replaces the functions behind a reference
// already handed out; SetCardsValue therefore fetches it once and reuses it.
bonus_cards::Draws& BonusCardsPanel::draws() {
    if (!m_ownDraws) m_draws = bonus_cards::Draws::From(menu::Rng());
    return m_draws;
}

int BonusCardsPanel::claimedCount() const {
    int n = 0;
    for (const BonusCard* c : m_bonusCardArray) n += c && c->isClaimed ? 1 : 0;
    return n;
}

void BonusCardsPanel::Awake() {
    AMenuPanel::Awake();
    // Mask size, veil colour, button position and slot positions are recorded here as the resting
    // state. OnEnable and the animations overwrite the live values, so they cannot be read back
    // later.
    if (m_bannerMaskRectTfm) m_maskSizeDelta = m_bannerMaskRectTfm->sizeDelta;
    if (m_zoomModal) {
        m_zoomModalColor = m_zoomModal->color;
        m_zoomModalClearColor = m_zoomModalColor;
        m_zoomModalClearColor.a = 0.f;
    }
    if (m_zoomBtnContainerRect) m_btnGroupPos = m_zoomBtnContainerRect->anchoredPosition;
    for (std::size_t i = 0; i < 3; ++i)
        if (m_bonusCardsRectArray[i]) m_slotHome[i] = m_bonusCardsRectArray[i]->anchoredPosition;
    for (BonusCard* c : m_bonusCardArray) {
        if (!c) continue;
        // The three ids are stored in the order pick, free video, zoom finished, and OnDestroy
        // removes them by that same order.
        std::array<eng::ListenerId, 3> ids{c->onClickAndRevealAction.Add([this](int i) { OnFirstChoiceRevealed(i); }),
                                           c->onTryGetFreeRVAction.Add([this](BonusCard* card) { OnClickGetFreeRV(card); }),
                                           c->onCardZoomFinishedAction.Add([this] { OnCardZoomFinished(); })};
        m_cardListeners.emplace_back(c, ids);
    }
    ListenClick(m_getBtn, [this] { OnClickGetBtn(); });
    ListenClick(m_continueBtn, [this] { OnClickContinueBtn(); });
    ListenClick(m_autoEquipBtn, [this] { OnClickAutoEquip(); });
}

void BonusCardsPanel::OnDestroy() {
    for (auto& [ref, ids] : m_cardListeners) {
        BonusCard* card = ref.get();
        // A card may be destroyed before the panel; its events went with it, so there is nothing
        // to remove.
        if (!card) continue;
        card->onClickAndRevealAction.Remove(ids[0]);
        card->onTryGetFreeRVAction.Remove(ids[1]);
        card->onCardZoomFinishedAction.Remove(ids[2]);
    }
    m_cardListeners.clear();
    AMenuPanel::OnDestroy();
}

// Prepares a new showing on a panel that may have been left at any point. Tweens are killed before
// the values they write are reset, and clicks stay closed when a shuffle runs first.
void BonusCardsPanel::OnEnable() {
    m_leaving = false;
    // A showing left during the shuffle must not keep its slots moved.
    for (std::size_t i = 0; i < 3; ++i)
        if (eng::RectTransform* r = m_bonusCardsRectArray[i]) {
            eng::Tweens::Kill(r);
            r->anchoredPosition = m_slotHome[i];
        }
    if (m_bannerMaskRectTfm) {
        m_bannerTween.Kill();
        // The mask starts with no height and grows to full size in 1.5 seconds, which unrolls the
        // banner from its top edge.
        m_bannerMaskRectTfm->sizeDelta = {m_maskSizeDelta.x, 0.f};
        eng::Ref<eng::RectTransform> r(m_bannerMaskRectTfm);
        const glm::vec2 full = m_maskSizeDelta;
        m_bannerTween = eng::Tweens::Value(0.f, full.y, 1.5f, [r, full](float h) { if (auto* t = r.get()) t->sizeDelta = {full.x, h}; })
                            .SetEase(eng::Ease::OutQuad)
                            .SetLink(m_bannerMaskRectTfm);
    }
    StopRoutine(m_bounce);
    m_bounce = StartRoutine(LoopBounce());
    const bool shuffle = shuffled();
    if (shuffle) {
        // Must come before Shuffle, which shows these prizes. The item and the two amounts chosen
        // here stay fixed for the showing, and the later deal just distributes them.
        SetItemAndGemValues();
        StopRoutine(m_shuffle);
        m_shuffle = StartRoutine(Shuffle());
    }
    m_textColorTween.Kill();
    m_tempTextColor = eng::Color(1.f, 1.f, 1.f, 0.f);
    if (m_continueBtnText) m_continueBtnText->color = m_tempTextColor;
    // Besides hiding the button, this marks the showing as having no claim yet: Claim reads its
    // active state to recognise the first one.
    if (m_continueBtn) m_continueBtn->object().SetActive(false);
    m_zoomModalFadeTween.Kill();
    DisableZoomModal();
    m_zoomBtnMoveTween.Kill();
    m_zoomBtnFadeTween.Kill();
    DisableZoomBtns();
    for (Object* ps : m_revealPSArray)
        if (ps) ps->SetActive(false);
    if (m_claimPS) m_claimPS->SetActive(false);
    // Allows a pick again, since OnFirstChoiceRevealed refuses while a card is selected.
    m_currentCardSelected = nullptr;
    SetCanClick(!shuffle);
    StopRoutine(m_auto);
    if (menu::Autopiloted()) m_auto = StartRoutine(AutoPlay());
}

void BonusCardsPanel::DisableZoomBtns() {
    if (m_zoomBtnCanvasGroup) m_zoomBtnCanvasGroup->alpha = 0.f;
    if (m_zoomBtnContainerRect) m_zoomBtnContainerRect->object().SetActive(false);
}

void BonusCardsPanel::DisableZoomModal() {
    if (m_zoomModal) {
        m_zoomModal->color = m_zoomModalClearColor;
        m_zoomModal->object().SetActive(false);
    }
}

// Starts the cards one after another, at 0.1, 0.25 and 0.4 seconds, so they bob out of step.
eng::Routine BonusCardsPanel::LoopBounce() {
    co_await eng::WaitSeconds(0.1f);
    for (BonusCard* c : m_bonusCardArray) {
        if (c) c->SetLoopBounce(true);
        co_await eng::WaitSeconds(0.15f);
    }
}

// Chooses the prizes for a shuffled showing and puts them on the cards for the preview: small
// amount left, item in the middle, big amount right. When no item is left to unlock, the middle
// card shows the big amount too.
void BonusCardsPanel::SetItemAndGemValues() {
    ContentOps* ops = Ops();
    m_currentItemReward = ops && ops->HasRandomUnlockableContentRemaining() ? ops->SelectRandomUnlockableContent(&menu::Rng()) : nullptr;
    const GameConfig* c = Config();
    m_bigGemValue = c ? bonus_cards::PickAmount(c->game.bonusCardGemBigRewardAvailableArray, draws()) : 0;
    m_smallGemValue = c ? bonus_cards::PickAmount(c->game.bonusCardGemSmallRewardAvailableArray, draws()) : 0;
    const bool item = m_currentItemReward != nullptr;
    if (BonusCard* c0 = m_bonusCardArray[0]) c0->Assign({ECardRewardType::GEMS, m_smallGemValue}, nullptr);
    if (BonusCard* c1 = m_bonusCardArray[1])
        c1->Assign(item ? bonus_cards::Prize{ECardRewardType::ITEM, 0} : bonus_cards::Prize{ECardRewardType::GEMS, m_bigGemValue},
                   m_currentItemReward);
    if (BonusCard* c2 = m_bonusCardArray[2]) c2->Assign({ECardRewardType::GEMS, m_bigGemValue}, nullptr);
}

// Shows the three prizes, turns the cards down, swaps the slots on screen and only then opens
// clicks. The movement does not settle who gets what: the preview prizes are wiped at the end and
// Deal assigns them anew once a card is picked.
eng::Routine BonusCardsPanel::Shuffle() {
    SetCanClick(false);
    co_await eng::WaitSeconds(1.f);
    for (BonusCard* c : m_bonusCardArray) {
        co_await eng::WaitSeconds(0.15f);
        if (c) c->SimpleFlipResetCard();
    }
    // Counted from the start of the third card's preview, which lasts two flips plus the 1.8
    // second hold. The slots begin to move with all cards face down as long as a flip takes at
    // most 0.6 seconds.
    co_await eng::WaitSeconds(3.f);
    std::array<glm::vec2, 3> p{};
    for (std::size_t i = 0; i < 3; ++i)
        if (m_bonusCardsRectArray[i]) p[i] = m_bonusCardsRectArray[i]->anchoredPosition;
    auto moveX = [this](std::size_t slot, float x) {
        if (eng::RectTransform* r = m_bonusCardsRectArray[slot]) MoveAnchored(r, {x, r->anchoredPosition.y}, 1.f, eng::Ease::OutQuad);
    };
    // The outer slots slide onto the middle one. Then slot 0 goes on to the right and slot 1 to
    // the left, while slot 2 stays in the middle. With x at -460, 0 and 460, the slots end at 460,
    // -460 and 0.
    moveX(0, p[1].x);
    moveX(2, p[1].x);
    co_await eng::WaitSeconds(1.f);
    if (BonusCard* c2 = m_bonusCardArray[2]) c2->QuickBounce();
    co_await eng::WaitSeconds(0.5f);
    moveX(0, p[2].x);
    moveX(1, p[0].x);
    co_await eng::WaitSeconds(1.f);
    // Puts the slots back in their original order at once. The cards are face down, and afterwards
    // card i stands at position i again. The slide is killed first so that a last step cannot
    // overwrite the position.
    for (std::size_t i = 0; i < 3; ++i)
        if (eng::RectTransform* r = m_bonusCardsRectArray[i]) {
            eng::Tweens::Kill(r);
            r->anchoredPosition = p[i];
        }
    ResetCardsValue();
    StopRoutine(m_bounce);
    m_bounce = StartRoutine(LoopBounce());
    SetCanClick(true);
}

void BonusCardsPanel::ResetCardsValue() {
    for (BonusCard* c : m_bonusCardArray)
        if (c) c->ResetCardRewardType();
}

// Deals the item and amounts that the preview showed. Since they are fixed, the draws here decide
// placement alone, and without an item the two big cards carry the same amount.
void BonusCardsPanel::SetCardsValueAfterShuffle(int picked) {
    const bool item = m_currentItemReward != nullptr;
    const int small = m_smallGemValue, big = m_bigGemValue;
    const auto prizes = bonus_cards::Deal(picked, odds(), draws(), [item] { return item; },
                                          [small, big](bool isBig) { return isBig ? big : small; });
    for (std::size_t i = 0; i < 3; ++i)
        if (m_bonusCardArray[i]) m_bonusCardArray[i]->Assign(prizes[i], m_currentItemReward);
}

// Deals without a preview: the item and the amounts are chosen now, at the pick. Every big or
// small card makes its own draw from the list, so two big cards can differ.
void BonusCardsPanel::SetCardsValue(int picked) {
    const GameConfig* c = Config();
    ContentOps* ops = Ops();
    bonus_cards::Draws& d = draws();
    const auto prizes = bonus_cards::Deal(
        picked, odds(), d,
        [this, ops] {
            // An exhausted catalog offers no item: its card becomes a big amount.
            m_currentItemReward =
                ops && ops->HasRandomUnlockableContentRemaining() ? ops->SelectRandomUnlockableContent(&menu::Rng()) : nullptr;
            return m_currentItemReward != nullptr;
        },
        [c, &d](bool big) {
            if (!c) return 0;
            return bonus_cards::PickAmount(big ? c->game.bonusCardGemBigRewardAvailableArray : c->game.bonusCardGemSmallRewardAvailableArray, d);
        });
    // All three cards receive their prize, not just the picked one, since the other two are about
    // to be turned over.
    for (std::size_t i = 0; i < 3; ++i)
        if (m_bonusCardArray[i]) m_bonusCardArray[i]->Assign(prizes[i], m_currentItemReward);
}

void BonusCardsPanel::OnFirstChoiceRevealed(int picked) {
    // One pick per showing: a second tap (or a tap on another card) during the reveal is refused.
    if (!CanClick() || m_currentCardSelected || picked < 0 || picked > 2) return;
    // Closed until OnCardZoomFinished opens clicks again, which covers the reveal and the zoom.
    SetCanClick(false);
    if (shuffled()) SetCardsValueAfterShuffle(picked);
    else SetCardsValue(picked);
    // Set before the reveal starts, because OnCardZoomFinished learns from it which card has
    // arrived.
    m_currentCardSelected = m_bonusCardArray[static_cast<std::size_t>(picked)];
    StopRoutine(m_reveal);
    m_reveal = StartRoutine(Reveal(picked));
}

// Picks a card without a tap, as soon as clicks are open. It takes over the routine slot of
// AutoPlay, so an unattended run in progress is stopped.
void BonusCardsPanel::PickWhenReady(int picked) {
    StopRoutine(m_auto);
    m_auto = StartRoutine(PickRoutine(picked));
}

eng::Routine BonusCardsPanel::PickRoutine(int picked) {
    while (!CanClick()) co_await eng::NextFrame();
    co_await eng::WaitSeconds(0.3f);
    // Goes through the same entry as a tap, so the pick is still refused if a card was selected
    // during the short wait.
    OnFirstChoiceRevealed(picked);
}

eng::Routine BonusCardsPanel::Reveal(int picked) {
    BonusCard* card = m_bonusCardArray[static_cast<std::size_t>(picked)];
    if (card) card->QuickBounce();
    for (int i = 0; i < 3; ++i) {
        if (i == picked) continue;
        co_await eng::WaitSeconds(0.15f);
        if (BonusCard* c = m_bonusCardArray[static_cast<std::size_t>(i)]) c->SimpleFlipCard();
    }
    co_await eng::WaitSeconds(0.5f);
    Zoom(card, true);
}

// Brings a card to the front over a darkening veil. The panel moves it while the card scales
// itself, and the card's own clip reports the end through its event. `flip` is true for the first
// pick, still face down, and false for a card already turned.
void BonusCardsPanel::Zoom(BonusCard* card, bool flip) {
    if (!card) return;
    if (m_zoomModal) {
        // After a second claim, clicks reopen 0.35 seconds into the veil's 0.5 second fade-out,
        // whose completion switches the veil off. That fade must be gone before the veil is shown
        // for the next card.
        m_zoomModalFadeTween.Kill();
        m_zoomModal->object().SetActive(true);
        // ImageColour starts from the current colour, so the veil has to be cleared before the
        // fade is created.
        m_zoomModal->color = m_zoomModalClearColor;
        m_zoomModalFadeTween = ImageColour(m_zoomModal, m_zoomModalColor, 0.5f);
    }
    m_cardMoveTween.Kill();
    if (card->m_cardTfm && m_zoomedCardParent) {
        // Changing the parent alone would make the card jump. It keeps its place on screen and
        // then glides to the centre of the new parent.
        ReparentKeepingPlace(*card->m_cardTfm, *m_zoomedCardParent);
        m_cardMoveTween = MoveAnchored(card->m_cardTfm, {0.f, 0.f}, 1.f, eng::Ease::OutQuad);
    }
    if (flip) card->FlipAndGetCard();
    else card->ZoomAlreadyFlippedCard();
}

void BonusCardsPanel::PlayBurst(Object* ps) { menu_widgets::PlayBurst(ps); }

// Reached through the card's event after either kind of zoom. It plays the burst for the prize,
// shows the equip choice for an item and slides the buttons up from 300 units below.
void BonusCardsPanel::OnCardZoomFinished() {
    BonusCard* card = m_currentCardSelected;
    if (!card) return;
    SetCanClick(true);
    const bool item = card->rewardType == ECardRewardType::ITEM;
    PlayBurst(m_revealPSArray[item ? 0 : 1]);
    if (m_autoEquipBtn) m_autoEquipBtn->object().SetActive(item);
    // The choice starts ticked for every card, whatever was set for the one before.
    if (m_autoEquipTickGO) m_autoEquipTickGO->SetActive(true);
    m_zoomBtnMoveTween.Kill();
    m_zoomBtnFadeTween.Kill();
    if (m_zoomBtnContainerRect) {
        m_zoomBtnContainerRect->object().SetActive(true);
        // The last claim faded the group to 0, so it must be made opaque again before it slides
        // in.
        if (m_zoomBtnCanvasGroup) m_zoomBtnCanvasGroup->alpha = 1.f;
        m_zoomBtnContainerRect->anchoredPosition = m_btnGroupPos + glm::vec2(0.f, -300.f);
        m_zoomBtnMoveTween = MoveAnchored(m_zoomBtnContainerRect, m_btnGroupPos, 0.4f, eng::Ease::OutQuad);
    }
    if (m_getBtn) m_getBtn->object().SetActive(true);
}

void BonusCardsPanel::OnClickAutoEquip() {
    if (!CanClick() || !m_autoEquipTickGO) return;
    // The tick's active state is itself the stored choice; OnClickGetBtn reads it when the item is
    // unlocked.
    m_autoEquipTickGO->SetActive(!m_autoEquipTickGO->activeSelf());
}

// Pays the prize of the selected card and starts the closing animation. The payment comes before
// the animation, so the player has the prize even if the screen is left during it.
void BonusCardsPanel::OnClickGetBtn() {
    BonusCard* card = m_currentCardSelected;
    if (!CanClick() || !card || card->isClaimed) return;
    // isClaimed is set at the end of Claim, so until then the closed clicks are what stops a
    // second tap from paying twice.
    SetCanClick(false);
    if (card->rewardType == ECardRewardType::ITEM && m_currentItemReward) {
        eng::LogInfo("Bonus card ", card->m_btnIndex, ": ", m_currentItemReward->name);
        if (ContentOps* ops = Ops()) {
            ops->UnlockContent(*m_currentItemReward);
            if (m_autoEquipTickGO && m_autoEquipTickGO->activeSelf()) ops->SetCurrentUnlockableContent(*m_currentItemReward);
        }
    } else if (card->gemValue > 0) {
        eng::LogInfo("Bonus card ", card->m_btnIndex, ": +", card->gemValue, " coins");
        ApplicationManager::AddSoftCurrency(static_cast<std::uint64_t>(card->gemValue));
    }
    // A prize is on disk at once, like a purchase.
    if (ApplicationManager::isInitialized() && !ApplicationManager::datas().SaveDatas()) ApplicationManager::SaveGameDatas();
    StopRoutine(m_claim);
    m_claim = StartRoutine(Claim());
}

// Sends the claimed card away and, after the first claim of a showing, opens the second stage with
// the free buttons and Continue. The card counts as claimed at the very end; the third one leaves
// the screen by itself, otherwise clicks open again.
eng::Routine BonusCardsPanel::Claim() {
    BonusCard* card = m_currentCardSelected;
    SetCanClick(false);
    if (card) card->QuickBounce();
    PlayBurst(m_claimPS);
    co_await eng::WaitSeconds(0.5f);
    if (m_zoomModal) {
        m_zoomModalFadeTween.Kill();
        eng::Ref<BonusCardsPanel> self(this);
        m_zoomModalFadeTween = ImageColour(m_zoomModal, m_zoomModalClearColor, 0.5f).OnComplete([self] {
            if (BonusCardsPanel* p = self.get()) p->DisableZoomModal();
        });
    }
    if (m_zoomBtnCanvasGroup) {
        m_zoomBtnFadeTween.Kill();
        eng::Ref<BonusCardsPanel> self(this);
        m_zoomBtnFadeTween = UiFactory::FadeGroup(*m_zoomBtnCanvasGroup, 0.f, 0.2f).OnComplete([self] {
            if (BonusCardsPanel* p = self.get()) p->DisableZoomBtns();
        });
    }
    if (card && card->m_cardTfm) {
        m_cardMoveTween.Kill();
        m_cardMoveTween = MoveAnchored(card->m_cardTfm, {card->m_cardTfm->anchoredPosition.x, kClaimedCardY}, 0.6f, eng::Ease::InSine);
    }
    co_await eng::WaitSeconds(0.35f);
    // Continue is hidden in OnEnable and shown by the first claim, so an active button means the
    // second stage is already set up and must not be repeated.
    const bool later = m_continueBtn && m_continueBtn->object().activeSelf();
    if (!later) {
        ShowInterstitial();
        if (m_bannerMaskRectTfm) {
            m_bannerTween.Kill();
            eng::Ref<eng::RectTransform> r(m_bannerMaskRectTfm);
            const glm::vec2 full = m_maskSizeDelta;
            const float from = m_bannerMaskRectTfm->sizeDelta.y;
            // Grows from the present height, as the unrolling may not be complete, to 170 + 100 =
            // 270, which uncovers the subtitle.
            m_bannerTween = eng::Tweens::Value(from, full.y + 100.f, 0.4f,
                                               [r, full](float h) { if (auto* t = r.get()) t->sizeDelta = {full.x, h}; })
                                .SetEase(eng::Ease::OutQuad)
                                .SetLink(m_bannerMaskRectTfm);
        }
        for (BonusCard* c : m_bonusCardArray) {
            if (!c || c == card) continue;
            c->ShowRVBtn();
            co_await eng::WaitSeconds(0.2f);
        }
        co_await eng::WaitSeconds(0.2f);
        if (m_continueBtn) m_continueBtn->object().SetActive(true);
        if (m_continueBtnText) {
            m_textColorTween.Kill();
            m_continueBtnText->color = eng::Color(m_tempTextColor.r, m_tempTextColor.g, m_tempTextColor.b, 0.f);
            eng::Ref<eng::Text> t(m_continueBtnText);
            m_textColorTween = eng::Tweens::Value(0.f, 0.7f, 1.f, [t](float a) { if (auto* x = t.get()) x->color.a = a; })
                                   .SetLink(m_continueBtnText);
        }
    }
    // Has to be set before the count below, or the third claim would be counted as two and the
    // screen would stay.
    if (card) card->isClaimed = true;
    if (claimedCount() >= 3) {
        OnClickContinueBtn();
        co_return;
    }
    SetCanClick(true);
}

// Runs on the first claim of a showing. OnHideFinish calls OfferRating once more when the screen
// is left.
void BonusCardsPanel::ShowInterstitial() { OfferRating(); }

// Asks for a rewarded video for one of the remaining cards. The card becomes the selected one
// before the request, so the callback finds it however early it arrives; if no video can be shown,
// the former selection and the clicks are restored.
void BonusCardsPanel::OnClickGetFreeRV(BonusCard* card) {
    if (!CanClick() || !card || card->isClaimed) return;
    MainSceneUIManager* ui = UIManager();
    ASceneManager* scene = ui ? ui->sceneManager() : nullptr;
    if (!scene) {
        eng::LogWarning("BonusCardsPanel: no scene to play a video");
        return;
    }
    BonusCard* previous = m_currentCardSelected;
    m_currentCardSelected = card;
    SetCanClick(false);
    eng::Ref<BonusCardsPanel> self(this);
    const bool asked = scene->ShowRewardedVideo(
        [self](RewardedVideoEvent e) {
            if (BonusCardsPanel* p = self.get()) p->GetFreeRV(e);
        },
        kFreeRVPlacement);
    // No video to watch: nothing changes.
    if (!asked) {
        m_currentCardSelected = previous;
        SetCanClick(true);
    }
}

// A failure opens clicks again so the player can retry or continue; a reward zooms on the card.
// Other events change nothing here, and clicks stay as they are.
void BonusCardsPanel::GetFreeRV(RewardedVideoEvent e) {
    if (e == RewardedVideoEvent::Failed) SetCanClick(true);
    else if (e == RewardedVideoEvent::Rewarded) ZoomOnOtherCard();
}

void BonusCardsPanel::ZoomOnOtherCard() {
    SetCanClick(false);
    Zoom(m_currentCardSelected, false);
}

// Leaves the screen once per showing, with the flag reset in OnEnable. At the third claim clicks
// are still closed, and the claimed count of 3 is what lets Claim's own call through.
void BonusCardsPanel::OnClickContinueBtn() {
    if (m_leaving) return;
    // Continue is pressed by hand only while clicks are open; the third claim leaves by itself.
    if (!CanClick() && claimedCount() < 3) return;
    m_leaving = true;
    SetCanClick(false);
    eng::Ref<BonusCardsPanel> self(this);
    // The move to the next screen happens in the fade's callback, so it is skipped if the panel is
    // destroyed before that.
    menu::FadeThen([self] {
        if (BonusCardsPanel* p = self.get()) p->OnHideFinish();
    });
}

void BonusCardsPanel::OnHideFinish() {
    OfferRating();
    menu::HomeWithNextLevel(UIManager(), gm());
}

eng::Routine BonusCardsPanel::AutoPlay() {
    // Unattended runs: pick the middle card, take its prize, then continue.
    auto waitOpen = [this]() -> eng::Routine {
        while (!CanClick()) co_await eng::NextFrame();
        co_await eng::WaitSeconds(kAutoPressSeconds);
    };
    co_await waitOpen();
    OnFirstChoiceRevealed(1);
    // The pick has closed clicks by now. The loop below waits for the GET button to be on screen
    // and for clicks to be open, since OnClickGetBtn ignores a press before that.
    co_await eng::NextFrame();
    while (!(m_zoomBtnContainerRect && m_zoomBtnContainerRect->object().activeSelf() && CanClick())) co_await eng::NextFrame();
    co_await eng::WaitSeconds(kAutoPressSeconds);
    OnClickGetBtn();
    while (!(m_continueBtn && m_continueBtn->object().activeSelf() && CanClick())) co_await eng::NextFrame();
    // One claim is enough for an unattended run: the two other cards are left and Continue ends
    // the screen.
    co_await eng::WaitSeconds(kAutoPressSeconds);
    OnClickContinueBtn();
}
