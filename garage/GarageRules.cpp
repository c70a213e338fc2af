/*
 * These functions take catalog entries, counts and prices as arguments and keep no state between
 * calls. GarageRowOrder and SplitForShop turn a catalog array into display order, and SplitForShop
 * hands its list sizes to PageCount, whose result bounds the two page arrows. The lists it returns
 * point into the caller's array, so that array must stay alive and unmoved while they are in use.
 */
#include "garage/GarageRules.h"

#include <algorithm>
#include <cctype>

namespace garage_rules {

std::vector<int> GarageRowOrder(const std::vector<UnlockableContentScriptable>& cars) {
    std::vector<int> row;
    for (int i = 0; i < static_cast<int>(cars.size()); ++i) row.push_back(i);
    // Each index occurs once in the row, so the find succeeds. With VIP cars at 1 and 3 of four,
    // the row goes 0 1 2 3, then 1 0 2 3, then 3 1 0 2.
    for (int i = 0; i < static_cast<int>(cars.size()); ++i) {
        if (cars[static_cast<std::size_t>(i)].claimType != ClaimType::VIP) continue;
        row.erase(std::find(row.begin(), row.end(), i));
        row.insert(row.begin(), i);
    }
    return row;
}

int PageCount(int rvCount, int vipCount, int classicCount, int perPage) {
    // A page size of 0 or less would divide by zero below, so it counts as 1.
    perPage = std::max(1, perPage);
    const auto ceilDiv = [](int a, int b) { return a <= 0 ? 0 : (a + b - 1) / b; };
    return std::max({ceilDiv(rvCount, 2), ceilDiv(vipCount, 2), ceilDiv(classicCount, perPage)});
}

ShopLists SplitForShop(const std::vector<UnlockableContentScriptable>& entries, int perPage) {
    ShopLists out;
    // Held aside so that they follow the Shop entries whatever their place in the catalog.
    std::vector<const UnlockableContentScriptable*> mission, tournament;
    for (const auto& e : entries) {
        switch (e.claimType) {
            case ClaimType::RV: out.rv.push_back(&e); break;
            case ClaimType::Premium:
            case ClaimType::VIP: out.vip.push_back(&e); break;
            case ClaimType::Shop: out.classic.push_back(&e); break;
            case ClaimType::Mission: mission.push_back(&e); break;
            case ClaimType::Tournament: tournament.push_back(&e); break;
        }
    }
    out.classic.insert(out.classic.end(), mission.begin(), mission.end());
    out.classic.insert(out.classic.end(), tournament.begin(), tournament.end());
    out.pageCount = PageCount(static_cast<int>(out.rv.size()), static_cast<int>(out.vip.size()),
                              static_cast<int>(out.classic.size()), perPage);
    return out;
}

int NextPage(int page, int pageCount) {
    if (pageCount <= 0) return 0;
    return page + 1 >= pageCount ? 0 : page + 1;
}

int PreviousPage(int page, int pageCount) {
    if (pageCount <= 0) return 0;
    // The min brings a page past the end back inside: page 9 of 3 gives 2, as does page 0.
    return page - 1 < 0 ? pageCount - 1 : std::min(page - 1, pageCount - 1);
}

int RandomUnlockPrice(std::size_t ownedCount, int firstBuyPrice, int classicBuyPrice) {
    return ownedCount < 2 ? firstBuyPrice : classicBuyPrice;
}

bool Affords(std::uint64_t coins, std::int64_t price) {
    // This must come before the cast, which would turn -1 into 2^64 - 1.
    if (price <= 0) return true;
    return coins >= static_cast<std::uint64_t>(price);
}

std::string CarTitle(const std::string& name, int level) {
    std::string up = name;
    // toupper is undefined for negative values, which a plain char may hold.
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up + " Lvl " + std::to_string(level + 1);
}

const char* SkinButtonPrefix(int tab) {
    switch (tab) {
        case 1: return "Shop_WheelSkin";
        case 2: return "Shop_FlagSkin";
        case 3: return "Shop_FxSkin";
        default: return "Shop_BodySkin";
    }
}

const char* RandomUnlockButtonName(int tab) {
    switch (tab) {
        case 1: return "Shop_UnlockRndBtn - Wheel";
        case 2: return "Shop_UnlockRndBtn - Flag";
        case 3: return "Shop_UnlockRndBtn - FX";
        default: return "Shop_UnlockRndBtn - Body";
    }
}

}  // namespace garage_rules
