#pragma once
// Registers the opponents' controllers with the object templates, so an opponent template in JSON
// reads
//   {"components": [{"type": "NewAutomatedCarController", "maxSpeed": 10, "minGroundDistanceToActivate": 2,
//                    "drivableLayers": 512, "frontDetection": [1.3, 0], "backDetection": [-1.3, 0]}]}
// (every field optional; the three types are "AutomatedCarController", "NewAutomatedCarController"
// and "TournamentAutomatedCarController"). Safe to call more than once.
namespace opponent_templates {
void RegisterTemplates();
}
