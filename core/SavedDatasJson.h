#pragma once
// SavedDatas <-> the compact JSON text stored inside product.sav.
#include <string>
#include <string_view>
#include <vector>

#include "core/NrbfStream.h"
#include "core/SavedDatas.h"

// A list longer than this is cut on reading. Catalogs and nations are far smaller, so a longer list
// is damage; the cap bounds the written record, which must always fit the stream's limit.
inline constexpr std::size_t kMaxSavedListEntries = 4096;
// The player's name is cut to this many bytes (on a character boundary) wherever it is stored.
inline constexpr std::size_t kMaxSavedNameBytes = 1024;
// Upper bound of the compact JSON of any record the reader accepts or the holder can produce: every
// key, every scalar at its widest, the name with every byte escaped, every list full of the widest
// numbers. The reader and writer share NrbfStream::kMaxStringBytes, and this leaves room for any
// write-back, so a record that loads can always be saved again.
inline constexpr std::size_t kMaxSavedDatasJsonBytes =
    2 + 41 * (2 + 32 + 2)                          // braces, quoted keys (none longer than 32), ':' and ','
    + 41 * 20                                      // scalars, at most 20 digits (uint64)
    + 2 + 6 * kMaxSavedNameBytes                   // the name, each byte at worst "\u00XX"
    + 7 * (2 + kMaxSavedListEntries * 12);         // seven lists of "-2147483648,"
static_assert(kMaxSavedDatasJsonBytes <= NrbfStream::kMaxStringBytes,
              "a record the reader accepts must fit the writer's limit");

// One compact object, keys in the declared field order, no whitespace.
std::string SavedDatasToJson(const SavedDatas& record);

struct SavedDatasOverlay {
    bool ok = false;                     // false: the text is not a JSON object; record untouched
    std::string error;                   // why, when !ok
    std::vector<std::string> rejected;   // members of the wrong type or out of range (kept default)
    std::vector<std::string> unknown;    // members the record does not have (ignored)
    std::vector<std::string> missing;    // record members the text lacks (kept default)
    std::vector<std::string> cut;        // lists longer than kMaxSavedListEntries (cut to it)

    // Anything of the file that the loaded record does not hold as it was.
    bool lossy() const { return !rejected.empty() || !unknown.empty() || !missing.empty() || !cut.empty(); }
    // "unknown member "x"; missing members a, b; ..." for the log.
    std::string Describe() const;
};

// Copies the members found in `json` onto `record`. Missing members keep the record's values,
// unknown members are ignored, and a bad member keeps its value with a warning naming it; each of
// these is listed in the result so the caller can keep the original file.
SavedDatasOverlay OverlaySavedDatasJson(std::string_view json, SavedDatas& record);

// `text` as a JSON string literal, quotes included. Malformed UTF-8 becomes U+FFFD so the output
// is always valid JSON and valid UTF-8.
std::string JsonQuote(std::string_view text);
