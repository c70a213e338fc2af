/*
 * Keeps ground probes working without configured layers: a non-empty mask passes through, an empty
 * one becomes layer 9, with one warning per `who`.
 */
#include "race/car/CarLayers.h"

#include <set>
#include <string>

#include <engine/Log.h>

namespace car_layers {

eng::LayerMask GroundMaskOr9(eng::LayerMask configured, const char* who) {
    if (configured != 0) return configured;
    static std::set<std::string> warned;
    if (warned.insert(who).second)
        eng::LogWarning(who, ": the configuration has no ground layers; probing layer ", kGround, " only");
    return eng::Physics2D::MaskOf(kGround);
}

}  // namespace car_layers
