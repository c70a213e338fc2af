/*
 * Answers the track's questions about configuration, race mode and progress, trying an override
 * first, then the running application, then a default.
 */
#include "track/terrain/TrackLevel.h"

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/config/GameConfig.h"

namespace {
const GameConfig* s_override = nullptr;
}

void SetTrackConfigOverride(const GameConfig* config) { s_override = config; }

const GameConfig& TrackConfig() {
    if (s_override) return *s_override;
    if (ApplicationManager::isInitialized()) return ApplicationManager::config();
    // Static, so the returned reference stays valid after the call.
    static GameConfig fallback;
    return fallback;
}

bool IsIOMode(const GameConfig& config) {
    if (config.game.cohortFakeMulti != 0) return true;
    // Calling an empty std::function throws, hence the test before the call.
    return ITrackLevel::isInTournament && ITrackLevel::isInTournament();
}

int TrackLevelDoneCount() {
    if (trackLevelDoneCountOverride) return trackLevelDoneCountOverride();
    if (ApplicationManager::isInitialized()) return ApplicationManager::datas().totalLevelDoneCount();
    return 0;
}
