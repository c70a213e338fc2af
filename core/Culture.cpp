/*
 * Supplies the number-format cultures as one fixed table and picks an entry by searching its
 * English names for a device language. The order of the table is part of the result, because the
 * search stops at the first match.
 */
#include "core/Culture.h"

// Built on the first call and kept until exit, so the references that ForLanguage returns stay
// valid.
const std::vector<Culture>& Cultures::All() {
    static const std::vector<Culture> all = {
        {"ar-SA", "Arabic (Saudi Arabia)", '.', ','},
        {"zh-CN", "Chinese (Simplified, China)", '.', ','},
        {"cs-CZ", "Czech (Czechia)", ',', ' '},
        {"da-DK", "Danish (Denmark)", ',', '.'},
        {"nl-NL", "Dutch (Netherlands)", ',', '.'},
        {"en-US", "English (United States)", '.', ','},
        {"en-GB", "English (United Kingdom)", '.', ','},
        {"fi-FI", "Finnish (Finland)", ',', ' '},
        {"fr-FR", "French (France)", ',', ' '},
        {"de-DE", "German (Germany)", ',', '.'},
        {"el-GR", "Greek (Greece)", ',', '.'},
        {"hi-IN", "Hindi (India)", '.', ','},
        {"hu-HU", "Hungarian (Hungary)", ',', ' '},
        {"id-ID", "Indonesian (Indonesia)", ',', '.'},
        {"it-IT", "Italian (Italy)", ',', '.'},
        {"ja-JP", "Japanese (Japan)", '.', ','},
        {"ko-KR", "Korean (Korea)", '.', ','},
        {"nb-NO", "Norwegian Bokmal (Norway)", ',', ' '},
        {"pl-PL", "Polish (Poland)", ',', ' '},
        {"pt-BR", "Portuguese (Brazil)", ',', '.'},
        {"ro-RO", "Romanian (Romania)", ',', '.'},
        {"ru-RU", "Russian (Russia)", ',', ' '},
        {"es-ES", "Spanish (Spain)", ',', '.'},
        {"sv-SE", "Swedish (Sweden)", ',', ' '},
        {"th-TH", "Thai (Thailand)", '.', ','},
        {"tr-TR", "Turkish (Turkey)", ',', '.'},
        {"uk-UA", "Ukrainian (Ukraine)", ',', ' '},
        {"vi-VN", "Vietnamese (Vietnam)", ',', '.'},
    };
    return all;
}

const Culture& Cultures::ForLanguage(std::string_view language) {
    // An empty search text is found in every string, so without this check it would select the
    // Arabic entry at the top instead of English.
    if (!language.empty())
        for (auto& c : All())
            if (c.englishName.find(language) != std::string::npos) return c;
    // Gives en-US, which stands before en-GB in the table.
    for (auto& c : All())
        if (c.englishName.find("English") != std::string::npos) return c;
    return All().front();
}
