#pragma once
// What the track's triggers and the terrain generator need from the race level and the game manager.
// The race level implements ITrackLevel and sets ITrackLevel::current while it runs; the game manager
// sets isInTournament. Until then the triggers just log and do nothing.
#include <functional>
#include <vector>

#include <engine/Object.h>

class Checkpoint;
class GameConfig;

class ITrackLevel {
public:
    virtual ~ITrackLevel() = default;
    // Coins earned during this race (gems).
    virtual void AddLevelCurrency(int amount) = 0;
    // The player's car reached the finish first.
    virtual void OnLevelWon() = 0;
    // An opponent reached the finish first; x is the finish's own x position.
    virtual void OnLevelFailed(float finishX) = 0;
    // The level's checkpoints, in track order (the generator appends the one it places).
    virtual std::vector<eng::Ref<Checkpoint>>& checkpointList() = 0;

    // The race level now running, or null.
    static inline ITrackLevel* current = nullptr;
    // Whether the current race is a tournament race (the game manager wires it).
    static inline std::function<bool()> isInTournament;
};

// The car's side of the finish: stops the car that owns the collider.
class IStoppableCar {
public:
    virtual ~IStoppableCar() = default;
    virtual void StopCar() = 0;
};

// IO mode: the race is shown against other players.
bool IsIOMode(const GameConfig& config);
// The configuration in use: the application manager's when it runs, else a default record.
const GameConfig& TrackConfig();
// Tests and tools run the track on their own configuration (null restores the default).
void SetTrackConfigOverride(const GameConfig* config);
// Levels completed so far (the saved record's totalLevelDoneCount; 0 without a running application).
int TrackLevelDoneCount();
// Tests replace the saved count (empty restores the saved record).
inline std::function<int()> trackLevelDoneCountOverride;
