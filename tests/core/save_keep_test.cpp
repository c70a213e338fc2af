// Loads that change what the file held keep the original first; limits shared by reader and writer;
// counters held below their limits; odd things under the save's name; the save-failure report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <engine/Engine.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/NrbfStream.h"
#include "core/SavedDatasJson.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "save_support.h"

namespace {

using savetest::ReadFile;

// Bytes go straight to the named path, without the temporary file a real save uses, so a test can
// plant whatever content it likes. The stream closes on return, so the file is complete before the
// load.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A played record: every member present, as the game writes it.
SavedDatas Played() {
    SavedDatas r;
    r.sessionCount = 12;
    r.softCurrency = 4200;
    r.levelProgression = 7;
    r.totalLevelDoneCount = 9;
    // Item 0 is put in the five unlock lists, then the bodies get a second entry. carLevels has
    // two entries to agree with the car count of 2 set by the fixture; the first test relies on
    // this record loading unchanged.
    r.unlockedBodies = r.unlockedWheels = r.unlockedFlags = r.unlockedFxs = r.unlockedCars = {0};
    r.unlockedBodies = {0, 1};
    r.carLevels = {1, 0};
    return r;
}

// The result's success flag is not looked at here, so tests that wrap unusual JSON check for
// themselves that the bytes are not empty.
std::string Stream(const std::string& json) { return NrbfStream::Write(json).data; }

// `datas` is built with the fixture but loads nothing by itself: a test first plants a file and
// then calls LoadDatas. Tests that need several loads make their own GameDatas so that no state
// carries over.
class SaveKeep : public savetest::DataFolderTest {
protected:
    void SetUp() override {
        // The base goes first, because it creates the folder and sets the clock that the loads and
        // the names of the copies depend on.
        DataFolderTest::SetUp();
        datas.SetCarCount(2);
    }
    // The prefix also matches a copy's temporary name, which ends in .tmp, so a leftover one would
    // be counted too.
    std::vector<std::string> Kept() const { return FilesStartingWith("product.sav.kept-"); }
    GameDatas datas;
};

// The baseline for the tests below: a load that loses nothing makes no copy. Without it, a loader
// that copied each time would pass most of them.
TEST_F(SaveKeep, ACompleteFileLoadsWithoutACopy) {
    WriteFile(SavePath(), Stream(SavedDatasToJson(Played())));
    datas.LoadDatas();
    EXPECT_EQ(datas.savedDatas(), Played());
    EXPECT_TRUE(Kept().empty());
}

// Each of these loads but loses something the file held: the original must survive the write-back.
TEST_F(SaveKeep, DamagedMemberNamesKeepTheOriginalBeforeTheWriteBack) {
    const std::string full = SavedDatasToJson(Played());
    // Only the first occurrence is replaced, in a copy of the text. `from` must occur in it, since
    // the result of find is used unchecked.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = full;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    std::string pascal = full;
    // A quote opens a member name when '{' or ',' stands before it and a lowercase letter after
    // it, so {"sessionCount" turns into {"SessionCount". Closing quotes and the value "YOU", which
    // follows a colon, stay as they are. The step of 2 passes the quote and the character after
    // it.
    for (std::size_t at = 0; (at = pascal.find("\"", at)) != std::string::npos; at += 2)
        if (at + 1 < pascal.size() && std::islower(static_cast<unsigned char>(pascal[at + 1])) &&
            (at == 0 || pascal[at - 1] == '{' || pascal[at - 1] == ','))
            pascal[at + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(pascal[at + 1])));
    struct Case {
        const char* name;
        std::string json;
        const char* logged;  // the member the log line must name
    };
    // Four of the five are sound JSON whose names do not match the record, so the overlay itself
    // succeeds and would quietly leave defaults behind. The wrong type is the one case of a
    // refused value. A write-back without a copy would then destroy the real progress.
    const std::vector<Case> cases = {
        // One flipped bit ('s' 0x73 -> 'r' 0x72) makes the campaign index an unknown member.
        {"flipped bit in a key", replaced("\"levelProgression\"", "\"levelProgrersion\""), "levelProgrersion"},
        {"PascalCase keys", pascal, "LevelProgression"},
        {"record nested one level deep", "{\"record\":" + full + "}", "record"},
        {"wrong type", replaced("\"softCurrency\":4200", "\"softCurrency\":\"4200\""), "softCurrency"},
        {"member missing", replaced("\"totalLevelDoneCount\":9,", ""), "totalLevelDoneCount"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is fixed and copies are named by time, so copies from two cases would share
        // one name. Emptying the folder ties the count of one to this case.
        for (const auto& f : std::filesystem::directory_iterator(m_dir)) std::filesystem::remove_all(f.path());
        m_log.clear();
        const std::string bytes = Stream(c.json);
        ASSERT_FALSE(bytes.empty());
        WriteFile(SavePath(), bytes);

        GameDatas loaded;
        loaded.SetCarCount(2);
        loaded.LoadDatas();
        const auto kept = Kept();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadFile(kept[0]), bytes);  // byte for byte
        // The log must give the path of the copy as well as the member, so that the original can
        // be found again.
        EXPECT_TRUE(Logged(kept[0]));
        EXPECT_TRUE(Logged(c.logged));
        // The write-back still happened: the save file now holds the loaded record.
        EXPECT_EQ(ReadFile(SavePath()), Stream(SavedDatasToJson(loaded.savedDatas())));
    }
}

// The JSON lacks most members, so each load makes a copy. Moving the clock on by one second per
// run gives each its own name. With kMaxKeptCopies + 2 runs the copies stamped kNow and kNow + 1
// are dropped, and the oldest one left is kNow + 2.
TEST_F(SaveKeep, OnlyTheNewestFewCopiesAreKept) {
    const std::string bytes = Stream(R"({"sessionCount":3})");
    for (int run = 0; run < GameDatas::kMaxKeptCopies + 2; ++run) {
        eng::Platform::SetUtcOverride(kNow + static_cast<std::uint32_t>(run));
        WriteFile(SavePath(), bytes);
        GameDatas loaded;
        loaded.LoadDatas();
    }
    auto kept = Kept();
    // Directory order is unspecified. Sorting by name is sorting by time here because the stamps
    // have the same number of digits.
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(GameDatas::kMaxKeptCopies));
    EXPECT_EQ(kept.front(), SavePath() + ".kept-" + std::to_string(kNow + 2));
    EXPECT_EQ(kept.back(), SavePath() + ".kept-" + std::to_string(kNow + GameDatas::kMaxKeptCopies + 1));
}

// The order under test is copy first, write second. While the copy fails the save file must keep
// its original bytes, the record stays dirty, and SaveDatas returns false with a reason.
TEST_F(SaveKeep, ACopyThatCannotBeMadeHoldsEveryWriteBack) {
    const std::string bytes = Stream(R"({"sessionCount":3,"levelProgrersion":7})");
    WriteFile(SavePath(), bytes);
    // A folder where the copy's temporary file must go makes the copy fail, even for root.
    const std::string blocked = SavePath() + ".kept-" + std::to_string(kNow) + ".tmp";
    std::filesystem::create_directory(blocked);
    datas.LoadDatas();
    EXPECT_EQ(ReadFile(SavePath()), bytes);
    EXPECT_TRUE(datas.dirty());
    // The change gives SaveDatas something new to write, and it is still refused: the block covers
    // later saves as well as the write-back at load.
    datas.SetSoftCurrency(5);
    EXPECT_FALSE(datas.SaveDatas());
    EXPECT_EQ(ReadFile(SavePath()), bytes);
    EXPECT_NE(datas.lastSaveError().find("kept"), std::string::npos);

    std::filesystem::remove(blocked);
    // With the way clear, the same call makes the overdue copy and then saves. The copy holds the
    // bytes first loaded, although the record in memory has changed since, and the error text is
    // cleared.
    EXPECT_TRUE(datas.SaveDatas());
    ASSERT_EQ(Kept().size(), 1u);
    EXPECT_EQ(ReadFile(Kept()[0]), bytes);
    EXPECT_TRUE(datas.lastSaveError().empty());
}

// Here the file is complete and well-formed, so reading it loses nothing. The change comes from
// checking the record against the catalog, and that must keep the original too.
TEST_F(SaveKeep, ACatalogRepairKeepsTheOriginal) {
    GameAssets assets;
    assets.bodies.resize(2);
    assets.wheels.resize(1);
    assets.flags.resize(1);
    assets.effects.resize(1);
    assets.cars.resize(2);
    // Each item's index is set to its position, giving bodies 0 and 1 and a single wheel, flag and
    // effect, which matches what the played record has unlocked.
    for (auto* list : {&assets.bodies, &assets.wheels, &assets.flags, &assets.effects, &assets.cars})
        for (std::size_t i = 0; i < list->size(); ++i) (*list)[i].index = static_cast<int>(i);
    GameConfig config;
    config.game.carUpgradeCount = 5;
    ContentOps ops(datas, assets, config);
    // Wiring comes before LoadDatas because the repair takes place during the load; the selected
    // body is already 0 when it returns.
    ops.WireHolder();

    SavedDatas r = Played();
    r.selectedBody = 6;  // a body of a bigger catalog
    const std::string bytes = Stream(SavedDatasToJson(r));
    WriteFile(SavePath(), bytes);
    datas.LoadDatas();
    EXPECT_EQ(datas.selectedBody(), 0);
    ASSERT_EQ(Kept().size(), 1u);
    EXPECT_EQ(ReadFile(Kept()[0]), bytes);
    EXPECT_TRUE(Logged("catalog"));
    // The file is read back as well, to show that the repaired value reached the disk and not just
    // the record in memory.
    SavedDatas back;
    ASSERT_TRUE(OverlaySavedDatasJson(NrbfStream::Read(ReadFile(SavePath())).data, back).ok);
    EXPECT_EQ(back.selectedBody, 0);
}

// Whatever the reader accepts, the writer can write back, and keeps writing as the counters grow.
TEST_F(SaveKeep, AnAcceptedRecordCanAlwaysBeWrittenBack) {
    SavedDatas worst;
    worst.sessionCount = std::numeric_limits<std::uint32_t>::max();
    worst.softCurrency = worst.hardCurrency = std::numeric_limits<std::uint64_t>::max();
    worst.playerName = std::string(GameDatas::kMaxPlayerNameBytes, '\x01');  // each byte escaped to 6
    // The minimum 32-bit value has the longest text, 11 characters with its sign, so full lists of
    // it give the largest list text the entry limit allows.
    for (auto* list : {&worst.nationsDefeated, &worst.unlockedBodies, &worst.unlockedWheels, &worst.unlockedFlags,
                       &worst.unlockedFxs, &worst.unlockedCars, &worst.carLevels})
        list->assign(kMaxSavedListEntries, std::numeric_limits<std::int32_t>::min());
    const std::string json = SavedDatasToJson(worst);
    // This ties the separate limits together: raising the list length or the name length without
    // raising the JSON limit can make an accepted record impossible to save, and it would fail
    // here.
    EXPECT_LE(json.size(), kMaxSavedDatasJsonBytes);
    ASSERT_TRUE(NrbfStream::Write(json));

    // A file whose lists are far longer than any catalog still loads, is cut, kept, and saves again.
    std::string longList = "{\"unlockedBodies\":[0";
    // One 0 and 59999 ones make 60000 entries. The file itself still fits the stream's limits, as
    // the non-empty check below shows, so it is the list limit that applies.
    for (int i = 1; i < 60000; ++i) longList += ",1";
    longList += "],\"sessionCount\":4294967295}";
    const std::string bytes = Stream(longList);
    ASSERT_FALSE(bytes.empty());
    WriteFile(SavePath(), bytes);
    datas.LoadDatas();
    // The list is cut to the limit instead of being refused whole. Entries are lost by that, so a
    // copy is kept and the list is named in the log.
    EXPECT_EQ(datas.unlockedBodies().size(), kMaxSavedListEntries);
    ASSERT_EQ(Kept().size(), 1u);
    EXPECT_TRUE(Logged("unlockedBodies"));
    // Each of these control bytes takes six characters once escaped, so 5000 of them would come to
    // 30000 if written in full. The save must work all the same.
    datas.SetPlayerName(std::string(5000, '\x02'));
    EXPECT_TRUE(datas.SaveDatas());
}

// Counters go up during play, and one at its maximum would wrap to 0 if unsigned or overflow,
// which is undefined, if signed. Loading therefore lowers such values to the maximum minus
// kCounterHeadroom, which leaves room for further steps.
TEST_F(SaveKeep, CountersAtTheirLimitsAreHeldBelowThem) {
    SavedDatas r = Played();
    r.sessionCount = std::numeric_limits<std::uint32_t>::max();
    r.totalLevelDoneCount = std::numeric_limits<std::int32_t>::max();
    // One below the maximum ends at the same ceiling as the maximum itself.
    r.levelGiftProgression = std::numeric_limits<std::int32_t>::max() - 1;
    r.playerRank = std::numeric_limits<std::uint64_t>::max();
    r.postGameLevelDoneCount = 5;  // an ordinary value is left alone
    WriteFile(SavePath(), Stream(SavedDatasToJson(r)));
    datas.LoadDatas();
    constexpr auto kRoom = GameDatas::kCounterHeadroom;
    EXPECT_EQ(datas.sessionCount(), std::numeric_limits<std::uint32_t>::max() - kRoom);
    EXPECT_EQ(datas.totalLevelDoneCount(), std::numeric_limits<std::int32_t>::max() - kRoom);
    EXPECT_EQ(datas.levelGiftProgression(), std::numeric_limits<std::int32_t>::max() - kRoom);
    EXPECT_EQ(datas.playerRank(), std::numeric_limits<std::uint64_t>::max() - kRoom);
    EXPECT_EQ(datas.postGameLevelDoneCount(), 5);
    // Lowering a counter changes what the file held, so it counts as a loss and the original is
    // kept, in one copy however many counters were lowered.
    EXPECT_EQ(Kept().size(), 1u);
    EXPECT_TRUE(Logged("totalLevelDoneCount"));
}

// An object that cannot be read as a save is renamed to a .broken- name, not copied to a .kept-
// one. That frees the save's name, so the next save can create an ordinary file there.
TEST_F(SaveKeep, ThingsThatAreNotAFileUnderTheSaveNameAreMovedAside) {
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers; the path reaches
        // them as an argument.
        void (*make)(const std::string& path);
        const char* logged;
    };
    const Case cases[] = {
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "it is a folder"},
        // A pipe would block a plain open for ever: the load must not even try.
        {"pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& f : std::filesystem::directory_iterator(m_dir)) std::filesystem::remove_all(f.path());
        m_log.clear();
        c.make(SavePath());
        GameDatas loaded;
        loaded.LoadDatas();
        EXPECT_FALSE(eng::Files::Exists(SavePath()));
        EXPECT_EQ(FilesStartingWith("product.sav.broken-").size(), 1u);
        // The object's type must be noticed before reading. Treating it as a file with no content
        // would log an empty stream and hide the real cause.
        EXPECT_FALSE(Logged("empty stream"));
        loaded.SetSessionCount(1);
        EXPECT_TRUE(loaded.SaveDatas());
        EXPECT_TRUE(eng::Files::IsRegularFile(SavePath()));
        EXPECT_TRUE(Logged(c.logged));
    }
}

// A leftover .tmp comes from a save that never finished. The load takes its data from the finished
// file and deletes the leftover without using its content.
TEST_F(SaveKeep, AnUnfinishedTemporaryFileIsRemovedAtLoad) {
    WriteFile(SavePath(), Stream(SavedDatasToJson(Played())));
    WriteFile(SavePath() + ".tmp", "half a save");
    datas.LoadDatas();
    EXPECT_FALSE(eng::Files::Exists(SavePath() + ".tmp"));
    EXPECT_EQ(datas.savedDatas(), Played());
}

TEST_F(SaveKeep, WholeNumberVolumesReadBackAsThemselves) {
    // The preferences are written by hand to get numbers the game would not store itself: an
    // integer where a float is expected, 1e300 against a float maximum of about 3.4e38, and
    // 99999999999 against an int maximum of 2147483647.
    WriteFile(m_dir + "/prefs.json",
              std::string("{\"") + PlayerPrefKey::SfxVolume + "\":0,\"" + PlayerPrefKey::MusicVolume +
                  "\":1e300,\"big\":99999999999}");
    // SetUp already loaded the preferences from the empty folder, so the new file is not seen
    // until they are loaded again.
    eng::Prefs::Reload();
    datas.LoadDatas();
    EXPECT_FLOAT_EQ(datas.sfxVolume(), 0.f);    // stored as the integer 0: silent, not full volume
    EXPECT_FLOAT_EQ(datas.musicVolume(), 1.f);  // beyond float range: refused, default kept
    EXPECT_EQ(eng::Prefs::GetInt("big", -5), -5);  // beyond int: not wrapped into one
}

// The player is told once per failing streak, with the reason; a good write ends the streak.
TEST_F(SaveKeep, ASaveThatCannotBeWrittenIsReportedOncePerStreak) {
    // Handlers and other static state outlive a test. They are cleared before and after, and the
    // inner block makes sure the engine and the captured `reasons` are gone by the second call.
    ApplicationManager::ResetStatics();
    {
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        GameConfig config;
        eng::Engine engine(cfg);
        std::vector<std::string> reasons;
        ApplicationManager::onSaveFailed.Add([&](const std::string& why) { reasons.push_back(why); });
        eng::Object::Create("ApplicationManager")
            ->AddComponent<ApplicationManager>(ApplicationManager::SharedData{&config, nullptr, &datas});
        // A few frames let the manager start up before the first change is made.
        for (int i = 0; i < 3; ++i) engine.Frame(0);

        const std::string blocked = SavePath() + ".tmp";
        // A folder at the temporary file's path makes each save fail, the same trick as for the
        // copies above.
        std::filesystem::create_directory(blocked);
        auto saveAndWait = [&] {
            ApplicationManager::AddSoftCurrency(1);
            // Seventy frames of 1/60 s are about 1.17 s, enough for the countdown started by the
            // change to run out and the save to be tried.
            for (int i = 0; i < 70; ++i) engine.Frame(1.0 / 60);  // past the one-second countdown
        };
        saveAndWait();
        // This second failure belongs to the same streak, so `reasons` must still hold one entry.
        saveAndWait();
        ASSERT_EQ(reasons.size(), 1u);
        EXPECT_FALSE(reasons[0].empty());
        EXPECT_TRUE(Logged("progress cannot be saved"));

        std::filesystem::remove(blocked);
        saveAndWait();
        // Recovery is written to the log but not sent to the failure handler. It does end the
        // streak, which is why the next failure is reported again.
        EXPECT_EQ(reasons.size(), 1u);
        EXPECT_TRUE(Logged("saved again"));
        std::filesystem::create_directory(blocked);
        saveAndWait();
        EXPECT_EQ(reasons.size(), 2u);
        std::filesystem::remove(blocked);
        engine.Shutdown();
    }
    ApplicationManager::ResetStatics();
}

}  // namespace
