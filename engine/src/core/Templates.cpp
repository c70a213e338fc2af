/*
 * Builds object trees from JSON templates. Components are registered as factories by type name;
 * LoadText checks a whole file against the expected shape and stores its templates, and
 * Instantiate turns a stored one into live objects through Build. Build reads fields without
 * checking types because CheckObject has done so, so only checked JSON may enter Stored().
 * Factories must be registered before a file that names them is loaded, or the file is refused.
 */
#include "engine/Templates.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Object.h"

namespace eng::Templates {
namespace {
using nlohmann::json;

std::map<std::string, Factory>& Factories() {
    static std::map<std::string, Factory> f;
    return f;
}
std::map<std::string, json>& Stored() {
    static std::map<std::string, json> t;
    return t;
}

bool IsVec3(const json& v) {
    if (!v.is_array() || v.size() != 3) return false;
    // Within float range: a larger finite double becomes infinity in the transform.
    for (auto& x : v)
        if (!x.is_number() || !(std::abs(x.get<double>()) <= 3.0e38)) return false;
    return true;
}

// Checks the shape of one object description; `path` names it in messages.
bool CheckObject(const json& o, const std::string& path, std::string& err) {
    // The comma expression stores the message in err and then returns false. Nested calls extend
    // the path, giving for example "templates.crate.children[0].components[1].type: missing".
    if (!o.is_object()) return err = path + ": must be an object", false;
    for (auto& [key, v] : o.items()) {
        const std::string p = path + "." + key;
        if (key == "name" || key == "tag") {
            if (!v.is_string()) return err = p + ": must be a string", false;
        } else if (key == "layer") {
            if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 31) return err = p + ": must be a layer 0..31", false;
        } else if (key == "active") {
            if (!v.is_boolean()) return err = p + ": must be true or false", false;
        } else if (key == "position" || key == "rotation" || key == "scale") {
            if (!IsVec3(v)) return err = p + ": must be [x, y, z]", false;
        } else if (key == "components") {
            if (!v.is_array()) return err = p + ": must be a list", false;
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string cp = p + "[" + std::to_string(i) + "]";
                // Only the type is checked here; the other fields of a component are left to its
                // factory, which reports its own errors in Build.
                if (!v[i].is_object() || !v[i].contains("type") || !v[i]["type"].is_string())
                    return err = cp + ".type: missing", false;
                const std::string type = v[i]["type"].get<std::string>();
                if (!IsRegistered(type)) return err = cp + ".type: unknown component '" + type + "'", false;
            }
        } else if (key == "children") {
            if (!v.is_array()) return err = p + ": must be a list", false;
            for (size_t i = 0; i < v.size(); ++i)
                if (!CheckObject(v[i], p + "[" + std::to_string(i) + "]", err)) return false;
        } else {
            // Unknown fields are errors, so a misspelt "positon" fails the load instead of being
            // silently ignored.
            return err = p + ": unknown field", false;
        }
    }
    return true;
}

glm::vec3 Vec3(const json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

// Creates one object and, by recursion, its children. fallbackName applies when the description
// has no name: the template's name for the root, "Object" for a child. tmpl serves only for
// messages.
Object* Build(const json& d, const std::string& fallbackName, Transform* parent, const std::string& tmpl) {
    Object* o = Object::Create(d.value("name", fallbackName), parent);
    // Inactive until built, so Awake sees every component and child of the template.
    const bool active = d.value("active", true);
    o->SetActive(false);
    // Each optional field is tested with contains() first, because operator[] on a const json must
    // not be given a missing key.
    if (d.contains("tag")) o->SetTag(d["tag"].get<std::string>());
    if (d.contains("layer")) o->SetLayer(d["layer"].get<int>());
    if (d.contains("position")) o->transform().SetLocalPosition(Vec3(d["position"]));
    if (d.contains("rotation")) o->transform().SetLocalEulerAngles(Vec3(d["rotation"]));
    if (d.contains("scale")) o->transform().SetLocalScale(Vec3(d["scale"]));
    if (d.contains("components")) {
        for (auto& c : d["components"]) {
            const std::string type = c["type"].get<std::string>();
            std::string err;
            // A factory that fails costs only its own component; the object and its other
            // components are still built.
            if (!Factories()[type](*o, c, err))
                LogError("Template ", tmpl, ": component ", type, " on ", o->name(), " skipped: ", err);
        }
    }
    // Children get their own active state while this object is still inactive; its state is
    // restored last.
    if (d.contains("children"))
        for (auto& ch : d["children"]) Build(ch, "Object", &o->transform(), tmpl);
    o->SetActive(active);
    return o;
}
}  // namespace

// Registering a type again replaces its factory; templates look the factory up by name at each
// build.
void RegisterComponent(const std::string& type, Factory factory) { Factories()[type] = std::move(factory); }
bool IsRegistered(const std::string& type) { return Factories().count(type) != 0; }

bool LoadText(std::string_view text, const std::string& fileName, std::string* error) {
    std::string err;
    // The message is taken by value because the check below passes err itself, which is
    // overwritten here.
    auto fail = [&](std::string m) {
        err = fileName + ": " + m;
        LogError(err);
        if (error) *error = err;
        return false;
    };
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return fail("not valid JSON");
    if (!j.is_object() || !j.contains("templates") || !j["templates"].is_object()) return fail("templates: missing");
    // Every template is checked before the first is stored, so a file with one bad entry leaves
    // the stored set as it was.
    for (auto& [name, def] : j["templates"].items())
        if (!CheckObject(def, "templates." + name, err)) return fail(err);
    // A template with a name already in use replaces the older one, also across files.
    for (auto& [name, def] : j["templates"].items()) Stored()[name] = def;
    return true;
}

bool LoadFile(const std::string& path, std::string* error) {
    auto text = Files::ReadAll(path);
    if (!text) {
        const std::string m = path + ": cannot be read";
        LogError(m);
        if (error) *error = m;
        return false;
    }
    return LoadText(*text, path, error);
}

bool Has(const std::string& name) { return Stored().count(name) != 0; }
// Forgets the templates but keeps the component factories.
void Clear() { Stored().clear(); }

// Returns null for an unknown name, so callers must check the result.
Object* Instantiate(const std::string& name, Transform* parent) {
    auto it = Stored().find(name);
    if (it == Stored().end()) {
        LogError("No template named ", name);
        return nullptr;
    }
    return Build(it->second, name, parent, name);
}

}  // namespace eng::Templates
