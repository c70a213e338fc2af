#pragma once
// SavedDatas <-> the compact JSON text stored inside product.sav.
#include <string>
#include <string_view>
#include <vector>

#include "core/SavedDatas.h"

// One compact object, keys in the declared field order, no whitespace.
std::string SavedDatasToJson(const SavedDatas& record);

struct SavedDatasOverlay {
    bool ok = false;                     // false: the text is not a JSON object; record untouched
    std::string error;                   // why, when !ok
    std::vector<std::string> rejected;   // members of the wrong type or out of range (kept default)
};

// Copies the members found in `json` onto `record`. Missing members keep the record's values,
// unknown members are ignored, and a bad member keeps its value with a warning naming it.
SavedDatasOverlay OverlaySavedDatasJson(std::string_view json, SavedDatas& record);

// `text` as a JSON string literal, quotes included. Malformed UTF-8 becomes U+FFFD so the output
// is always valid JSON and valid UTF-8.
std::string JsonQuote(std::string_view text);
