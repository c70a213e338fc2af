/*
 * Holds the player's progress as plain data, with the values a new player starts from.
 * ForEachField in core/SavedDatasJson.cpp names the same members for writing and reading, so a
 * field added here must be added there as well, or it is neither saved nor restored.
 */
#pragma once
// The progress record. Field order is the key order of the save file: do not reorder.
#include <cstdint>
#include <string>
#include <vector>

struct SavedDatas {
    std::uint32_t lastApplicationLaunchTime = 0;
    std::uint32_t consecutiveDaysLaunches = 0;
    std::uint32_t lastApplicationQuitTime = 0;
    std::uint32_t firstApplicationLaunchTime = 0;
    std::uint32_t sessionCount = 0;
    std::uint32_t lifetimeCollect = 0;
    std::int32_t rateboxShown = 0;
    // Unsigned, so a negative amount in the file is refused and the value already here stays.
    std::uint64_t softCurrency = 0;
    std::uint64_t hardCurrency = 0;
    std::string playerName = "YOU";
    std::uint64_t playerRank = 1;
    std::int32_t playerLeaderboardRank = 15000;
    std::int32_t playerLeaderboardScore = 1000;
    // The nation indices start at -1, which is no list position, while the selected items below
    // start at 0.
    std::int32_t selectedNationIndex = -1;
    std::int32_t recentNationDefeated = -1;
    // Reading replaces a list as a whole or not at all.
    std::vector<std::int32_t> nationsDefeated;
    std::uint32_t tournamentCooldownRemainingTime = 0;  // UTC second the cool-down ends
    bool tournamentIsUnlocked = false;
    bool garageIsUnlocked = false;
    std::int32_t lastRndOpponentNationIndex = -1;
    std::uint64_t tournamentDoneCount = 0;
    std::uint32_t lastDailyGiftDate = 0;
    std::uint32_t lastDailyVIPGiftDate = 0;
    std::uint32_t lastWeeklyVIPGiftDate = 0;
    std::int32_t weeklyVIPGiftProgression = 0;
    std::int32_t selectedBody = 0;
    std::vector<std::int32_t> unlockedBodies;
    std::int32_t selectedWheel = 0;
    std::vector<std::int32_t> unlockedWheels;
    std::int32_t selectedFlag = 0;
    std::vector<std::int32_t> unlockedFlags;
    std::int32_t selectedFx = 0;
    std::vector<std::int32_t> unlockedFxs;
    std::int32_t selectedCar = 0;
    std::vector<std::int32_t> unlockedCars;
    std::vector<std::int32_t> carLevels;
    std::int32_t levelProgression = 0;
    std::int32_t postGameLevelDoneCount = 0;
    std::int32_t totalLevelDoneCount = 0;
    std::int32_t levelGiftProgression = 0;
    bool haveCompleteTutorial = false;

    // Compares all members, so a new field takes part without a change here.
    bool operator==(const SavedDatas&) const = default;
};
