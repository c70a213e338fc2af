// prefs.json: any content gives settings inside their ranges, and the stored settings read back
// the same.
#include <cmath>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "core/PlayerPrefDatas.h"
#include <engine/Prefs.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    fuzz::ScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::ScratchDir() + "/prefs.json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The preferences are held in memory, so the file just written counts only after a reload.
    eng::Prefs::Reload();
    const PlayerPrefDatas loaded = PlayerPrefDatas::Load();
    for (float v : {loaded.sfxVolume, loaded.musicVolume}) FUZZ_CHECK(std::isfinite(v) && v >= 0.f && v <= 1.f);
    loaded.Store();
    FUZZ_CHECK(eng::Prefs::Save());
    // Reloading drops the values in memory, so the comparison below is with what Save put on disk.
    // Without it, a setting lost in writing would go unnoticed.
    eng::Prefs::Reload();
    FUZZ_CHECK(PlayerPrefDatas::Load() == loaded);
    return 0;
}
