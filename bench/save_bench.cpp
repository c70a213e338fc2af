// Cost of the save record's encoding and decoding, both done on the main thread at every save/load.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Prefs.h>

#include "core/GameDatas.h"
#include "core/NrbfStream.h"
#include "core/SavedDatasJson.h"

namespace {

SavedDatas PlayedRecord() {
    SavedDatas r;
    r.playerName = "Speedy \"Gonz\xC3\xA1lez\"";
    r.softCurrency = 123456789;
    for (int i = 0; i < 40; ++i) {
        r.unlockedBodies.push_back(i);
        r.unlockedWheels.push_back(i);
        r.unlockedFlags.push_back(i);
        r.unlockedFxs.push_back(i);
        r.nationsDefeated.push_back(i);
    }
    r.unlockedCars = {0, 1, 2, 3, 4, 5};
    r.carLevels = {10, 10, 7, 3, 0, 0};
    return r;
}

void BM_SaveEncode(benchmark::State& state) {
    const SavedDatas r = PlayedRecord();
    for (auto _ : state) {
        auto stream = NrbfStream::Write(SavedDatasToJson(r));
        benchmark::DoNotOptimize(stream.data.data());
    }
}
BENCHMARK(BM_SaveEncode);

void BM_SaveDecode(benchmark::State& state) {
    const std::string bytes = NrbfStream::Write(SavedDatasToJson(PlayedRecord())).data;
    for (auto _ : state) {
        SavedDatas r;
        const auto stream = NrbfStream::Read(bytes);
        auto overlay = OverlaySavedDatasJson(stream.data, r);
        benchmark::DoNotOptimize(overlay.ok);
    }
}
BENCHMARK(BM_SaveDecode);

// A whole save as the game does it: encode, write the temporary file, fsync it, rename it over
// product.sav, fsync the folder, and the preferences beside it. Measured on the disk that holds
// /tmp (or $TMPDIR); a phone's flash is slower.
void BM_SaveDatasToDisk(benchmark::State& state) {
    eng::Log::SetConsole(false);
    std::string tmpl = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                       "/ridge-save-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    eng::Files::SetPersistentDataPath(tmpl);
    eng::Prefs::Reload();
    GameDatas datas;
    datas.SetCarCount(6);
    datas.LoadDatas();
    datas.SetSavedDatas(PlayedRecord());
    std::uint64_t coins = 0;
    for (auto _ : state) {
        datas.SetSoftCurrency(++coins);  // a real change each time, so every save writes
        if (!datas.SaveDatas()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    eng::Prefs::Reload();
    eng::Log::SetConsole(true);
}
BENCHMARK(BM_SaveDatasToDisk)->Unit(benchmark::kMicrosecond);

}  // namespace
