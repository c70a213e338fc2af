#pragma once
// Number-format culture chosen from the device's language.
#include <string>
#include <string_view>
#include <vector>

struct Culture {
    std::string name;         // "fr-FR"
    std::string englishName;  // "French (France)"
    char decimalSeparator = '.';
    char groupSeparator = ',';
};

namespace Cultures {
// The specific cultures known to the game, in a stable order.
const std::vector<Culture>& All();
// First culture whose English name contains `language`; otherwise the first English one.
const Culture& ForLanguage(std::string_view language);
}  // namespace Cultures
