#pragma once
// Object templates that ship as data: a JSON description of an object tree with its components,
// instantiated at run time.
//
//   { "templates": { "Crate": { "tag": "Prop", "layer": 8, "position": [0, 1, 0],
//                               "components": [ { "type": "Spinner", "speed": 90 } ],
//                               "children": [ { "name": "Lid", "scale": [1, 0.2, 1] } ] } } }
//
// Object fields (all optional): name (defaults to the template name), tag, layer (0..31), active,
// position, rotation (Euler degrees), scale, components, children. Component types are registered
// by the code that defines them; a factory reads its own fields.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace eng {

class Object;
class Transform;

namespace Templates {

// Adds a component of `type` to the object from its JSON fields; returns false with a message naming
// the bad field when they are wrong.
using Factory = std::function<bool(Object& target, const nlohmann::json& fields, std::string& error)>;
void RegisterComponent(const std::string& type, Factory factory);
bool IsRegistered(const std::string& type);

// Checks and stores templates. Errors name the file and the field path
// ("crates.json: templates.Crate.components[0].type: unknown component 'Spiner'"); nothing is stored
// from a file that has an error.
bool LoadFile(const std::string& path, std::string* error = nullptr);
bool LoadText(std::string_view text, const std::string& fileName, std::string* error = nullptr);
bool Has(const std::string& name);
void Clear();

// Builds the object tree in the active scene. Unknown template: logs and returns null. A component
// whose fields are wrong is skipped with a log line; the rest of the object is built.
Object* Instantiate(const std::string& name, Transform* parent = nullptr);

}  // namespace Templates
}  // namespace eng
