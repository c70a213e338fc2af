// Every shipped-data loader over arbitrary text: a clear refusal or a record, never a crash, an
// abort or a hang. The first byte picks the loader, the rest is the file.
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "core/catalog/GameAssets.h"
#include "core/config/DataReader.h"
#include "core/config/GameConfig.h"
#include "core/sound/AudioLibrairy.h"
#include "race/opponents/OpponentTemplates.h"
#include "track/obstacles/ObstacleSO.h"
#include "track/terrain/LevelDatas.h"
#include "ui/UiStyle.h"

namespace {

// Reads a file of the shipped data folder by relative path. It is set once in
// LLVMFuzzerInitialize, before the first input, and Catalog calls it.
GameAssets::FileSource g_shipped;

// Loads the whole catalog with one file replaced by the input and the others as shipped, so the
// loader gets past the intact files to the altered one. The remainder by the list's size keeps the
// index in range for every value of which.
void Catalog(std::string_view text, std::uint8_t which) {
    const auto& files = GameAssets::CatalogFiles();
    const std::string target = files[which % files.size()];
    GameAssets assets;
    DataReport report;
    assets.LoadFrom(
        [&](const std::string& rel) -> std::optional<std::string> {
            if (rel == target) return std::string(text);
            return g_shipped(rel);
        },
        report);
}

void ThroughFile(std::string_view text, const char* name, void (*load)(const std::string& path)) {
    const std::string path = fuzz::ScratchDir() + "/" + name;
    {
        // The inner scope closes the stream, so the bytes are on disk before load opens the path.
        // Truncating matters because the same name is reused and a longer earlier input would
        // leave its tail.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    load(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    fuzz::ScratchDir();
    eng::Files::SetAssetsPath(fuzz::ShippedData());
    g_shipped = [](const std::string& rel) { return eng::Files::ReadAll(fuzz::ShippedData() + "/" + rel); };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t which = data[0];
    const std::string_view text = fuzz::Text(data + 1, size - 1);
    // The remainder picks the loader and the quotient picks the catalog file: byte 16 gives case 2
    // and file index 2. The loaders' results are ignored, as a refusal is a valid outcome.
    switch (which % 7) {
        case 0: {
            LevelDatas level;
            DataReport report;
            ParseLevelDatas(text, "level.json", level, report);
            break;
        }
        case 1: {
            ObstacleSO so;
            std::string error;
            ParseObstacleSO(text, "pattern.json", so, &error);
            break;
        }
        case 2: Catalog(text, static_cast<std::uint8_t>(which / 7)); break;
        case 3: {
            GameConfig config;
            DataReport report;
            config.LoadFromText(std::string(text), "game_config.json", report);
            break;
        }
        case 4: ThroughFile(text, "style.json", [](const std::string& p) { (void)UiStyle::Load(p); }); break;
        case 5: ThroughFile(text, "sounds.json", [](const std::string& p) { (void)AudioLibrairy::Load(p); }); break;
        case 6: {
            std::string error;
            opponent_templates::LoadTuningText(text, "opponents.json", &error);
            // The tuning outlives the call, so it is put back; otherwise an input's result could
            // depend on the inputs before it.
            opponent_templates::ResetTuning();
            break;
        }
    }
    return 0;
}
