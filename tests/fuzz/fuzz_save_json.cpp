// The record's JSON overlay: whatever it accepts, repaired as the holder repairs it, writes back
// within the stream's limit and reads back to the same record with nothing dropped.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/GameDatas.h"
#include "core/NrbfStream.h"
#include "core/SavedDatasJson.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > NrbfStream::kMaxStringBytes) return 0;  // the stream refuses it before the overlay
    SavedDatas record;
    if (!OverlaySavedDatasJson(fuzz::Text(data, size), record).ok) return 0;
    GameDatas holder;
    holder.SetCarCount(7);
    holder.SetSavedDatas(record);
    const SavedDatas& repaired = holder.savedDatas();
    const std::string json = SavedDatasToJson(repaired);
    FUZZ_CHECK(json.size() <= kMaxSavedDatasJsonBytes);
    FUZZ_CHECK(NrbfStream::Write(json).ok);
    SavedDatas back;
    const auto overlay = OverlaySavedDatasJson(json, back);
    FUZZ_CHECK(overlay.ok && !overlay.lossy());
    FUZZ_CHECK(back == repaired);
    return 0;
}
