#pragma once
// The garage's and the shop's rules apart from their drawing: the car row's order, the shop's three
// lists per kind and their page count, the random unlock's price, and coin comparisons.
#include <cstdint>
#include <string>
#include <vector>

#include "core/catalog/UnlockableContent.h"

namespace garage_rules {

// Car indexes in row order: every VIP car moved to the front one after the other in catalog order
// (so the last VIP car leads), then the others in catalog order.
std::vector<int> GarageRowOrder(const std::vector<UnlockableContentScriptable>& cars);

// The shop's split of one kind's catalog array, in catalog order: RV entries; Premium and VIP
// entries; Shop, then Mission, then Tournament entries. Other claim types are not listed.
struct ShopLists {
    std::vector<const UnlockableContentScriptable*> rv, vip, classic;
    // The largest of ceil(rv / 2), ceil(vip / 2) and ceil(classic / perPage); 0 for an empty kind.
    int pageCount = 0;
};
ShopLists SplitForShop(const std::vector<UnlockableContentScriptable>& entries, int perPage);
int PageCount(int rvCount, int vipCount, int classicCount, int perPage);

// Page arrows: the next and previous page, wrapping, always inside 0 .. pageCount - 1 (0 when the
// kind has no page at all).
int NextPage(int page, int pageCount);
int PreviousPage(int page, int pageCount);

// The random unlock's price: the first price while the kind's owned list holds fewer than 2 entries.
int RandomUnlockPrice(std::size_t ownedCount, int firstBuyPrice, int classicBuyPrice);

// The balance is unsigned 64-bit: compared whole, a balance of 2^31 coins or more never reads as
// broke. A negative price is free.
bool Affords(std::uint64_t coins, std::int64_t price);

// "SCOUT Lvl 1": the name in upper case and the level counted from 1.
std::string CarTitle(const std::string& name, int level);

// Object names of the shop's buttons (analytics ids): prefix per tab, list position, suffix.
const char* SkinButtonPrefix(int tab);
const char* RandomUnlockButtonName(int tab);

}  // namespace garage_rules
