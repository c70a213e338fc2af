#pragma once
// The opponents' pace rules as plain functions of what they see: their own x, the player's x and
// their share of the way to the finish. The controllers call these every physics step; keeping them
// apart lets the tables be checked without a track.
namespace opponent_rules {

// Speed choice of the classic controller. `bridgeDamped` false means the push is not further
// reduced on a bridge (the crawl while far ahead is already slow enough).
struct ClassicSpeed {
    float speed = 1.f;
    bool bridgeDamped = true;
};
// x: opponent x, p: player x, f: x / finish x, aiRank: strength index.
ClassicSpeed Classic(float x, float p, float f, int aiRank);

// Speed choice of the newer controller: a speed, or a fall (backflip) that leaves the speed as it was.
struct NewSpeed {
    float speed = 1.f;
    bool fall = false;
};
NewSpeed Newer(float x, float p, float f, int aiRank, float aiDistance, bool canFall, float currentSpeed);

// Tournament controller: full pace once past x = 5, tipped over 1.5.
float Tournament(float x, bool tippedOver);
// The tournament controller's tipped-over test on the car's own z rotation (degrees, any range).
bool TournamentTipped(float zDegrees);

// Settings given at spawn from the opponent's 0-based index.
struct Settings {
    int aiRank = 1;
    float aiSpeed = 1.f;
    float aiDistance = 0.f;  // newer only: extra lead needed before a fall
    int flipCount = 0;       // newer only: falls left
    float maxSpeedBonus = 0.f;  // tournament only: added to the top speed
};
Settings ClassicSettings(int index);
Settings NewerSettings(int index, int totalLevelDoneCount);
Settings TournamentSettings(int index);
// The newer controller's top speed: grows with the races won, capped at 5.
float NewerMaxSpeed(int totalLevelDoneCount);

// x / finish x, 0 when the finish is not to the right of 0 (no division by zero or sign flip).
float FinishShare(float x, float finishX);

}  // namespace opponent_rules
