// Component factories of the car for object templates loaded from JSON.
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Templates.h>

#include "race/car/CarFactory.h"
#include "race/car/FlipModule.h"
#include "race/car/MeshDeformer.h"

namespace car_factory {
namespace {

// Reads an optional number field into `out`; a field of another type is an error naming it.
bool Number(const nlohmann::json& j, const char* key, float& out, std::string& error) {
    // A missing key counts as success and leaves `out` alone, so the default the caller put there
    // stands. An explicit null is a found key and fails the number test.
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) {
        error = std::string(key) + ": must be a number";
        return false;
    }
    out = it->get<float>();
    return true;
}

// Same contract as Number but stricter on the type: 8 is accepted, while 8.0 is a floating-point
// value to the parser and is refused.
bool Integer(const nlohmann::json& j, const char* key, int& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number_integer()) {
        error = std::string(key) + ": must be an integer";
        return false;
    }
    out = it->get<int>();
    return true;
}

}  // namespace

void RegisterTemplates() {
    eng::Templates::RegisterComponent("CarController", [](eng::Object& o, const nlohmann::json&, std::string&) {
        o.AddComponent<CarController>();
        return true;
    });
    eng::Templates::RegisterComponent("FlipModule", [](eng::Object& o, const nlohmann::json& j, std::string& error) {
        // Tuning is read before the component exists so a bad field adds nothing.
        float trail = 0.5f, start = 0.25f, stop = 0.5f, bonus = 1.5f, factor = 0.5f;
        // The chain stops at the first bad field, so `error` names that one and the fields after
        // it are not read.
        if (!Number(j, "trailDuration", trail, error) || !Number(j, "startDelay", start, error) ||
            !Number(j, "stopDelay", stop, error) || !Number(j, "bonusDuration", bonus, error) ||
            !Number(j, "speedBoostFactor", factor, error))
            return false;
        // The lookup can come back empty when the template lists this component before
        // CarController, and Awake then looks once more. The tuning can be set after the add
        // because Awake does not read it; the flip and boost routines do, later on.
        auto* f = o.AddComponent<FlipModule>(o.GetComponent<CarController>());
        f->m_trailDuration = trail;
        f->m_startDelay = start;
        f->m_stopDelay = stop;
        f->m_bonusDuration = bonus;
        f->m_speedBoostFactor = factor;
        return true;
    });
    eng::Templates::RegisterComponent("MeshDeformer", [](eng::Object& o, const nlohmann::json& j, std::string& error) {
        float spring = 20.f, damping = 5.f, offset = 0.1f, force = 10.f;
        int rays = 8;
        if (!Number(j, "springForce", spring, error) || !Number(j, "damping", damping, error) ||
            !Number(j, "forceOffset", offset, error) || !Number(j, "forceOnCollision", force, error) ||
            !Integer(j, "numRay", rays, error))
            return false;
        // Both ends are allowed: 0 and 360 pass, 361 fails. The test comes before AddComponent so
        // that a refused count leaves the object without a half-configured deformer.
        if (rays < 0 || rays > 360) {
            error = "numRay: must be 0..360";
            return false;
        }
        auto* d = o.AddComponent<MeshDeformer>();
        d->m_springForce = spring;
        d->m_damping = damping;
        d->m_forceOffset = offset;
        d->m_forceOnCollision = force;
        d->numRay = rays;
        return true;
    });
}

}  // namespace car_factory
