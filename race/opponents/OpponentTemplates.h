#pragma once
// The opponents' template values (what a designer tunes per controller) and where they come from.
//
// Shipped in data/config/opponents.json, one entry per controller:
//   {"classic":    {"maxSpeed": 10, "minGroundDistanceToActivate": 2},
//    "newer":      {"maxSpeedScale": 1},
//    "tournament": {"maxSpeed": 10, "drivableLayers": 34560, "frontDetection": [1.3, 0]}}
// Every field is optional. "maxSpeedScale" is the newer controller's only: it works out its top
// speed from the races won, and the scale turns that figure into this world's units; so is
// "firstRaceScale" (0..1], a further factor on that top speed in a new player's very first race.
//
// The same fields also read as object-template components ("AutomatedCarController",
// "NewAutomatedCarController", "TournamentAutomatedCarController").
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

class AutomatedCarController;

enum class OpponentKind { Classic, Newer, Tournament };

struct OpponentTuning {
    float maxSpeed = 10.f;
    float maxSpeedScale = 1.f;
    float firstRaceScale = 1.f;
    float minGroundDistanceToActivate = 2.f;
    std::uint32_t drivableLayers = 0;  // 0: the configuration's AI ground layers
    glm::vec2 frontDetection{NAN, NAN};  // unset: on the front axle
    glm::vec2 backDetection{NAN, NAN};
};

namespace opponent_templates {

// Reads one entry; false with "field: message" in `error` when a field is wrong.
bool ReadTuning(const nlohmann::json& fields, OpponentKind kind, OpponentTuning& out, std::string& error);

// Replaces the tuning of all three controllers from a file's text. On any error nothing changes and
// `error` is "file: key.field: message".
bool LoadTuningText(std::string_view text, const std::string& fileName, std::string* error = nullptr);
// The shipped file; when it is missing or wrong the error is logged and the built-in values stay.
void LoadShippedTuning();
// The tuning in force (loads the shipped file the first time).
const OpponentTuning& Tuning(OpponentKind kind);
// Back to the built-in values; the next Tuning() loads the shipped file again.
void ResetTuning();

// Copies the tuning onto a freshly created controller (before its Start).
void Apply(const OpponentTuning& tuning, AutomatedCarController& car);

// Registers the three controllers as template components. Safe to call more than once.
void RegisterTemplates();

}  // namespace opponent_templates
