// The saved-data holder: load, repair, write-back, damaged files, save policy, settings and mixer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/GameDatas.h"
#include "core/NrbfStream.h"
#include "core/SavedDatasJson.h"
#include "save_support.h"

namespace {

using savetest::ReadFile;

// The stream closes on return, so the bytes are in place before the test calls LoadDatas. Binary
// mode keeps them exact, which the byte-for-byte comparisons below depend on.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Stricter than a plain load: one rejected member is enough to return nothing. A test that gets a
// record back has therefore also shown that the file is readable and that each member in it was
// accepted.
std::optional<SavedDatas> ReadSave(const std::string& path) {
    const auto bytes = eng::Files::ReadAll(path);
    if (!bytes) return std::nullopt;
    const auto stream = NrbfStream::Read(*bytes);
    if (!stream) return std::nullopt;
    SavedDatas r;
    const auto overlay = OverlaySavedDatasJson(stream.data, r);
    if (!overlay.ok || !overlay.rejected.empty()) return std::nullopt;
    return r;
}

std::string Fixture(const char* name) { return ReadFile(std::string(RIDGE_TEST_FIXTURES) + "/save/" + name); }

// The record that loading should give when there is nothing usable on disk: item 0 in each unlock
// list and one zero level per car. A count of 3 gives the levels {0, 0, 0}.
SavedDatas FreshRepaired(int carCount) {
    SavedDatas r;
    r.unlockedBodies = r.unlockedWheels = r.unlockedFlags = r.unlockedFxs = r.unlockedCars = {0};
    r.carLevels.assign(static_cast<std::size_t>(carCount), 0);
    return r;
}

// Gives each test its own GameDatas whose mixer calls are recorded in order. Objects that a test
// creates itself have no such hook, so their calls do not show up in `mixer`.
class SaveGameDatas : public savetest::DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The name is copied into a std::string because a string_view may not outlive the call.
        datas.setMixerParam = [this](std::string_view param, float dB) { mixer.emplace_back(param, dB); };
    }
    GameDatas datas;
    std::vector<std::pair<std::string, float>> mixer;
};

TEST_F(SaveGameDatas, NoFileGivesARepairedDefaultRecordAndWritesNothingUntilAChange) {
    // The car count goes in before the load, since the repair pads the car levels to that number.
    datas.SetCarCount(3);
    datas.LoadDatas();
    EXPECT_EQ(datas.savedDatas(), FreshRepaired(3));
    EXPECT_TRUE(datas.nationsDefeated().empty());
    // Filling in the defaults does not count as a change here, which is why the save below has
    // nothing to do and still returns true.
    EXPECT_FALSE(datas.dirty());
    EXPECT_FALSE(eng::Files::Exists(SavePath()));

    EXPECT_TRUE(datas.SaveDatas());  // nothing changed: nothing written
    EXPECT_FALSE(eng::Files::Exists(SavePath()));

    datas.SetLevelProgression(4);
    EXPECT_TRUE(datas.dirty());
    EXPECT_TRUE(datas.SaveDatas());
    EXPECT_FALSE(datas.dirty());
    const auto saved = ReadSave(SavePath());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->levelProgression, 4);
    EXPECT_EQ(saved->carLevels, (std::vector<std::int32_t>{0, 0, 0}));
}

// Follows one old file through the whole load: members it has are taken, missing ones get
// defaults, short lists are filled up, and the result goes straight back to disk.
TEST_F(SaveGameDatas, FileFromAnOlderCatalogIsOverlaidRepairedAndWrittenBackOnce) {
    const std::string original = Fixture("old_catalog.sav");
    ASSERT_FALSE(original.empty());
    WriteFile(SavePath(), original);

    datas.SetCarCount(4);
    datas.LoadDatas();
    const SavedDatas& r = datas.savedDatas();
    EXPECT_EQ(r.sessionCount, 42u);
    EXPECT_EQ(r.lastApplicationLaunchTime, 1700000000u);
    EXPECT_EQ(r.softCurrency, 12345678901ull);
    EXPECT_EQ(r.playerName, "Zo\xC3\xA9 \"Ace\"");
    EXPECT_EQ(r.playerRank, 1u);                                               // member missing
    EXPECT_EQ(r.unlockedBodies, (std::vector<std::int32_t>{0}));               // was empty
    EXPECT_EQ(r.unlockedWheels, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(r.unlockedFlags, (std::vector<std::int32_t>{0}));                // member missing
    EXPECT_EQ(r.carLevels, (std::vector<std::int32_t>{3, 2, 0, 0}));           // padded, levels kept
    EXPECT_EQ(r.nationsDefeated, (std::vector<std::int32_t>{3, 7}));
    EXPECT_EQ(r.levelProgression, 17);
    EXPECT_TRUE(r.tournamentIsUnlocked);
    EXPECT_EQ(r.playerLeaderboardRank, 15000);
    // The file selects the second car, so this reads index 1 of {3, 2, 0, 0}.
    EXPECT_EQ(datas.selectedCarLevel(), 2);
    // The repair did change the record, but the write-back during the load has already stored it,
    // so nothing is pending.
    EXPECT_FALSE(datas.dirty());

    // Written back at load in the current layout, unknown member dropped.
    const std::string rewritten = ReadFile(SavePath());
    EXPECT_NE(rewritten, original);
    // Comparing the whole file shows that the disk holds exactly the repaired record in memory,
    // with nothing carried over from the old layout.
    EXPECT_EQ(rewritten, NrbfStream::Write(SavedDatasToJson(r)).data);
    // An old layout is not damage, so the file must not be moved aside as broken.
    EXPECT_TRUE(FilesStartingWith("product.sav.broken").empty());
}

// The repair may lengthen the list but never shorten it: three levels with a count of two stay
// three, so a smaller catalog does not cost the player any progress.
TEST_F(SaveGameDatas, CarLevelsBeyondTheCatalogAreKept) {
    SavedDatas r;
    r.carLevels = {1, 2, 3};
    WriteFile(SavePath(), NrbfStream::Write(SavedDatasToJson(r)).data);
    datas.SetCarCount(2);
    datas.LoadDatas();
    EXPECT_EQ(datas.carLevels(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(SaveGameDatas, UnreadableFilesAreMovedAsideAndAFreshRecordIsUsed) {
    const std::string valid = Fixture("old_catalog.sav");
    // The fixed seed makes the garbage the same on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::string garbage(400, '\0');
    for (auto& c : garbage) c = static_cast<char>(rng());
    // The cases fail at different depths: some have no complete stream, one has JSON without the
    // stream around it, and the last two are sound streams whose text is not a JSON object.
    const std::map<std::string, std::string> cases = {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"missing last byte", valid.substr(0, valid.size() - 1)},
        {"garbage", garbage},
        {"plain json", "{\"sessionCount\":42}"},
        {"stream of a json array", NrbfStream::Write("[1,2,3]").data},
        {"stream of broken json", NrbfStream::Write("{\"sessionCount\":42").data},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Files and log lines left by the previous case would upset the count of moved files and
        // the log check below, so each case starts with an empty folder and log.
        for (const auto& f : std::filesystem::directory_iterator(m_dir)) std::filesystem::remove_all(f.path());
        m_log.clear();
        WriteFile(SavePath(), bytes);

        // A new object per case, so that nothing loaded or changed in the case before can pass for
        // a fresh record.
        GameDatas fresh;
        fresh.SetCarCount(2);
        fresh.LoadDatas();
        EXPECT_EQ(fresh.savedDatas(), FreshRepaired(2));
        EXPECT_FALSE(fresh.dirty());

        // The damaged file is kept byte for byte under a new name that the log names.
        EXPECT_FALSE(eng::Files::Exists(SavePath()));
        // The name ends in a part that is not known in advance, so it is looked up by prefix;
        // exactly one match also shows that the file was not moved twice.
        const auto moved = FilesStartingWith("product.sav.broken-");
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(ReadFile(moved[0]), bytes);
        EXPECT_TRUE(Logged(moved[0]));

        // The next save of a change writes a new, valid file and leaves the kept one alone.
        fresh.SetSessionCount(1);
        ASSERT_TRUE(fresh.SaveDatas());
        const auto saved = ReadSave(SavePath());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->sessionCount, 1u);
        EXPECT_EQ(ReadFile(moved[0]), bytes);
    }
}

// One bad member does not make the file unreadable. The good count of 9 is used, the bad currency
// falls back to 0, and product.sav is rewritten from that. The rewrite would lose the text "lots"
// for good, so a copy of the original has to be made first.
TEST_F(SaveGameDatas, AFileWithABadMemberIsKeptBeforeTheWriteBack) {
    const std::string bytes = NrbfStream::Write(R"({"sessionCount":9,"softCurrency":"lots"})").data;
    WriteFile(SavePath(), bytes);
    datas.LoadDatas();
    EXPECT_EQ(datas.sessionCount(), 9u);
    EXPECT_EQ(datas.softCurrency(), 0u);
    EXPECT_TRUE(Logged("\"softCurrency\""));
    const auto kept = FilesStartingWith("product.sav.kept-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), bytes);
    const auto saved = ReadSave(SavePath());
    // The strict reader accepts the new file, so the bad member is no longer in it.
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->sessionCount, 9u);
}

TEST_F(SaveGameDatas, SaveWritesOnlyWhenDirty) {
    datas.LoadDatas();
    datas.SetSoftCurrency(10);
    ASSERT_TRUE(datas.SaveDatas());
    ASSERT_TRUE(eng::Files::Exists(SavePath()));

    // Deleting the file makes any write visible: if a clean SaveDatas wrote anyway, the file would
    // be back.
    eng::Files::Remove(SavePath());
    EXPECT_TRUE(datas.SaveDatas());
    EXPECT_FALSE(eng::Files::Exists(SavePath()));

    datas.MutableUnlockedBodies().push_back(3);  // the mutable accessor counts as a change
    EXPECT_TRUE(datas.dirty());
    ASSERT_TRUE(datas.SaveDatas());
    const auto saved = ReadSave(SavePath());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->softCurrency, 10u);
    // The 0 is the starting item that the repair added at load; the 3 was pushed after it.
    EXPECT_EQ(saved->unlockedBodies, (std::vector<std::int32_t>{0, 3}));
}

TEST_F(SaveGameDatas, AFailedWriteKeepsTheDirtyMarkAndTheOldFile) {
    datas.LoadDatas();
    datas.SetLevelProgression(1);
    ASSERT_TRUE(datas.SaveDatas());
    const std::string before = ReadFile(SavePath());

    // A directory where the temporary file must go makes the write fail, even for root.
    std::filesystem::create_directory(SavePath() + ".tmp");
    // The save goes to the .tmp path first and replaces product.sav only afterwards, so a failure
    // at this point must leave the old file with level 1 untouched.
    datas.SetLevelProgression(2);
    EXPECT_FALSE(datas.SaveDatas());
    EXPECT_TRUE(datas.dirty());
    EXPECT_EQ(ReadFile(SavePath()), before);
    EXPECT_TRUE(Logged("will retry"));

    std::filesystem::remove(SavePath() + ".tmp");
    // No setter is called between the two attempts. This save writes only because the failed one
    // left the dirty mark set.
    EXPECT_TRUE(datas.SaveDatas());
    EXPECT_FALSE(datas.dirty());
    EXPECT_EQ(ReadSave(SavePath())->levelProgression, 2);
}

// The same blocked path, but during the load. The record must still be usable at once, and the
// dirty mark has to carry the unfinished write-back over to the next save.
TEST_F(SaveGameDatas, AFailedWriteBackAtLoadLeavesTheRecordToBeSavedLater) {
    WriteFile(SavePath(), Fixture("old_catalog.sav"));
    std::filesystem::create_directory(SavePath() + ".tmp");
    datas.LoadDatas();
    EXPECT_EQ(datas.sessionCount(), 42u);
    EXPECT_TRUE(datas.dirty());
    std::filesystem::remove(SavePath() + ".tmp");
    EXPECT_TRUE(datas.SaveDatas());
    // No car count was set in this test, so the list keeps the two levels of the file without
    // padding.
    EXPECT_EQ(ReadSave(SavePath())->carLevels, (std::vector<std::int32_t>{3, 2}));
}

// Checks both directions: a clean record must stay clean, or each start would cause a needless
// write, and a dirty one must stay dirty, or the change made just before would never be saved.
TEST_F(SaveGameDatas, LoadSettingsKeepsTheDirtyMarkItFound) {
    datas.LoadDatas();
    EXPECT_FALSE(datas.dirty());
    datas.LoadSettings();
    EXPECT_FALSE(datas.dirty());  // applying stored settings is not a change

    datas.SetSessionCount(datas.sessionCount() + 1);  // as the load routine does just before
    datas.LoadSettings();
    EXPECT_TRUE(datas.dirty());
    ASSERT_TRUE(datas.SaveDatas());
    EXPECT_EQ(ReadSave(SavePath())->sessionCount, 1u);
}

TEST_F(SaveGameDatas, SettingsAreReadFromTheirKeys) {
    eng::Prefs::SetInt(PlayerPrefKey::SoundActive, 0);
    eng::Prefs::SetInt(PlayerPrefKey::VibrationActive, 7);  // any non-zero integer is true
    eng::Prefs::SetFloat(PlayerPrefKey::SfxVolume, 0.5f);
    // Differs from the default, which is true as the test of written settings shows, so a false
    // result can only come from the stored value.
    eng::Prefs::SetInt(PlayerPrefKey::FirstTimeOEPopup, 0);
    ASSERT_TRUE(eng::Prefs::Save());
    // Saving and then reloading makes the values pass through the file, so the load does not
    // merely see what was set in memory.
    eng::Prefs::Reload();

    datas.LoadDatas();
    EXPECT_FALSE(datas.isSoundActive());
    EXPECT_TRUE(datas.isVibrationActive());
    EXPECT_FLOAT_EQ(datas.sfxVolume(), 0.5f);
    EXPECT_FLOAT_EQ(datas.musicVolume(), 1.f);        // absent: default
    EXPECT_FALSE(datas.enableOENotifications());      // absent: default
    EXPECT_FALSE(datas.firstTimeOEPopup());
}

TEST_F(SaveGameDatas, SettingsAreWrittenAsIntegersAndFloats) {
    datas.LoadDatas();
    datas.SetSoundActive(false);
    datas.SetVibrationActive(true);
    datas.SetMusicVolume(0.25f);
    datas.SetSfxVolume(0.75f);
    datas.SetEnableOENotifications(true);
    // The one call stores the preferences as well as the record; the test never saves the
    // preferences itself.
    ASSERT_TRUE(datas.SaveDatas());

    // With exceptions switched off, text that does not parse gives a value that is not an object,
    // and the next line reports it as an ordinary failure.
    const auto prefs = nlohmann::json::parse(ReadFile(m_dir + "/prefs.json"), nullptr, false);
    ASSERT_TRUE(prefs.is_object());
    const auto isInt = [&](const char* key, int value) {
        return prefs.contains(key) && prefs[key].is_number_integer() && prefs[key].get<int>() == value;
    };
    const auto isFloat = [&](const char* key, float value) {
        // Exact comparison works because 0.25 and 0.75 have exact binary forms and come back
        // unchanged from text.
        return prefs.contains(key) && prefs[key].is_number_float() && prefs[key].get<float>() == value;
    };
    EXPECT_TRUE(isInt(PlayerPrefKey::SoundActive, 0));
    EXPECT_TRUE(isInt(PlayerPrefKey::VibrationActive, 1));
    EXPECT_TRUE(isFloat(PlayerPrefKey::MusicVolume, 0.25f));
    EXPECT_TRUE(isFloat(PlayerPrefKey::SfxVolume, 0.75f));
    // No setter touched this one, so defaults are written out too and not only the settings that
    // changed.
    EXPECT_TRUE(isInt(PlayerPrefKey::FirstTimeOEPopup, 1));
    EXPECT_TRUE(isInt(PlayerPrefKey::EnableOENotifications, 1));

    eng::Prefs::Reload();
    GameDatas next;
    next.LoadDatas();
    EXPECT_EQ(next.playerPrefDatas(), datas.playerPrefDatas());
}

// Settings already on a player's machine are found by these exact strings. A changed key would not
// cause an error: the stored value would simply be missed and the default used in its place.
TEST_F(SaveGameDatas, PreferenceKeysAreTheStoredOnes) {
    EXPECT_STREQ(PlayerPrefKey::SoundActive, "ytD17qnmd9280pitm577");
    EXPECT_STREQ(PlayerPrefKey::VibrationActive, "oq272ser198fjs5867h1");
    EXPECT_STREQ(PlayerPrefKey::SfxVolume, "69xyflg1361399olrm906zz");
    EXPECT_STREQ(PlayerPrefKey::MusicVolume, "528516dwflj9325cc0yfcsvo");
    EXPECT_STREQ(PlayerPrefKey::EnableOENotifications, "agbih7zk92qz3by8ry9q5m");
    EXPECT_STREQ(PlayerPrefKey::FirstTimeOEPopup, "nqe33j0j783p1wgg98b8itmj");
}

// The expected numbers follow 80 * volume - 80: a volume of 0.25 gives -60 dB, 0.5 gives -40, 1
// gives 0 and 0 gives -80. The sound switch moves only "Master", between 0 and -80, and leaves the
// two volumes as they were.
TEST_F(SaveGameDatas, MixerReceivesDecibels) {
    eng::Prefs::SetInt(PlayerPrefKey::SoundActive, 0);
    eng::Prefs::SetFloat(PlayerPrefKey::MusicVolume, 0.25f);
    eng::Prefs::SetFloat(PlayerPrefKey::SfxVolume, 1.f);
    datas.LoadDatas();
    EXPECT_TRUE(mixer.empty());  // loading alone does not touch the mixer

    datas.LoadSettings();
    using Calls = std::vector<std::pair<std::string, float>>;
    // The list is compared in order, so a change in the order in which the settings are applied
    // fails here as well.
    EXPECT_EQ(mixer, (Calls{{"Master", -80.f}, {"Music", -60.f}, {"Sfx", 0.f}}));

    mixer.clear();
    datas.SetSoundActive(true);
    datas.SetSfxVolume(0.5f);
    datas.SetMusicVolume(0.f);
    datas.SetMusicVolume(3.f);  // clamped
    // The last entry is the volume of 3: it is cut to 1 and so arrives as 0 dB.
    EXPECT_EQ(mixer, (Calls{{"Master", 0.f}, {"Sfx", -40.f}, {"Music", -80.f}, {"Music", 0.f}}));
    EXPECT_TRUE(datas.dirty());

    mixer.clear();
    datas.SetVibrationActive(false);
    // NaN cannot be brought into range by ordinary comparisons, so it has to be refused: the mixer
    // hears nothing and the volume stays at the 1 set before.
    datas.SetMusicVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(mixer.empty());
    EXPECT_FLOAT_EQ(datas.musicVolume(), 1.f);
}

// Available means unlocked and end - now <= 0, so the exact end second already counts.
TEST_F(SaveGameDatas, TournamentAvailability) {
    struct Case {
        bool unlocked;
        std::uint32_t cooldownEnd;
        std::uint32_t now;
        bool available;
    };
    // In the last two rows 32-bit arithmetic would give the opposite answer. 0xFFFFFFF0 - 0x10 is
    // 4294967264 seconds of waiting, but as a signed 32-bit number it reads as -32, which would
    // look finished. Swapped round, a long-past end would read as 32 seconds still to go.
    const Case cases[] = {
        {false, 0, kNow, false},
        {true, 0, kNow, true},
        {true, kNow - 10, kNow, true},
        {true, kNow, kNow, true},
        {true, kNow + 1, kNow, false},
        {true, kNow + 3600, kNow, false},
        // The difference is taken in signed 64-bit: an end any distance in the past is over, and an
        // end far ahead is a wait (the tournament map brings it back to one cool-down).
        {true, 0xFFFFFFF0u, 0x10u, false},
        {true, 0x10u, 0xFFFFFFF0u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.unlocked << " " << c.cooldownEnd << " " << c.now);
        // The clock is set before each question because availability is worked out at the moment
        // of asking, not when the cool-down is stored.
        eng::Platform::SetUtcOverride(c.now);
        datas.SetTournamentIsUnlocked(c.unlocked);
        datas.SetTournamentCooldownRemainingTime(c.cooldownEnd);
        EXPECT_EQ(datas.HasTournamentAvailable(), c.available);
    }
}

TEST_F(SaveGameDatas, DailyGiftNeedsADayAndSomethingLeftToGive) {
    constexpr std::uint32_t kDay = 86400;
    int remaining = 0;
    // Captured by reference, so each case can change the stock without installing a new hook.
    datas.remainingShopContentCount = [&] { return remaining; };
    struct Case {
        std::uint32_t last;
        int remaining;
        bool available;
    };
    // A full day must have passed: a gift 86400 seconds ago allows another, one 86399 seconds ago
    // does not. For the date five days ahead a plain unsigned difference would wrap to 4294535296
    // seconds and wrongly look like more than a day. A last date of 0 lies far enough back to
    // count as passed.
    const Case cases[] = {
        {0, 0, false},
        {0, 3, true},
        {kNow - kDay, 1, true},
        {kNow - kDay + 1, 1, false},
        {kNow, 1, false},
        {kNow + kDay * 5, 1, false},  // a date in the future (clock turned back) gives no gift
        {kNow - kDay * 10, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        datas.SetLastDailyGiftDate(c.last);
        remaining = c.remaining;
        EXPECT_EQ(datas.hasDailyGiftAvailable(), c.available);
    }
    GameDatas noCatalog;  // default hook: nothing remaining
    EXPECT_FALSE(noCatalog.hasDailyGiftAvailable());
}

TEST_F(SaveGameDatas, UpdateLastDailyGiftDateStoresNow) {
    datas.LoadDatas();
    datas.UpdateLastDailyGiftDate();
    // An exact match is possible only because the clock stands still at kNow during the test.
    EXPECT_EQ(datas.lastDailyGiftDate(), kNow);
    EXPECT_TRUE(datas.dirty());
}

// Counts what was unlocked beyond the starting item of each list: {0, 4} adds one and {0, 1, 2}
// adds two, which makes 3. A new record therefore starts at 0 although its lists are not empty.
TEST_F(SaveGameDatas, DerivedCounts) {
    datas.SetCarCount(3);
    datas.LoadDatas();
    EXPECT_EQ(datas.contentUnlockedCount(), 0);
    datas.MutableUnlockedBodies().push_back(4);
    datas.SetUnlockedFxs({0, 1, 2});
    EXPECT_EQ(datas.contentUnlockedCount(), 3);
    datas.MutableUnlockedCars().push_back(1);  // cars do not count
    EXPECT_EQ(datas.contentUnlockedCount(), 3);

    datas.SetCarLevels({0, 5, 2});
    datas.SetSelectedCar(1);
    EXPECT_EQ(datas.selectedCarLevel(), 5);
    datas.SetSelectedCar(9);  // no entry: level 0 rather than a read past the list
    EXPECT_EQ(datas.selectedCarLevel(), 0);
}

// The name consists only of 3-byte characters, so a cut at a fixed byte count could land inside
// one. A length that divides by 3 and valid UTF-8 together show that the cut moved back to a whole
// character.
TEST_F(SaveGameDatas, VeryLongNamesAreCutOnACharacterBoundary) {
    std::string name;
    while (name.size() < GameDatas::kMaxPlayerNameBytes + 10) name += "\xE2\x82\xAC";  // 3-byte €
    datas.SetPlayerName(name);
    EXPECT_LE(datas.playerName().size(), GameDatas::kMaxPlayerNameBytes);
    EXPECT_TRUE(NrbfStream::IsValidUtf8(datas.playerName()));
    EXPECT_EQ(datas.playerName().size() % 3, 0u);
    // The shortened name must also get through encoding and writing, not just look right in
    // memory.
    EXPECT_TRUE(datas.SaveDatas());
}

}  // namespace
