#pragma once
// The catalog operations of the saved-data holder: ownership, equipment, random picks of shop items,
// car upgrades, and the purchase tests behind the shop and garage badges.
//
// A ContentOps binds the holder to the catalog and the configuration; all three live for the run.
// Every change it makes to the saved record marks the holder dirty, so an unlock or an upgrade is
// never lost to a save that happens before the accompanying coin change.
#include <cstdint>
#include <utility>
#include <vector>

#include <engine/Event.h>

#include "core/catalog/UnlockableContent.h"

class GameAssets;
class GameConfig;
class GameDatas;
class Random;

class ContentOps {
public:
    ContentOps(GameDatas& datas, const GameAssets& assets, const GameConfig& config);
    ~ContentOps();
    ContentOps(const ContentOps&) = delete;
    ContentOps& operator=(const ContentOps&) = delete;

    // Raised by SetCurrentUnlockableContent with the newly equipped entry.
    inline static eng::Event<const UnlockableContentScriptable&> onEquipUnlockableContentAction;
    // Raised by UpgradeCars with the car's index: the race's player car re-reads its upgrades.
    inline static eng::Event<int> onCarUpgraded;

    // Points the holder's catalog hooks at this catalog: the car count its repair pads carLevels to,
    // the count of shop items not owned yet (daily gift), and GameDatas::content(). Call it before
    // GameDatas::LoadDatas, which then runs RepairSavedDatas before its write-back.
    void WireHolder();
    // Brings a loaded record inside the catalog: an equipped index the catalog does not have (an old
    // save, a shrunk catalog) goes back to the starting item, owned indexes outside it are dropped,
    // nation indexes outside the nation list are cleared, car levels are held within the upgrade
    // count. Logs each change and marks dirty when something changed. Returns whether it did.
    bool RepairSavedDatas();

    const std::vector<UnlockableContentScriptable>& GetUnlockableContentArray(UnlockableContentType kind) const;
    // Null when the index is outside the kind's array.
    const UnlockableContentScriptable* GetUnlockableContent(UnlockableContentType kind, int index) const;
    const std::vector<std::int32_t>& GetUnlockableContentSaveArray(UnlockableContentType kind) const;
    // Index of `entry` in its kind's array, -1 when it is not part of this catalog.
    int GetContentIndex(const UnlockableContentScriptable& entry) const;
    const UnlockableContentScriptable& GetCurrentUnlockableContent(UnlockableContentType kind) const;
    int GetCurrentIndex(UnlockableContentType kind) const;
    // The car body an entry is shown on: a car's own model; for a paint, the equipped car's model;
    // null for the other kinds.
    const CarModelDatas* GetCarModelFor(const UnlockableContentScriptable& entry) const;

    // Equips and raises onEquipUnlockableContentAction. An index outside the catalog is refused.
    bool SetCurrentUnlockableContent(UnlockableContentType kind, int index);
    bool SetCurrentUnlockableContent(const UnlockableContentScriptable& entry);

    // RV, Premium and VIP entries are always owned; others when their index is in the owned list.
    bool IsContentUnlocked(UnlockableContentType kind, int index, ClaimType claimType) const;
    bool IsContentUnlocked(const UnlockableContentScriptable& entry) const;

    // Shop entries of the kind not owned yet.
    int RandomUnlockableContentRemainingCount(UnlockableContentType kind) const;
    // Some body, wheel, flag or effect is still to be had (cars never take part).
    bool HasRandomUnlockableContentRemaining() const;
    // Shop items of BODY, WHEEL, FLAG and FX not owned yet, added.
    int RemainingShopContentCount() const;

    // A uniformly drawn not-owned shop entry of the kind with its index; (null, -1) when none is
    // left. `remainingCount` 0 means "count it"; a count that does not match the catalog is logged
    // and recounted, so every eligible entry keeps the same chance.
    std::pair<const UnlockableContentScriptable*, int> SelectRandomUnlockableContent(
        UnlockableContentType kind, int remainingCount = 0, Random* random = nullptr) const;
    // A kind drawn uniformly among those with items left (BODY, WHEEL, FLAG, FX), then an entry of
    // it; null when nothing is left.
    const UnlockableContentScriptable* SelectRandomUnlockableContent(Random* random = nullptr) const;
    // Draws as above and unlocks it; null when nothing is left.
    const UnlockableContentScriptable* UnlockRandomUnlockableContent(
        UnlockableContentType kind, int remainingCount = 0, Random* random = nullptr);

    // Adds the index to the kind's owned list; false for a kind outside the five, an index outside
    // the catalog, or one already owned.
    bool UnlockContent(UnlockableContentType kind, int index);
    bool UnlockContent(const UnlockableContentScriptable& entry);

    // One upgrade level more for the car, held at the top level. False when the index is outside
    // the catalog or the car is already at the top.
    bool UpgradeCars(int carIndex);
    int GetCarLevel(int carIndex) const;
    // Stats of the equipped car at its upgrade level.
    CarStats GetCurrentCarStats() const;

    // Shop badge: a random skin can be bought now.
    bool HasShopPurchaseAvailable() const;
    // Garage badge: some car or upgrade is affordable now.
    bool HasGaragePurchaseAvailable() const;

    // The walk of the random pick: index of the r-th (0-based) entry that is a shop entry and not
    // in `owned`; -1 when there are not that many.
    static int WalkToEligible(const std::vector<UnlockableContentScriptable>& entries,
                              const std::vector<std::int32_t>& owned, int r);

    GameDatas& datas() const { return m_datas; }
    const GameAssets& assets() const { return m_assets; }
    const GameConfig& config() const { return m_config; }

private:
    std::vector<std::int32_t>& MutableOwned(UnlockableContentType kind);

    GameDatas& m_datas;
    const GameAssets& m_assets;
    const GameConfig& m_config;
};
