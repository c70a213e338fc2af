// Reading and checking data/config/game_config.json.
#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>

#include "core/config/DataReader.h"
#include "core/config/GameConfig.h"

namespace {

// The node arrives by value, so the keys asked for here are tracked in this copy. These reads are
// optional: a key absent from the file leaves the member as it was, which on a new record is its
// initialiser.
void ReadApplication(DataNode n, ApplicationConfig& a) {
    n.Read("version", a.version);
    n.Read("targetFrameRate", a.targetFrameRate);
    n.Read("enableRemoteSettings", a.enableRemoteSettings);
    n.Read("enableAds", a.enableAds);
    n.Read("GDPR", a.GDPR);
    n.Read("splashScreenDuration", a.splashScreenDuration);
    n.Read("enableOfflineEarning", a.enableOfflineEarning);
    n.Read("amplitudeAPIKey", a.amplitudeAPIKey);
    // Has to stay after the last Read, because a key not yet asked for counts as unknown. A new
    // field therefore needs its Read above this line, or the shipped file gets a warning for it.
    n.WarnUnknownKeys();
}

// Member and JSON key share one spelling, so renaming one without the other silently leaves the
// default in place and turns the old key into an unknown-key warning.
void ReadGame(DataNode n, GameSettings& g) {
    n.Read("onBoardingLevelToSkipCount", g.onBoardingLevelToSkipCount);
    n.Read("randomVariationScale", g.randomVariationScale);
    n.Read("levelCountToUnlockBonus", g.levelCountToUnlockBonus);
    n.Read("distanceBetweenAds", g.distanceBetweenAds);
    // Holds until OnRemoteSettingsUpdate, which overwrites it with the remote value or with its
    // own literal 96, not with the number read here.
    n.Read("hoursBeforeLongLevels", g.hoursBeforeLongLevels);
    n.Read("cameraOffset", g.cameraOffset);
    n.Read("fadeTransitionDuration", g.fadeTransitionDuration);
    n.Read("loseItBtnDelay", g.loseItBtnDelay);
    n.Read("normalCollectBtnDelay", g.normalCollectBtnDelay);
    // Either form of mask ends up as bits: the array [0, 3] and the plain integer 9 both select
    // layers 0 and 3.
    n.ReadLayerMask("groundLayerMask", g.groundLayerMask);
    n.ReadLayerMask("aIGroundLayerMask", g.aIGroundLayerMask);
    n.Read("softGainByCollectible", g.softGainByCollectible);
    n.Read("softGainByMoneyRV", g.softGainByMoneyRV);
    n.Read("firstBuyPrice", g.firstBuyPrice);
    n.Read("classicBuyPrice", g.classicBuyPrice);
    n.Read("rankToUnlockGarage", g.rankToUnlockGarage);
    n.Read("carUpgradeCount", g.carUpgradeCount);
    n.Read("upgradePricesArray", g.upgradePricesArray);
    n.Read("gaugeRVLoopDuration", g.gaugeRVLoopDuration);
    n.Read("bonusCardAppearOnlyAfterSimpleCollect", g.bonusCardAppearOnlyAfterSimpleCollect);
    n.Read("bonusCardItemDropRate", g.bonusCardItemDropRate);
    n.Read("bonusCardGemBestGemDropRate", g.bonusCardGemBestGemDropRate);
    n.Read("bonusCardGemSmallRewardAvailableArray", g.bonusCardGemSmallRewardAvailableArray);
    n.Read("bonusCardGemBigRewardAvailableArray", g.bonusCardGemBigRewardAvailableArray);
    n.Read("bonusCardsShuffle", g.bonusCardsShuffle);
    n.Read("areBonusCardsShuffled", g.areBonusCardsShuffled);
    n.Read("opponentsCount", g.opponentsCount);
    n.Read("opponentsOffset", g.opponentsOffset);
    n.Read("iOStartZoneSize", g.iOStartZoneSize);
    n.Read("opponentSaturation", g.opponentSaturation);
    n.Read("opponentOpacity", g.opponentOpacity);
    n.Read("tournamentCooldown", g.tournamentCooldown);
    n.Read("rankToUnlockTournament", g.rankToUnlockTournament);
    n.Read("gemDoneTournamentReward", g.gemDoneTournamentReward);
    n.Read("gemTournamentReward", g.gemTournamentReward);
    n.Read("gemTournamentRewardIncrease", g.gemTournamentRewardIncrease);
    // From here to areIngameAdsRotated the values last only until OnRemoteSettingsUpdate. It falls
    // back to literals of its own, so a cohortFakeMulti of 0 in the file becomes 1 when the remote
    // text does not parse as a number.
    n.Read("cohortLevelSize", g.cohortLevelSize);
    n.Read("cohortFakeMulti", g.cohortFakeMulti);
    n.Read("cohortRandomLevels", g.cohortRandomLevels);
    n.Read("cohortNewAI", g.cohortNewAI);
    n.Read("cohortPlayerFlip", g.cohortPlayerFlip);
    n.Read("cohortButtonSkin", g.cohortButtonSkin);
    n.Read("cohortNewWinPanel", g.cohortNewWinPanel);
    n.Read("cohortUseIngameAds", g.cohortUseIngameAds);
    n.Read("cohortIngameAdsFormat", g.cohortIngameAdsFormat);
    n.Read("ingameAdsRotation", g.ingameAdsRotation);
    n.Read("areIngameAdsRotated", g.areIngameAdsRotated);
    n.Read("crossPromoStartLevel", g.crossPromoStartLevel);
    n.Read("crossPromoEndLevel", g.crossPromoEndLevel);
    n.Read("crossPromoCombo", g.crossPromoCombo);
    n.Read("useCrossPromoStartLevel", g.useCrossPromoStartLevel);
    n.Read("useCrossPromoEndLevel", g.useCrossPromoEndLevel);
    // Also replaced later: OnRemoteSettingsUpdate sets this flag to true and derives the two
    // leaderboard fields from the remote text.
    n.Read("useCrossPromoCombo", g.useCrossPromoCombo);
    n.Read("useLeaderboard", g.useLeaderboard);
    n.Read("leaderboard", g.leaderboard);
    n.WarnUnknownKeys();
}

void ReadRandomGenerator(DataNode n, RandomGeneratorSettings& r) {
    n.Read("pointCount", r.pointCount);
    n.Read("maxDiffBetweenPoints", r.maxDiffBetweenPoints);
    n.WarnUnknownKeys();
}

}  // namespace

// Fills the members directly instead of a temporary, so a false return can leave the record partly
// updated.
bool GameConfig::LoadFromText(const std::string& text, const std::string& fileName, DataReport& report) {
    // The caller's report may already hold errors, so success means that this call added none: a
    // report that enters with 2 errors must still have 2 at the end. Warnings do not count.
    const int errorsBefore = report.errorCount();
    nlohmann::json root;
    // Text that does not parse ends the load before any member is touched.
    if (!ParseJsonText(text, fileName, report, root)) return false;
    // The node keeps a pointer to root, so root must outlive it and the children made from it.
    DataNode top(report, fileName, &root, "");
    // The three sections are required although the fields inside them are optional. A missing
    // section is recorded as an error and reading goes on, so one load can report problems from
    // several sections.
    ReadApplication(top.Child("application", Need::Required), application);
    ReadGame(top.Child("game", Need::Required), game);
    ReadRandomGenerator(top.Child("randomGenerator", Need::Required), randomGenerator);
    top.WarnUnknownKeys();
    // Runs even when errors were already found, and sees defaults wherever the file gave nothing.
    // On a new record a missing randomGenerator section thus also yields the pointCount error,
    // since that default is 0.
    Validate(fileName, report);
    return report.errorCount() == errorsBefore;
}

// The report lives for this call alone. Its issues are logged as they are added, and the error
// lines are copied out for the caller.
bool GameConfig::Load(const std::string& dataDir, std::string* error) {
    const std::string fileName = "config/game_config.json";
    DataReport report;
    auto text = eng::Files::ReadAll(dataDir + "/" + fileName);
    bool ok;
    if (!text) {
        // The message carries the full path tried, while the field prefix keeps the short name
        // that the other messages use.
        report.Fail(fileName, "(file)", eng::Cat("missing or unreadable (", dataDir, "/", fileName, ")"));
        ok = false;
    } else {
        ok = LoadFromText(*text, fileName, report);
    }
    // Written on failure only; after a successful load the caller's string keeps its old content,
    // even if there were warnings.
    if (!ok && error) *error = report.ErrorText();
    if (ok) eng::LogInfo("GameConfig loaded from ", fileName);
    return ok;
}

// Checks without correcting: an out-of-range value stays in the record. A fail makes LoadFromText
// return false, a warn does not.
void GameConfig::Validate(const std::string& file, DataReport& report) const {
    auto fail = [&](const char* field, std::string msg) { report.Fail(file, field, std::move(msg)); };
    auto warn = [&](const char* field, std::string msg) { report.Warn(file, field, std::move(msg)); };
    const GameSettings& g = game;

    // The physics step is 1 / (rate x 1.5), so 60 gives 1/90 s and a rate of 0 would divide by
    // zero.
    if (application.targetFrameRate <= 0)
        fail("application.targetFrameRate", eng::Cat("must be above 0, is ", application.targetFrameRate));

    // Divisors and table sizes the game indexes with.
    if (g.levelCountToUnlockBonus < 1)
        fail("game.levelCountToUnlockBonus", eng::Cat("must be at least 1, is ", g.levelCountToUnlockBonus));
    // The size test sits in the else branch because a negative count cast to size_t would become
    // huge. With a count of 2, two prices are needed, indexed by current level 0 and 1; extra
    // prices are accepted.
    if (g.carUpgradeCount < 1)
        fail("game.carUpgradeCount", eng::Cat("must be at least 1, is ", g.carUpgradeCount));
    else if (g.upgradePricesArray.size() < static_cast<std::size_t>(g.carUpgradeCount))
        fail("game.upgradePricesArray",
             eng::Cat("holds ", g.upgradePricesArray.size(), " prices but carUpgradeCount is ", g.carUpgradeCount,
                      ": every level below the top needs a price"));
    // Covers the whole array, including prices beyond carUpgradeCount. Zero passes. The field name
    // is built with the index, so it goes to the report directly instead of through the lambda,
    // which takes a plain C string.
    for (std::size_t i = 0; i < g.upgradePricesArray.size(); ++i)
        if (g.upgradePricesArray[i] < 0)
            report.Fail(file, eng::Cat("game.upgradePricesArray[", i, "]"), "a price cannot be negative");
    // The list starts empty in a new record, so leaving the key out of the file is an error here
    // even though its Read is optional.
    if (g.bonusCardGemSmallRewardAvailableArray.empty())
        fail("game.bonusCardGemSmallRewardAvailableArray", "needs at least one amount");
    if (g.bonusCardGemBigRewardAvailableArray.empty())
        fail("game.bonusCardGemBigRewardAvailableArray", "needs at least one amount");
    if (g.firstBuyPrice < 0) fail("game.firstBuyPrice", "a price cannot be negative");
    if (g.classicBuyPrice < 0) fail("game.classicBuyPrice", "a price cannot be negative");
    if (g.softGainByCollectible < 0) fail("game.softGainByCollectible", "a gain cannot be negative");
    if (g.opponentsCount < 0) fail("game.opponentsCount", "cannot be negative");
    // The initialiser is 0, which fails this test, so the file has to supply a count.
    if (randomGenerator.pointCount < 1)
        fail("randomGenerator.pointCount", eng::Cat("must be at least 1, is ", randomGenerator.pointCount));
    if (randomGenerator.maxDiffBetweenPoints < 0.f)
        fail("randomGenerator.maxDiffBetweenPoints", "cannot be negative");

    // Values that are odd but playable.
    auto unit = [&](const char* field, float v) {
        // Both ends are allowed. A value such as 1.2 is reported and then kept as 1.2, not
        // clamped.
        if (v < 0.f || v > 1.f) warn(field, eng::Cat("expected 0..1, is ", v));
    };
    unit("game.bonusCardItemDropRate", g.bonusCardItemDropRate);
    unit("game.bonusCardGemBestGemDropRate", g.bonusCardGemBestGemDropRate);
    unit("game.opponentSaturation", g.opponentSaturation);
    unit("game.opponentOpacity", g.opponentOpacity);
    // An empty mask is also the default, so a file without the key gets this warning too.
    if (g.groundLayerMask == 0) warn("game.groundLayerMask", "is empty: cars and tires find no ground");
    if (g.aIGroundLayerMask == 0) warn("game.aIGroundLayerMask", "is empty: opponents' tires find no ground");
    if (g.fadeTransitionDuration < 0.f) warn("game.fadeTransitionDuration", "negative duration");
}
