#pragma once
// A scene that shows a level's track without driving it: the ground, its pieces, trees and the
// environment's background, with a camera framing one stretch of the track.
#include <string>

struct TrackViewOptions {
    std::string level;           // catalog path ("levels/short/level_01.json") or "random:<seed>"
    float from = 0.f, to = 1.f;  // normalised stretch to frame
    std::string dataDir;         // data folder; empty: the assets folder in use
};

inline constexpr int kTrackViewSceneIndex = 3;

// Checks the options and the level now (false with *error naming the problem), then registers the
// scene at build index 3; loading that scene builds and frames the track.
int RegisterTrackViewScene(const TrackViewOptions& options, std::string* error);

namespace eng {
class Camera;
}
struct BuiltTrack;
// Builds the level into the active scene and places `camera` over the stretch (also used by the
// scene itself). Null camera: one is created. Returns false with *error when the level cannot be built.
bool BuildTrackView(const TrackViewOptions& options, eng::Camera* camera, BuiltTrack* out, std::string* error);
