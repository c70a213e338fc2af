/*
 * Builds a name tag out of UI objects, ties it to a car and keeps it at that car's projected
 * place. Create assembles the parts, then Init picks the identity and hands the car a callback
 * through which new ranks reach UpdateRank. Placement runs in two passes: LateUpdate sets the tag
 * down with its last known lift, and once the cameras have updated, LayoutTags works out every
 * place and lift again and overwrites that position. Both passes share OwnPlace and m_lift, so the
 * tag does not drop back between them.
 */
#include "race/opponents/FakeId.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/vec3.hpp>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/render/Display.h>
#include <engine/render/Camera.h>
#include <engine/render/Font.h>
#include <engine/tween/Tween.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "race/car/CarController.h"
#include "race/car/CarMeshes.h"
#include "race/opponents/NicknameGenerator.h"

namespace {

// Only the bytes a to z change, so the multi-byte characters of a UTF-8 name pass through intact.
std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

eng::Object* Rect(const char* name, eng::Transform* parent, glm::vec2 size, glm::vec2 pos) {
    eng::Object* o = eng::Object::Create(name, parent);
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->SetAnchored({0.5f, 0.5f}, size, pos);
    return o;
}

}  // namespace

eng::Canvas* FakeId::EnsureCanvas(eng::Transform* container) {
    if (!container) return nullptr;
    // The search starts at the container itself and the nearest canvas wins, so a second call
    // finds the canvas added by the first.
    for (eng::Transform* t = container; t; t = t->parent())
        if (auto* c = t->object().GetComponent<eng::Canvas>()) return c;
    auto* canvas = container->object().AddComponent<eng::Canvas>();
    canvas->referenceResolution = {1920.f, 1080.f};
    canvas->matchMode = eng::ScreenMatchMode::Expand;
    canvas->sortingOrder = 1;  // above the world, below the menus
    return canvas;
}

FakeId* FakeId::Create(eng::Transform* container, ContentOps* content) {
    EnsureCanvas(container);
    // One layout component per container serves all its tags; a second one would ease the lifts
    // twice per frame.
    if (container && !container->object().GetComponent<FakeIdLayout>()) container->object().AddComponent<FakeIdLayout>();
    eng::Object* root = eng::Object::Create("FakeId", container);
    // Kept inactive until the last step, when the content pointer and all the parts are in place.
    root->SetActive(false);
    auto* rt = root->AddComponent<eng::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.f, 0.f};  // positioned in canvas units from the bottom-left
    rt->pivot = {0.5f, 0.f};
    rt->sizeDelta = {300.f, 56.f};
    FakeId* tag = root->AddComponent<FakeId>();
    tag->m_content = content;

    eng::Object* back = Rect("Back", &root->transform(), {300.f, 56.f}, {0.f, 28.f});
    auto* backImg = back->AddComponent<eng::Image>();
    backImg->color = eng::Color(0.f, 0.f, 0.f, 0.45f);
    backImg->SetRounded(18.f);
    backImg->raycastTarget = false;

    // Flag, name and badge share the 300 units of the back; resizing one means shifting its
    // neighbours, and the name's width is also the room FitNickname shrinks to.
    eng::Object* flag = Rect("OriginFlag", &back->transform(), {54.f, 36.f}, {-112.f, 0.f});
    tag->m_originFlag = flag->AddComponent<eng::Image>();
    tag->m_originFlag->raycastTarget = false;

    eng::Object* name = Rect("Nickname", &back->transform(), {170.f, 48.f}, {-2.f, 0.f});
    tag->m_nickname = name->AddComponent<eng::Text>();
    tag->m_nickname->fontSize = kNicknameFontSize;
    tag->m_nickname->wrap = false;
    tag->m_nickname->font = eng::Font::DefaultBold();

    eng::Object* badge = Rect("RankImage", &back->transform(), {58.f, 44.f}, {116.f, 0.f});
    tag->m_rankImage = badge->AddComponent<eng::Image>();
    tag->m_rankImage->color = eng::Color(1.f, 0.78f, 0.15f, 1.f);
    tag->m_rankImage->SetRounded(14.f);
    tag->m_rankImage->raycastTarget = false;
    eng::Object* rank = Rect("RankText", &badge->transform(), {58.f, 44.f}, {0.f, 0.f});
    tag->m_rankText = rank->AddComponent<eng::Text>();
    tag->m_rankText->fontSize = 26.f;
    tag->m_rankText->wrap = false;
    tag->m_rankText->color = eng::Color(0.1f, 0.1f, 0.12f, 1.f);
    tag->m_rankText->font = eng::Font::DefaultBold();

    root->SetActive(true);
    return tag;
}

void FakeId::Awake() {
    m_mainCamera = eng::Camera::main();
    // A curve set beforehand is kept. This one starts and ends at 0, which brings the badge back
    // to its normal scale after the bounce.
    if (m_bounceCurve.empty()) m_bounceCurve = eng::KeyedCurve::Smooth({{0.f, 0.f}, {0.5f, 1.f}, {1.f, 0.f}});
}

// Content passed to Create takes precedence over the application's. The result can be null before
// the application is initialized, so callers check it.
ContentOps* FakeId::ops() const {
    if (m_content) return m_content;
    return ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr;
}

const std::string& FakeId::nickname() const {
    // The function returns a reference, so the empty result needs storage that outlives the call.
    static const std::string none;
    return m_nickname ? m_nickname->text : none;
}

// The same index can mean different entries in the two lists, so fromSelectList must match where
// it came from. The index is stored before it is checked: nationIndex() reports the requested
// nation even when no flag could be shown.
void FakeId::ShowFlag(int nationIndex, bool fromSelectList) {
    m_nationIndex = nationIndex;
    ContentOps* c = ops();
    if (!c || !m_originFlag) return;
    const GameAssets& a = c->assets();
    const FlagModelDatas* look = nullptr;
    if (fromSelectList) {
        if (nationIndex >= 0 && nationIndex < static_cast<int>(a.listNationToSelectSprites.size()))
            look = &a.listNationToSelectSprites[static_cast<std::size_t>(nationIndex)];
    } else if (nationIndex >= 0 && nationIndex < static_cast<int>(a.listNationInfos.size())) {
        look = &a.listNationInfos[static_cast<std::size_t>(nationIndex)].flagSprite;
    }
    if (!look) {
        eng::LogWarning("FakeId: no flag for nation ", nationIndex, "; the tag shows none");
        m_originFlag->object().SetActive(false);
        return;
    }
    // Without graphics the tag is never seen: its flag keeps no picture.
    if (eng::Display::Draws()) m_originFlag->sprite = car_meshes::BuildFlagTexture(*look);
    // An earlier call with an unknown nation may have hidden the flag.
    m_originFlag->object().SetActive(true);
}

void FakeId::Init(CarController* car) {
    if (!car) return;
    m_target = car;
    // Tells a tag whose car has vanished from one that never had a car; LateUpdate destroys only
    // the former.
    m_following = true;
    ContentOps* c = ops();
    if (car->IsOpponent()) {
        const int nations = c ? static_cast<int>(c->assets().listNationInfos.size()) : 0;
        // Without nations k stays -1, which ShowFlag treats as no flag. The car receives the same
        // k below, so tag and car agree on the nation.
        const int k = nations > 0 ? Random::Shared().Range(0, nations) : -1;
        ShowFlag(k, true);
        if (m_nickname) m_nickname->text = UpperAscii(NicknameGenerator::GetRandomNickname());
        car->InitOpponentFlag(k);
    } else {
        int index = c ? c->datas().selectedNationIndex() : -1;
        // Only -1, no nation chosen, is replaced; another index outside the list ends in
        // ShowFlag's warning.
        if (index == -1) index = kDefaultNationIndex;
        ShowFlag(index, false);
        if (m_nickname) m_nickname->text = c ? c->datas().playerName() : std::string();
    }
    // Has to follow the text assignment, because it measures the text.
    FitNickname();
    // The car may outlive the tag, so the callback holds a Ref and does nothing once the tag is
    // gone.
    eng::Ref<FakeId> self(this);
    car->fakeId = [self](int rank) {
        if (FakeId* t = self.get()) t->UpdateRank(rank);
    };
    // Places the tag right away instead of leaving it at its initial position until the next
    // frame.
    LateUpdate();
}

void FakeId::FitNickname() {
    if (!m_nickname) return;
    // Measuring starts from the full size; otherwise the shrinking for an earlier name would carry
    // over. A name needing 340 units in a room of 170 gets 26 * 170 / 340 = 13.
    m_nickname->fontSize = kNicknameFontSize;
    const float room = m_nickname->rectTransform() ? m_nickname->rectTransform()->sizeDelta.x : 170.f;
    const float need = m_nickname->PreferredSize().x;
    // Long names shrink to the room between the flag and the badge instead of running under them.
    if (need > room && need > 0.f) m_nickname->fontSize = kNicknameFontSize * room / need;
}

void FakeId::UpdateRank(int rank) {
    // m_rank starts at 0, so the first real rank bounces too; repeating the same rank only
    // rewrites the text.
    const bool changed = rank != m_rank;
    m_rank = rank;
    if (m_rankText) m_rankText->text = "#" + std::to_string(rank);
    if (changed && m_rankImage) {
        eng::Transform& t = m_rankImage->transform();
        // A bounce still running is stopped and the scale reset, or the new one would start from a
        // swollen badge and settle there.
        eng::Tweens::Kill(&t);
        t.SetLocalScale(glm::vec3(1.f));
        eng::Tweens::Scale(t, 1.3f, 0.3f).SetEase(m_bounceCurve);
    }
}

// Writes out only when it returns true. The offset is added after the conversion, so it stays in
// canvas units whatever the screen resolution.
bool FakeId::OwnPlace(glm::vec2& out) const {
    CarController* car = m_target.get();
    eng::Camera* cam = m_mainCamera.get();
    if (!cam) cam = eng::Camera::main();
    auto* rt = GetComponent<eng::RectTransform>();
    if (!car || !cam || !rt) return false;
    const glm::vec3 screen = cam->WorldToScreenPoint(car->transform().position());
    eng::Canvas* canvas = rt->canvas();
    const glm::vec2 at = canvas ? canvas->ScreenToCanvas({screen.x, screen.y}) : glm::vec2(screen.x, screen.y);
    // Behind the camera the projection mirrors: park the tag off screen instead.
    out = screen.z > 0.f ? at + m_offset : glm::vec2(-10000.f, -10000.f);
    return true;
}

void FakeId::LateUpdate() {
    if (!m_target.get()) {
        // The car is gone (level torn down, player respawned): the tag goes with it.
        if (m_following && !IsDestroyed()) eng::Object::Destroy(&object());
        return;
    }
    if (!eng::Display::Draws()) return;  // nobody reads a tag's place on screen
    if (!m_mainCamera.get()) m_mainCamera = eng::Camera::main();
    glm::vec2 at;
    if (!OwnPlace(at)) return;
    if (auto* rt = GetComponent<eng::RectTransform>()) rt->anchoredPosition = at + glm::vec2(0.f, m_lift);
}

// Example with size 300 x 56 and order 0, 1, 2: anchors (100, 200), (200, 210), (150, 250). The
// first stays, the second rises to 256 (lift 46), and the third rises to 256, meets the second and
// ends at 312 (lift 62). Indices outside the anchors are skipped, and tags missing from the order
// keep lift 0.
std::vector<float> FakeId::StackLifts(const std::vector<glm::vec2>& anchors, const std::vector<int>& order,
                                      glm::vec2 size) {
    std::vector<float> lift(anchors.size(), 0.f);
    std::vector<int> placed;
    placed.reserve(anchors.size());
    for (int i : order) {
        if (i < 0 || i >= static_cast<int>(anchors.size())) continue;
        const glm::vec2 a = anchors[static_cast<std::size_t>(i)];
        float y = a.y;
        // Rise past every placed tag in the way; a rise can run into another one, so look again.
        for (bool moved = true; moved;) {
            moved = false;
            for (int j : placed) {
                const glm::vec2 b =
                    anchors[static_cast<std::size_t>(j)] + glm::vec2(0.f, lift[static_cast<std::size_t>(j)]);
                // Strict comparisons let tags touch. A rise ends exactly on top of the blocking
                // tag, so that tag cannot block again and the loop ends.
                if (std::fabs(a.x - b.x) < size.x && y < b.y + size.y && y + size.y > b.y) {
                    y = b.y + size.y;
                    moved = true;
                }
            }
        }
        lift[static_cast<std::size_t>(i)] = y - a.y;
        placed.push_back(i);
    }
    return lift;
}

void FakeId::LayoutTags(eng::Transform* container, float dt) {
    if (!container || !eng::Display::Draws()) return;
    std::vector<FakeId*> tags;
    std::vector<glm::vec2> anchors;
    for (FakeId* t : container->object().GetComponentsInChildren<FakeId>(false)) {
        glm::vec2 at;
        if (t->IsDestroyed() || !t->OwnPlace(at)) continue;
        tags.push_back(t);
        anchors.push_back(at);
    }
    if (tags.empty()) return;
    std::vector<int> order(tags.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // The player's tag never moves; then the leaders keep theirs. Ranks change only on overtakes, so
    // tags do not trade places from frame to frame.
    auto key = [&](int i) {
        const FakeId* t = tags[static_cast<std::size_t>(i)];
        const bool player = t->target() && !t->target()->IsOpponent();
        // A tag without a rank yet sorts behind the ranked ones.
        return std::pair<int, int>(player ? 0 : 1, t->m_rank > 0 ? t->m_rank : 1 << 20);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    // OwnPlace succeeded for each collected tag, so the RectTransform exists. The first tag's size
    // stands for all of them.
    const glm::vec2 size = tags.front()->GetComponent<eng::RectTransform>()->sizeDelta;
    const std::vector<float> lifts = StackLifts(anchors, order, size);
    // At 60 frames per second a lift covers a fifth of its remaining way per frame; from a twelfth
    // of a second upwards it jumps, never overshooting.
    const float k = dt > 0.f ? std::min(1.f, dt * 12.f) : 1.f;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        FakeId* t = tags[i];
        t->m_lift = t->m_liftKnown ? t->m_lift + (lifts[i] - t->m_lift) * k : lifts[i];
        t->m_liftKnown = true;
        t->GetComponent<eng::RectTransform>()->anchoredPosition = anchors[i] + glm::vec2(0.f, t->m_lift);
    }
}

void FakeIdLayout::OnEnable() {
    eng::Ref<FakeIdLayout> self(this);
    // The listener looks its component up through a Ref, and OnDisable removes it by the stored
    // id.
    m_listener = eng::Camera::OnViewsUpdated().Add([self] {
        if (FakeIdLayout* l = self.get()) FakeId::LayoutTags(&l->transform(), eng::Time::DeltaTime());
    });
}

void FakeIdLayout::OnDisable() {
    eng::Camera::OnViewsUpdated().Remove(m_listener);
    m_listener = 0;
}
