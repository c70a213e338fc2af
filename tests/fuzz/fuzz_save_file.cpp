// A whole product.sav through the holder: never a crash; afterwards the file is either set aside
// (and a fresh record used) or holds exactly the loaded record, which loads again unchanged, and a
// changed load left the original beside it.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "core/GameDatas.h"
#include "core/NrbfStream.h"
#include "core/SavedDatasJson.h"
#include <engine/Prefs.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    fuzz::ScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const std::string& dir = fuzz::ScratchDir();
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const std::string path = dir + "/product.sav";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    eng::Prefs::Reload();
    GameDatas first;
    first.SetCarCount(3);
    first.LoadDatas();
    if (!eng::Files::Exists(path)) return 0;  // unreadable: moved aside, nothing else to check
    const auto bytes = eng::Files::ReadAll(path);
    FUZZ_CHECK(bytes.has_value());
    FUZZ_CHECK(*bytes == NrbfStream::Write(SavedDatasToJson(first.savedDatas())).data);
    if (*bytes != fuzz::Text(data, size)) {
        // Rewritten: either only re-encoded, or a copy of the original was kept.
        bool kept = false;
        for (const auto& e : fs::directory_iterator(dir))
            kept |= e.path().filename().string().rfind("product.sav.kept-", 0) == 0;
        SavedDatas plain;
        const auto stream = NrbfStream::Read(fuzz::Text(data, size));
        const bool lossless = stream.ok && OverlaySavedDatasJson(stream.data, plain).ok &&
                              !OverlaySavedDatasJson(stream.data, plain).lossy();
        FUZZ_CHECK(kept || lossless);
    }
    GameDatas second;
    second.SetCarCount(3);
    second.LoadDatas();
    FUZZ_CHECK(second.savedDatas() == first.savedDatas());
    return 0;
}
