/*
 * Lays out coin prices, draws cars out of flat rectangles and pays the free-coins reward. A price
 * is made once by MakeCoinPrice and then filled and centred by SetPrice, which relies on the
 * anchors and pivots chosen at creation. PaintCar measures the car model, maps it to fractions of
 * the holder and adds its parts from back to front. PayFreeCoins goes straight to the
 * application's currency and save data.
 */
#include "garage/GarageWidgets.h"

#include <algorithm>
#include <string>

#include <glm/glm.hpp>

#include <engine/Object.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/UnlockableContent.h"
#include "core/config/GameConfig.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace garage_widgets {

CoinPrice MakeCoinPrice(eng::Object* parent, float height, eng::Color textColor) {
    const UiStyle& st = UiStyle::Get();
    CoinPrice out;
    out.coin = UiFactory::MakeRect("Coin", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {height, height});
    UiFactory::AddImage(out.coin, st.coin, height * 0.5f)->raycastTarget = false;
    UiFactory::AddText(out.coin, "$", height * 0.7f, st.coinMark, true)->raycastTarget = false;
    // The amount is pivoted on its left edge while the coin is placed by its centre; SetPrice's
    // arithmetic depends on that difference. The text stays empty and the pair uncentred until
    // SetPrice is called.
    eng::Object* t = UiFactory::MakeRect("Amount", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {400.f, height * 1.2f}, {0.f, 0.f},
                                         {0.f, 0.5f});
    out.amount = UiFactory::AddText(t, "", height * 0.95f, textColor, true);
    out.amount->alignment = eng::TextAlignment::MiddleLeft;
    out.amount->wrap = false;
    out.amount->raycastTarget = false;
    return out;
}

void SetPrice(const CoinPrice& price, std::int64_t amount) {
    if (!price.amount || !price.coin) return;
    // The text has to be set before PreferredSize measures it. A negative amount is shown as 0.
    price.amount->text = std::to_string(std::max<std::int64_t>(amount, 0));
    auto* coinRect = price.coin->GetComponent<eng::RectTransform>();
    auto* textRect = price.amount->GetComponent<eng::RectTransform>();
    if (!coinRect || !textRect) return;
    const float coinW = coinRect->sizeDelta.x, gap = coinW * 0.25f;
    const float textW = price.amount->PreferredSize().x;
    const float total = coinW + gap + textW;
    // The pair is centred on the parent's middle. A coin 54 wide with a text of 100 has a gap of
    // 13.5 and a total of 167.5, so the coin's centre lands at -56.75 and the text's left edge at
    // -16.25. The 8 units of slack added to the text's width stay out of the total and do not
    // shift the pair.
    coinRect->anchoredPosition = {-total * 0.5f + coinW * 0.5f, 0.f};
    textRect->anchoredPosition = {-total * 0.5f + coinW + gap, 0.f};
    textRect->sizeDelta.x = textW + 8.f;
}

namespace {
void Part(eng::Object* holder, const char* name, glm::vec2 min, glm::vec2 max, glm::vec4 c, float radius) {
    eng::Object* o = UiFactory::MakeRect(name, holder, min, max, {0.f, 0.f});
    UiFactory::AddImage(o, eng::Color(c.r, c.g, c.b, c.a), radius)->raycastTarget = false;
}
}  // namespace

void PaintCar(eng::Object* holder, const UnlockableContentScriptable& car, const PaintDatas& paint) {
    if (!holder) return;
    eng::Transform& t = holder->transform();
    // Going from last to first keeps the remaining indexes valid as children leave.
    for (int i = t.childCount() - 1; i >= 0; --i) eng::Object::Destroy(&t.GetChild(i)->object());
    const CarModelDatas& m = car.carModel;
    // These bounds stand in for a model without an outline; otherwise they start at its first
    // point and grow.
    glm::vec2 lo(-1.8f, -0.4f), hi(1.8f, 0.8f);
    if (!m.bodyOutline.empty()) {
        lo = hi = m.bodyOutline[0];
        for (glm::vec2 p : m.bodyOutline) { lo = glm::min(lo, p); hi = glm::max(hi, p); }
    }
    const float r = std::max(0.1f, m.wheelRadius);
    const glm::vec2 all0(std::min({lo.x, m.wheelBack.x - r, m.wheelFront.x - r}), std::min({lo.y, m.wheelBack.y - r, m.wheelFront.y - r}));
    const glm::vec2 all1(std::max({hi.x, m.wheelBack.x + r, m.wheelFront.x + r}), hi.y);
    const glm::vec2 size = glm::max(all1 - all0, glm::vec2(0.1f));
    // The car fills the holder's width, or its height when it is a tall one; kept in proportion.
    const float s = std::min(1.f / size.x, 1.f / size.y);
    // Both axes share one scale and the shorter one is centred: a car 4 by 2 gives a scale of 0.25
    // and a pad of 0.25 below. The results are used as anchors, so the picture follows the
    // holder's size.
    const glm::vec2 pad = (glm::vec2(1.f) - size * s) * 0.5f;
    auto at = [&](glm::vec2 p) { return pad + (p - all0) * s; };
    // The body splits into a lower hull and, where the outline rises, a cabin.
    const float beltY = lo.y + (hi.y - lo.y) * 0.55f;
    // The range starts inverted, so an outline with fewer than two different x positions above the
    // belt is caught below and gets a cabin from 30% to 75% of the length.
    float cab0 = hi.x, cab1 = lo.x;
    for (glm::vec2 p : m.bodyOutline)
        if (p.y > beltY) { cab0 = std::min(cab0, p.x); cab1 = std::max(cab1, p.x); }
    if (cab0 >= cab1) { cab0 = lo.x + (hi.x - lo.x) * 0.3f; cab1 = lo.x + (hi.x - lo.x) * 0.75f; }
    // The cabin reaches 0.05 below the belt, where the hull, added later, covers the joint.
    Part(holder, "Cabin", at({cab0, beltY - 0.05f}), at({cab1, hi.y}), paint.primary, 10.f);
    Part(holder, "Window", at({cab0 + 0.12f, beltY}), at({cab1 - 0.12f, hi.y - 0.1f}), paint.trim, 6.f);
    Part(holder, "Hull", at({lo.x, lo.y}), at({hi.x, beltY}), paint.primary, 10.f);
    if (paint.style != PaintStyle::Solid)
        Part(holder, "Stripe", at({lo.x, lo.y + (beltY - lo.y) * 0.4f}), at({hi.x, lo.y + (beltY - lo.y) * 0.65f}), paint.secondary, 2.f);
    for (glm::vec2 w : {m.wheelBack, m.wheelFront}) {
        Part(holder, "Wheel", at(w - glm::vec2(r)), at(w + glm::vec2(r)), glm::vec4(0.12f, 0.12f, 0.12f, 1.f), 200.f);
        Part(holder, "Rim", at(w - glm::vec2(r * 0.5f)), at(w + glm::vec2(r * 0.5f)), glm::vec4(0.75f, 0.75f, 0.78f, 1.f), 200.f);
    }
}

void PayFreeCoins() {
    // Without a running application there is no balance to add to, so the call does nothing.
    if (!ApplicationManager::isInitialized()) return;
    ApplicationManager::AddSoftCurrency(ApplicationManager::config().game.softGainByMoneyRV);
    ApplicationManager::datas().SaveDatas();
}

}  // namespace garage_widgets
