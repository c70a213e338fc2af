#include "race/opponents/OpponentTemplates.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Object.h>
#include <engine/Templates.h>

#include "race/opponents/AutomatedCarController.h"

namespace opponent_templates {
namespace {

struct Fields {
    float maxSpeed = 10.f;
    float minGround = 2.f;
    std::uint32_t layers = 0;
    glm::vec2 front{NAN, NAN}, back{NAN, NAN};
};

bool Point(const nlohmann::json& j, const char* key, glm::vec2& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
        error = std::string(key) + ": must be [x, y]";
        return false;
    }
    out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    return true;
}

bool Read(const nlohmann::json& j, Fields& f, std::string& error) {
    auto number = [&](const char* key, float& out, bool positive) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_number() || !std::isfinite(it->get<float>()) || (positive && !(it->get<float>() > 0.f))) {
            error = std::string(key) + (positive ? ": must be a positive number" : ": must be a number");
            return false;
        }
        out = it->get<float>();
        return true;
    };
    if (!number("maxSpeed", f.maxSpeed, true) || !number("minGroundDistanceToActivate", f.minGround, true)) return false;
    if (auto it = j.find("drivableLayers"); it != j.end()) {
        if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<long long>() >= 0)) {
            error = "drivableLayers: must be a layer mask (unsigned integer)";
            return false;
        }
        f.layers = static_cast<std::uint32_t>(it->get<unsigned long long>());
    }
    return Point(j, "frontDetection", f.front, error) && Point(j, "backDetection", f.back, error);
}

template <class T>
void Register(const char* type) {
    eng::Templates::RegisterComponent(type, [](eng::Object& o, const nlohmann::json& j, std::string& error) {
        Fields f;
        if (!Read(j, f, error)) return false;  // nothing is added for a bad field
        T* c = o.AddComponent<T>();
        c->m_maxSpeed = f.maxSpeed;
        c->m_minGroundDistanceToActivate = f.minGround;
        c->m_drivableLayers = f.layers;
        c->m_frontDetection = f.front;
        c->m_backDetection = f.back;
        return true;
    });
}

}  // namespace

void RegisterTemplates() {
    Register<AutomatedCarController>("AutomatedCarController");
    Register<NewAutomatedCarController>("NewAutomatedCarController");
    Register<TournamentAutomatedCarController>("TournamentAutomatedCarController");
}

}  // namespace opponent_templates
