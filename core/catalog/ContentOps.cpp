/*
 * Applies the rules for owning, equipping, drawing and upgrading catalog items, taking the catalog
 * from GameAssets, prices and level limits from GameConfig, and the player's progress from
 * GameDatas. Items are addressed by kind and by position in that kind's array, and the saved lists
 * hold those positions. WireHolder connects this object to the holder and the destructor
 * disconnects it. RepairSavedDatas brings saved positions and levels back inside the catalog so
 * that later lookups find an entry. Changes are written through the holder first, and equipping or
 * upgrading then raises an event.
 */
#include "core/catalog/ContentOps.h"

#include <algorithm>
#include <limits>

#include <engine/Log.h>

#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"

namespace {

// Cars are left out, so random draws and the counts built on this list skip them.
// SelectRandomUnlockableContent sizes its candidates array for these four kinds, so a kind added
// here needs a larger array there.
constexpr UnlockableContentType kRandomKinds[] = {
    UnlockableContentType::BODY, UnlockableContentType::WHEEL, UnlockableContentType::FLAG,
    UnlockableContentType::FX};

constexpr UnlockableContentType kAllKinds[] = {
    UnlockableContentType::BODY, UnlockableContentType::WHEEL, UnlockableContentType::FLAG,
    UnlockableContentType::FX, UnlockableContentType::CAR};

bool IsKnownKind(UnlockableContentType kind) {
    const int k = static_cast<int>(kind);
    return k >= 0 && k < kUnlockableContentTypeCount;
}

// Any other kind value reads as BODY.
UnlockableContentType Normalised(UnlockableContentType kind) {
    return IsKnownKind(kind) ? kind : UnlockableContentType::BODY;
}

bool Contains(const std::vector<std::int32_t>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Items with these claim types count as owned without an entry in the saved list.
bool AlwaysOwned(ClaimType claim) {
    return claim == ClaimType::RV || claim == ClaimType::Premium || claim == ClaimType::VIP;
}

}  // namespace

ContentOps::ContentOps(GameDatas& datas, const GameAssets& assets, const GameConfig& config)
    : m_datas(datas), m_assets(assets), m_config(config) {}

ContentOps::~ContentOps() {
    // Only the object the holder currently points to disconnects itself; if another ContentOps was
    // wired later, its hook stays. The replacement answers 0, where the old lambda would use a
    // destroyed object.
    if (m_datas.m_content == this) {
        m_datas.m_content = nullptr;
        m_datas.remainingShopContentCount = [] { return 0; };
    }
}

// The stored lambda captures this object's address, so the object must not move while it is wired.
void ContentOps::WireHolder() {
    m_datas.SetCarCount(static_cast<int>(m_assets.cars.size()));
    m_datas.remainingShopContentCount = [this] { return RemainingShopContentCount(); };
    m_datas.m_content = this;
}

// Returns true when at least one saved value was replaced; data already in range is left as it is.
bool ContentOps::RepairSavedDatas() {
    bool changed = false;
    for (UnlockableContentType kind : kAllKinds) {
        const int size = static_cast<int>(GetUnlockableContentArray(kind).size());
        const auto& owned = GetUnlockableContentSaveArray(kind);
        // The list is rebuilt only if some index is outside the catalog, and repeats are dropped
        // on the way: with 5 entries, {0, 7, 2, 2} becomes {0, 2}.
        if (std::any_of(owned.begin(), owned.end(), [size](int i) { return i < 0 || i >= size; })) {
            std::vector<std::int32_t> kept;
            for (int i : owned)
                if (i >= 0 && i < size && !Contains(kept, i)) kept.push_back(i);
            // A rebuilt list is never left empty: item 0 is granted when no saved index survives.
            if (kept.empty()) kept.push_back(0);
            eng::LogWarning("Save: owned ", ToString(kind), " list held indexes outside the catalog (",
                            size, " entries); they were dropped");
            MutableOwned(kind) = std::move(kept);
            changed = true;
        }
        const int current = GetCurrentIndex(kind);
        if (current < 0 || current >= size) {
            eng::LogWarning("Save: equipped ", ToString(kind), " ", current,
                            " is not in the catalog; back to the starting item");
            switch (kind) {
                case UnlockableContentType::WHEEL: m_datas.SetSelectedWheel(0); break;
                case UnlockableContentType::FLAG: m_datas.SetSelectedFlag(0); break;
                case UnlockableContentType::FX: m_datas.SetSelectedFx(0); break;
                case UnlockableContentType::CAR: m_datas.SetSelectedCar(0); break;
                default: m_datas.SetSelectedBody(0); break;
            }
            changed = true;
        }
    }

    // In the three single fields -1 stands for no nation, so it passes: with 10 nations the
    // accepted range is -1..9.
    const int nations = static_cast<int>(m_assets.listNationInfos.size());
    auto nationOutside = [nations](int i) { return i < -1 || i >= nations; };
    if (nationOutside(m_datas.selectedNationIndex())) {
        eng::LogWarning("Save: selected nation ", m_datas.selectedNationIndex(), " is not in the catalog; cleared");
        m_datas.SetSelectedNationIndex(-1);
        changed = true;
    }
    if (nationOutside(m_datas.lastRndOpponentNationIndex())) {
        eng::LogWarning("Save: drawn opponent nation ", m_datas.lastRndOpponentNationIndex(),
                        " is not in the catalog; cleared");
        m_datas.SetLastRndOpponentNationIndex(-1);
        changed = true;
    }
    if (nationOutside(m_datas.recentNationDefeated())) {
        m_datas.SetRecentNationDefeated(-1);
        changed = true;
    }
    // Here -1 is dropped too, since each entry has to name a nation in the catalog. Unlike the
    // owned lists, the result may be empty and repeats are kept.
    const auto& defeated = m_datas.nationsDefeated();
    if (std::any_of(defeated.begin(), defeated.end(), [nations](int i) { return i < 0 || i >= nations; })) {
        std::vector<std::int32_t> kept;
        for (int i : defeated)
            if (i >= 0 && i < nations) kept.push_back(i);
        eng::LogWarning("Save: defeated nations outside the catalog were dropped");
        m_datas.SetNationsDefeated(std::move(kept));
        changed = true;
    }

    // A negative configured count is read as 0, which keeps the bounds given to std::clamp in
    // order. With a count of 5, levels {-1, 3, 9} become {0, 3, 5}.
    const int top = std::max(m_config.game.carUpgradeCount, 0);
    const auto& levels = m_datas.carLevels();
    if (std::any_of(levels.begin(), levels.end(), [top](int l) { return l < 0 || l > top; })) {
        std::vector<std::int32_t> fixed = levels;
        for (auto& l : fixed) l = std::clamp(l, 0, top);
        eng::LogWarning("Save: car levels outside 0..", top, " were brought inside");
        m_datas.SetCarLevels(std::move(fixed));
        changed = true;
    }
    return changed;
}

const std::vector<UnlockableContentScriptable>& ContentOps::GetUnlockableContentArray(UnlockableContentType kind) const {
    return m_assets.GetArray(kind);
}

// Answers null for a position outside the array. The pointer refers to the catalog's own element,
// so it is not the caller's to free, and GetContentIndex can map it back.
const UnlockableContentScriptable* ContentOps::GetUnlockableContent(UnlockableContentType kind, int index) const {
    const auto& array = GetUnlockableContentArray(kind);
    if (index < 0 || index >= static_cast<int>(array.size())) return nullptr;
    return &array[static_cast<std::size_t>(index)];
}

const std::vector<std::int32_t>& ContentOps::GetUnlockableContentSaveArray(UnlockableContentType kind) const {
    switch (Normalised(kind)) {
        case UnlockableContentType::WHEEL: return m_datas.unlockedWheels();
        case UnlockableContentType::FLAG: return m_datas.unlockedFlags();
        case UnlockableContentType::FX: return m_datas.unlockedFxs();
        case UnlockableContentType::CAR: return m_datas.unlockedCars();
        default: return m_datas.unlockedBodies();
    }
}

// Taking this reference marks the holder dirty, so callers first establish that there is a change
// to make.
std::vector<std::int32_t>& ContentOps::MutableOwned(UnlockableContentType kind) {
    switch (Normalised(kind)) {
        case UnlockableContentType::WHEEL: return m_datas.MutableUnlockedWheels();
        case UnlockableContentType::FLAG: return m_datas.MutableUnlockedFlags();
        case UnlockableContentType::FX: return m_datas.MutableUnlockedFxs();
        case UnlockableContentType::CAR: return m_datas.MutableUnlockedCars();
        default: return m_datas.MutableUnlockedBodies();
    }
}

// Finds the position by address, not by comparing contents: the third element gives 2, while a
// copy of it gives -1, as does an entry whose contentType names another array.
int ContentOps::GetContentIndex(const UnlockableContentScriptable& entry) const {
    const auto& array = GetUnlockableContentArray(entry.contentType);
    if (array.empty() || &entry < array.data() || &entry >= array.data() + array.size()) return -1;
    return static_cast<int>(&entry - array.data());
}

int ContentOps::GetCurrentIndex(UnlockableContentType kind) const {
    switch (Normalised(kind)) {
        case UnlockableContentType::WHEEL: return m_datas.selectedWheel();
        case UnlockableContentType::FLAG: return m_datas.selectedFlag();
        case UnlockableContentType::FX: return m_datas.selectedFx();
        case UnlockableContentType::CAR: return m_datas.selectedCar();
        default: return m_datas.selectedBody();
    }
}

// The fallback takes the first element, so the kind's catalog array must have at least one entry.
const UnlockableContentScriptable& ContentOps::GetCurrentUnlockableContent(UnlockableContentType kind) const {
    const auto* entry = GetUnlockableContent(kind, GetCurrentIndex(kind));
    // RepairSavedDatas keeps the index inside; the starting item stands in if it was skipped.
    return entry ? *entry : GetUnlockableContentArray(kind).front();
}

// A body is paired with the model of the equipped car, so the answer for the same body changes
// when another car is equipped. Kinds other than car and body give null.
const CarModelDatas* ContentOps::GetCarModelFor(const UnlockableContentScriptable& entry) const {
    if (entry.contentType == UnlockableContentType::CAR) return &entry.carModel;
    if (entry.contentType == UnlockableContentType::BODY)
        return &GetCurrentUnlockableContent(UnlockableContentType::CAR).carModel;
    return nullptr;
}

// The index is checked before anything is written, and the event comes last, so a listener asking
// for the current item gets the new one. The event is also raised when the item was already
// equipped. Ownership is not tested here.
bool ContentOps::SetCurrentUnlockableContent(UnlockableContentType kind, int index) {
    const auto* entry = GetUnlockableContent(kind, index);
    if (!entry) {
        eng::LogError("Cannot equip ", ToString(Normalised(kind)), " ", index, ": not in the catalog");
        return false;
    }
    switch (Normalised(kind)) {
        case UnlockableContentType::WHEEL: m_datas.SetSelectedWheel(index); break;
        case UnlockableContentType::FLAG: m_datas.SetSelectedFlag(index); break;
        case UnlockableContentType::FX: m_datas.SetSelectedFx(index); break;
        case UnlockableContentType::CAR: m_datas.SetSelectedCar(index); break;
        default: m_datas.SetSelectedBody(index); break;
    }
    onEquipUnlockableContentAction.Raise(*entry);
    return true;
}

bool ContentOps::SetCurrentUnlockableContent(const UnlockableContentScriptable& entry) {
    return SetCurrentUnlockableContent(entry.contentType, GetContentIndex(entry));
}

bool ContentOps::IsContentUnlocked(UnlockableContentType kind, int index, ClaimType claimType) const {
    if (AlwaysOwned(claimType)) return true;
    return Contains(GetUnlockableContentSaveArray(kind), index);
}

bool ContentOps::IsContentUnlocked(const UnlockableContentScriptable& entry) const {
    return IsContentUnlocked(entry.contentType, GetContentIndex(entry), entry.claimType);
}

// Turns r, a zero-based rank among the drawable items, into a catalog position. Take four entries
// where 1 is not a Shop item and 2 is owned, so 0 and 3 are drawable. For r = 1, entry 0 leaves r
// alone, entry 1 raises it to 2, entry 2 raises it to 3, and entry 3 ends the walk with 3.
int ContentOps::WalkToEligible(const std::vector<UnlockableContentScriptable>& entries,
                               const std::vector<std::int32_t>& owned, int r) {
    if (r < 0) return -1;
    const int n = static_cast<int>(entries.size());
    // Every entry passed that cannot be drawn pushes the target one further.
    for (int i = 0; i <= r && i < n; ++i) {
        const auto& e = entries[static_cast<std::size_t>(i)];
        if (e.claimType != ClaimType::Shop || Contains(owned, i)) ++r;
    }
    // Reaching n means the catalog has no drawable item of that rank.
    return r < n ? r : -1;
}

// The test for a drawable item must stay the same as in WalkToEligible. This count sets the range
// of the draw, so a difference would leave items unreachable or send the walk past the end.
int ContentOps::RandomUnlockableContentRemainingCount(UnlockableContentType kind) const {
    const auto& array = GetUnlockableContentArray(kind);
    const auto& owned = GetUnlockableContentSaveArray(kind);
    int count = 0;
    for (int i = 0; i < static_cast<int>(array.size()); ++i)
        if (array[static_cast<std::size_t>(i)].claimType == ClaimType::Shop && !Contains(owned, i)) ++count;
    return count;
}

bool ContentOps::HasRandomUnlockableContentRemaining() const {
    for (auto kind : kRandomKinds)
        if (RandomUnlockableContentRemainingCount(kind) > 0) return true;
    return false;
}

int ContentOps::RemainingShopContentCount() const {
    int total = 0;
    for (auto kind : kRandomKinds) total += RandomUnlockableContentRemainingCount(kind);
    return total;
}

std::pair<const UnlockableContentScriptable*, int> ContentOps::SelectRandomUnlockableContent(
    UnlockableContentType kind, int remainingCount, Random* random) const {
    // The count is taken afresh and decides the draw; the caller's figure serves only for the
    // warning, and 0 skips that comparison.
    const int actual = RandomUnlockableContentRemainingCount(kind);
    if (remainingCount != 0 && remainingCount != actual)
        eng::LogWarning("Random pick of ", ToString(Normalised(kind)), ": caller counted ", remainingCount,
                        " items left, the catalog has ", actual);
    if (actual == 0) return {nullptr, -1};
    Random& rng = random ? *random : Random::Shared();
    const int r = rng.Range(0, actual);
    const int index = WalkToEligible(GetUnlockableContentArray(kind), GetUnlockableContentSaveArray(kind), r);
    if (index < 0) return {nullptr, -1};
    return {GetUnlockableContent(kind, index), index};
}

// Draws the kind first and the item second, so items of a nearly complete kind come up more often.
// With one body and nine wheels left and even draws, the body has a chance of 1/2 and each wheel
// 1/18.
const UnlockableContentScriptable* ContentOps::SelectRandomUnlockableContent(Random* random) const {
    UnlockableContentType candidates[4];
    int n = 0;
    for (auto kind : kRandomKinds)
        if (RandomUnlockableContentRemainingCount(kind) > 0) candidates[n++] = kind;
    if (n == 0) return nullptr;
    Random& rng = random ? *random : Random::Shared();
    const UnlockableContentType kind = candidates[rng.Range(0, n)];
    return SelectRandomUnlockableContent(kind, 0, &rng).first;
}

// The draw offers only items not yet owned, so the unlock adds a new index. Null means nothing was
// left. No coins are taken and the item is not equipped.
const UnlockableContentScriptable* ContentOps::UnlockRandomUnlockableContent(
    UnlockableContentType kind, int remainingCount, Random* random) {
    auto [entry, index] = SelectRandomUnlockableContent(kind, remainingCount, random);
    if (!entry) return nullptr;
    UnlockContent(kind, index);
    return entry;
}

bool ContentOps::UnlockContent(UnlockableContentType kind, int index) {
    // The list accessors read an unknown kind as BODY, so refusing it here keeps a bad value from
    // adding a body to the save.
    if (!IsKnownKind(kind)) return false;
    if (!GetUnlockableContent(kind, index)) {
        eng::LogError("Cannot unlock ", ToString(kind), " ", index, ": not in the catalog");
        return false;
    }
    // Returning before MutableOwned keeps repeats out of the list and does not mark the holder
    // dirty for an item already owned.
    if (Contains(GetUnlockableContentSaveArray(kind), index)) return false;
    MutableOwned(kind).push_back(index);  // marks the holder dirty
    return true;
}

bool ContentOps::UnlockContent(const UnlockableContentScriptable& entry) {
    return UnlockContent(entry.contentType, GetContentIndex(entry));
}

// The level list may be shorter than the catalog; a car without an entry is at level 0.
int ContentOps::GetCarLevel(int carIndex) const {
    const auto& levels = m_datas.carLevels();
    if (carIndex < 0 || carIndex >= static_cast<int>(levels.size())) return 0;
    return levels[static_cast<std::size_t>(carIndex)];
}

bool ContentOps::UpgradeCars(int carIndex) {
    if (carIndex < 0 || carIndex >= static_cast<int>(m_assets.cars.size())) {
        eng::LogError("Cannot upgrade car ", carIndex, ": not in the catalog");
        return false;
    }
    // Tested before the mutable list is taken, so a refused upgrade does not mark the holder
    // dirty. Coins and ownership are left to the caller.
    if (GetCarLevel(carIndex) >= m_config.game.carUpgradeCount) return false;
    auto& levels = m_datas.MutableCarLevels();  // marks the holder dirty
    // With levels {2} and car 3, the list grows to {2, 0, 0, 0}, and the increment makes it {2, 0,
    // 0, 1}.
    if (static_cast<int>(levels.size()) <= carIndex) levels.resize(static_cast<std::size_t>(carIndex) + 1, 0);
    levels[static_cast<std::size_t>(carIndex)] += 1;
    // Raised after the level is stored, so a listener calling GetCarLevel reads the new value.
    onCarUpgraded.Raise(carIndex);
    return true;
}

CarStats ContentOps::GetCurrentCarStats() const {
    const auto& car = GetCurrentUnlockableContent(UnlockableContentType::CAR);
    return car.carDatas.GetCarStat(GetCarLevel(GetCurrentIndex(UnlockableContentType::CAR)),
                                   m_config.game.carUpgradeCount);
}

bool ContentOps::HasShopPurchaseAvailable() const {
    // The balance is unsigned 64-bit: compared as such, a rich player never reads as broke.
    const std::uint64_t coins = m_datas.softCurrency();
    // A negative price is read as 0; cast straight to unsigned it would become a huge number.
    const auto price = [](int p) { return static_cast<std::uint64_t>(std::max(p, 0)); };
    // The classic price counts only while a body, wheel or flag can still be drawn. Remaining FX
    // items do not matter here, though RemainingShopContentCount includes them.
    if (coins >= price(m_config.game.classicBuyPrice) &&
        (RandomUnlockableContentRemainingCount(UnlockableContentType::BODY) > 0 ||
         RandomUnlockableContentRemainingCount(UnlockableContentType::WHEEL) > 0 ||
         RandomUnlockableContentRemainingCount(UnlockableContentType::FLAG) > 0))
        return true;
    if (coins < price(m_config.game.firstBuyPrice)) return false;
    // The first-buy price counts while at least one of these lists has no more than one entry.
    // With 2 bodies, 3 wheels and 1 flag the answer is true; a second flag makes it false.
    if (m_datas.unlockedBodies().size() > 1 && m_datas.unlockedWheels().size() > 1 &&
        m_datas.unlockedFlags().size() > 1)
        return false;
    return true;
}

// Compares the balance with one price per car, the car itself if locked or its next upgrade if
// owned, and stops at the first affordable one.
bool ContentOps::HasGaragePurchaseAvailable() const {
    const std::uint64_t coins = m_datas.softCurrency();
    const auto& prices = m_config.game.upgradePricesArray;
    const int top = m_config.game.carUpgradeCount;
    std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
    bool offered = false;
    for (int i = 0; i < static_cast<int>(m_assets.cars.size()); ++i) {
        const auto& car = m_assets.cars[static_cast<std::size_t>(i)];
        // Stays -1 for a car with nothing to sell, such as an owned one at the top level.
        std::int64_t price = -1;
        if (!IsContentUnlocked(UnlockableContentType::CAR, i, car.claimType)) {
            price = car.carPrice;
        } else {
            // Prices are indexed by the current level: going from 2 to 3 costs prices[2], and with
            // a top of 5 the last index used is 4.
            const int level = GetCarLevel(i);
            // The loader guarantees a price for every level below the top.
            if (level >= 0 && level < top && level < static_cast<int>(prices.size()))
                price = prices[static_cast<std::size_t>(level)];
        }
        // Must come before the unsigned cast, where -1 would turn into the largest 64-bit value
        // and be counted as an offer.
        if (price < 0) continue;
        lowest = std::min(lowest, static_cast<std::uint64_t>(price));
        offered = true;
        if (lowest <= coins) return true;
    }
    return offered && lowest <= coins;
}
