/*
 * Turns the JSON text of an obstacle pattern into a validated ObstacleSO and keeps the loaded
 * patterns in one shared cache. A request goes from the cache to the file read and then to the
 * parser, which checks the curve keys first and the pieces after them. The readers share one
 * Checker: whichever meets a problem records it and returns false, and its callers pass that false
 * straight up. Values gather in locals and move to the caller's object only after every check has
 * passed.
 */
#include "track/obstacles/ObstacleSO.h"

#include <cmath>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Str.h>
#include <engine/Templates.h>

#include "core/config/DataReader.h"

namespace {

using nlohmann::json;

// Collects the first problem as "<file>: <field>: <what>".
struct Checker {
    std::string file;
    std::string error;
    // Returns false so that a reader can report and leave in one statement. Later calls keep the
    // earlier message, so the text names the problem met first.
    bool Fail(const std::string& field, const std::string& what) {
        if (error.empty()) error = eng::Cat(file, ": ", field, ": ", what);
        return false;
    }
};

// Finite as a float, not only as a double: 1e300 would turn into infinity.
bool Finite(const json& j) { return IsFloatNumber(j); }

// Sane sizes: the biggest shipped pattern has 51 pieces and a few keys; a piece far off the track or
// huge makes physics misbehave rather than a harder pattern.
constexpr std::size_t kMaxPieces = 1000;
constexpr std::size_t kMaxKeys = 1000;
constexpr std::size_t kMaxColliderPoints = 8;
constexpr float kMaxCoordinate = 10000.f;

// Needs exactly n elements. Numbers are written to out as they pass, so after a failure out may be
// half filled and must not be used.
bool ReadVec(Checker& c, const json& j, const std::string& field, float* out, int n) {
    if (!j.is_array() || static_cast<int>(j.size()) != n)
        return c.Fail(field, eng::Cat("expected an array of ", n, " numbers"));
    for (int i = 0; i < n; ++i) {
        if (!Finite(j[static_cast<std::size_t>(i)])) return c.Fail(eng::Cat(field, "[", i, "]"), "expected a finite number");
        out[i] = j[static_cast<std::size_t>(i)].get<float>();
        if (std::abs(out[i]) > kMaxCoordinate)
            return c.Fail(eng::Cat(field, "[", i, "]"), eng::Cat("must lie within +-", kMaxCoordinate));
    }
    return true;
}

// Three forms are told apart by JSON type: a number turns about z, an array holds Euler degrees,
// an object carries a raw quaternion.
bool ReadRotation(Checker& c, const json& j, const std::string& field, glm::quat& out) {
    if (Finite(j)) {
        out = glm::angleAxis(glm::radians(j.get<float>()), glm::vec3(0.f, 0.f, 1.f));
        return true;
    }
    if (j.is_array()) {
        float e[3];
        if (!ReadVec(c, j, field, e, 3)) return false;
        out = glm::quat(glm::radians(glm::vec3(e[0], e[1], e[2])));
        return true;
    }
    if (j.is_object() && j.contains("quat")) {
        float q[4];
        if (!ReadVec(c, j["quat"], field + ".quat", q, 4)) return false;
        // glm's constructor takes w first, the same order as the file. Any length is accepted and
        // normalised, so [2, 0, 0, 0] becomes the identity; a near-zero one has no direction to
        // keep and is refused.
        glm::quat r(q[0], q[1], q[2], q[3]);
        if (glm::length(r) < 1e-6f) return c.Fail(field + ".quat", "zero quaternion");
        out = glm::normalize(r);
        return true;
    }
    return c.Fail(field, "expected degrees about z, [x, y, z] Euler degrees or {\"quat\": [w, x, y, z]}");
}

// Checked while parsing, so object templates must be registered before a pattern that uses them is
// loaded, or the whole pattern is refused.
bool KnownTemplate(const std::string& name) {
    // Pickups are built by their own module (or from its templates) when spawned.
    static const std::set<std::string> external{"Diamond", "Checkpoint"};
    return IsBuiltInPiece(name) || eng::Templates::Has(name) || external.count(name) > 0;
}

bool ReadPiece(Checker& c, const json& j, const std::string& field, PatternPiece& p) {
    if (!j.is_object()) return c.Fail(field, "expected an object");
    static const std::set<std::string> keys{"template", "position", "scale", "rotation",
                                            "colliderPoints", "isRigidbodyType", "bridgeLength"};
    // A misspelt optional field would otherwise be ignored silently. Names starting with an
    // underscore pass and are skipped, which leaves room for notes: "_note" is accepted, "scael"
    // is not.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!keys.count(it.key()) && it.key().rfind('_', 0) != 0) return c.Fail(field + "." + it.key(), "unknown field");

    if (!j.contains("template") || !j["template"].is_string() || j["template"].get<std::string>().empty())
        return c.Fail(field + ".template", "expected the name of a piece");
    p.templateName = j["template"].get<std::string>();
    if (!KnownTemplate(p.templateName)) return c.Fail(field + ".template", eng::Cat("unknown piece '", p.templateName, "'"));

    if (!j.contains("position")) return c.Fail(field + ".position", "missing");
    // Scratch space reused by position, scale and collider points; each use fills the elements it
    // reads.
    float v[3];
    if (!ReadVec(c, j["position"], field + ".position", v, 2)) return false;
    p.position = {v[0], v[1]};

    if (j.contains("scale")) {
        // A single number scales all three axes, so 2 gives (2, 2, 2). It bypasses ReadVec, hence
        // its own range check.
        if (Finite(j["scale"])) {
            float s = j["scale"].get<float>();
            if (std::abs(s) > kMaxCoordinate) return c.Fail(field + ".scale", eng::Cat("must lie within +-", kMaxCoordinate));
            v[0] = v[1] = v[2] = s;
        } else if (!ReadVec(c, j["scale"], field + ".scale", v, 3)) {
            return false;
        }
        // Only the magnitude counts: -1 passes, while 0.00005 is refused on any axis.
        for (int i = 0; i < 3; ++i)
            if (std::abs(v[i]) < 1e-4f) return c.Fail(field + ".scale", "a zero scale makes a flat collider");
        p.scale = {v[0], v[1], v[2]};
    }
    if (j.contains("rotation") && !ReadRotation(c, j["rotation"], field + ".rotation", p.rotation)) return false;

    if (j.contains("colliderPoints")) {
        const json& pts = j["colliderPoints"];
        const std::string f = field + ".colliderPoints";
        if (!pts.is_array()) return c.Fail(f, "expected an array of [x, y] points");
        // An empty list is valid and leaves the piece without replacement points; 1 or 2 points
        // are an error, 3 to 8 are taken.
        if (!pts.empty() && pts.size() < 3) return c.Fail(f, "a polygon needs at least 3 points");
        if (pts.size() > kMaxColliderPoints) return c.Fail(f, eng::Cat("a polygon has at most ", kMaxColliderPoints, " points"));
        p.colliderPoints.clear();
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (!ReadVec(c, pts[i], eng::Cat(f, "[", i, "]"), v, 2)) return false;
            p.colliderPoints.push_back({v[0], v[1]});
        }
    }
    if (j.contains("isRigidbodyType")) {
        const json& t = j["isRigidbodyType"];
        // Only JSON integers count, so 1.0 is refused although its value is whole.
        if (!t.is_number_integer() || t.get<int>() < 0 || t.get<int>() > 2)
            return c.Fail(field + ".isRigidbodyType", "expected 0 (dynamic), 1 (kinematic) or 2 (static)");
        p.isRigidbodyType = static_cast<eng::RigidbodyType2D>(t.get<int>());
        // Dynamic is also the field's default, so this flag is what tells an explicit 0 from a
        // file that says nothing.
        p.hasRigidbodyType = true;
    }
    if (j.contains("bridgeLength")) {
        if (!Finite(j["bridgeLength"]) || j["bridgeLength"].get<float>() < 0.f)
            return c.Fail(field + ".bridgeLength", "expected a length of 0 or more");
        p.bridgeLength = j["bridgeLength"].get<float>();
    }
    return true;
}

bool ReadKey(Checker& c, const json& j, const std::string& field, eng::Keyframe& k) {
    if (j.is_array()) {
        if (j.size() != 2 && j.size() != 4) return c.Fail(field, "expected [time, value] or [time, value, in, out]");
        // The two-number form leaves both tangents at zero.
        float v[4] = {0.f, 0.f, 0.f, 0.f};
        if (!ReadVec(c, j, field, v, static_cast<int>(j.size()))) return false;
        k = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (!j.is_object()) return c.Fail(field, "expected [time, value] or an object");
    // An absent optional field leaves out as it was; an absent required one is an error.
    auto num = [&](const char* key, float& out, bool required) {
        if (!j.contains(key)) return required ? c.Fail(field + "." + key, "missing") : true;
        if (!Finite(j[key])) return c.Fail(field + "." + key, "expected a finite number");
        out = j[key].get<float>();
        return true;
    };
    // The chain stops at the first failing field, so fields after it are not read.
    return num("time", k.time, true) && num("value", k.value, true) && num("inTangent", k.inTangent, false) &&
           num("outTangent", k.outTangent, false);
}

bool Parse(const json& root, Checker& c, ObstacleSO& out) {
    if (!root.is_object()) return c.Fail("(file)", "expected a JSON object");
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "curve" && it.key() != "objectsDatas" && it.key() != "flatRun" && it.key().rfind('_', 0) != 0)
            return c.Fail(it.key(), "unknown field");

    if (!root.contains("curve") || !root["curve"].is_array() || root["curve"].empty())
        return c.Fail("curve", "expected an array of at least one key");
    if (root["curve"].size() > kMaxKeys) return c.Fail("curve", eng::Cat("at most ", kMaxKeys, " keys"));
    std::vector<eng::Keyframe> keys;
    const json& cj = root["curve"];
    for (std::size_t i = 0; i < cj.size(); ++i) {
        eng::Keyframe k;
        if (!ReadKey(c, cj[i], eng::Cat("curve[", i, "]"), k)) return false;
        // Exact comparison: the pattern is placed by its start point, so its curve may not begin
        // with an offset of its own.
        if (i == 0 && (k.time != 0.f || k.value != 0.f)) return c.Fail("curve[0]", "the first key must be at (0, 0)");
        // Strictly increasing: times 0, 5, 5 fail at the third key. Since i > 0, an earlier key
        // has been stored and back() is valid.
        if (i > 0 && k.time <= keys.back().time) return c.Fail(eng::Cat("curve[", i, "].time"), "times must increase");
        keys.push_back(k);
    }
    // A lone key passes the checks above with time 0 and fails here, so a valid curve has at least
    // two keys.
    if (keys.back().time <= 0.f) return c.Fail("curve", "the last key must lie after the start (time > 0)");
    float flatRun = 0.f;
    if (root.contains("flatRun")) {
        const json& f = root["flatRun"];
        // The negated comparison also turns away NaN, which a plain "< 0" would let through.
        if (!f.is_number() || !(f.get<float>() >= 0.f) || f.get<float>() > 200.f)
            return c.Fail("flatRun", "expected a length in units, 0 to 200");
        flatRun = f.get<float>();
    }

    std::vector<PatternPiece> pieces;
    // Pieces are optional; without this field the pattern is bare ground.
    if (root.contains("objectsDatas")) {
        const json& pj = root["objectsDatas"];
        if (!pj.is_array()) return c.Fail("objectsDatas", "expected an array of pieces");
        if (pj.size() > kMaxPieces) return c.Fail("objectsDatas", eng::Cat(pj.size(), " pieces; at most ", kMaxPieces));
        for (std::size_t i = 0; i < pj.size(); ++i) {
            PatternPiece p;
            if (!ReadPiece(c, pj[i], eng::Cat("objectsDatas[", i, "]"), p)) return false;
            pieces.push_back(std::move(p));
        }
    }
    // Nothing can fail from here on, so out is never left half filled.
    out.curve = eng::KeyedCurve(std::move(keys));
    out.objectsDatas = std::move(pieces);
    out.flatRun = flatRun;
    return true;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only: "a.b.json" gives "a.b", and a name without a dot stays whole.
std::string Stem(const std::string& path) {
    std::string b = BaseName(path);
    const auto dot = b.rfind('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
}

}  // namespace

bool ParseObstacleSO(std::string_view text, const std::string& fileName, ObstacleSO& out, std::string* error) {
    Checker c{BaseName(fileName), {}};
    // Oversized text is never parsed; it gets the same discarded value that a syntax error yields.
    // The final false turns parser exceptions off.
    json root = text.size() > kMaxDataFileBytes ? json(json::value_t::discarded)
                                                : json::parse(text.begin(), text.end(), nullptr, false);
    ObstacleSO parsed;
    bool ok = false;
    if (root.is_discarded()) {
        c.Fail("(file)", text.size() > kMaxDataFileBytes ? "file too large" : "not valid JSON");
    } else {
        ok = Parse(root, c, parsed);
    }
    if (!ok) {
        if (error) *error = c.error;
        return false;
    }
    // Set after parsing, because the name comes from the file name and not from the JSON.
    parsed.name = Stem(fileName);
    parsed.path = fileName;
    out = std::move(parsed);
    return true;
}

bool LoadObstacleSO(const std::string& path, ObstacleSO& out, std::string* error) {
    auto text = eng::Files::ReadAll(path);
    if (!text) {
        if (error) *error = eng::Cat(BaseName(path), ": (file): cannot be read");
        return false;
    }
    return ParseObstacleSO(*text, path, out, error);
}

namespace ObstacleLibrary {
namespace {
// Built on first use. An empty pointer stored under a path marks a pattern that failed to load.
std::map<std::string, std::unique_ptr<ObstacleSO>>& Cache() {
    static std::map<std::string, std::unique_ptr<ObstacleSO>> cache;
    return cache;
}
}  // namespace

// The returned pointer belongs to the cache and stays valid until Clear.
const ObstacleSO* Get(const std::string& relativePath) {
    auto& cache = Cache();
    // A remembered failure returns null here, so a bad file is neither read nor logged again
    // before Clear.
    if (auto it = cache.find(relativePath); it != cache.end()) return it->second.get();
    auto so = std::make_unique<ObstacleSO>();
    std::string err;
    if (!LoadObstacleSO(eng::Files::Asset(relativePath), *so, &err)) {
        eng::LogError("Obstacle pattern skipped: ", err);
        so.reset();
    } else {
        // Replaces the full asset path set by the loader with the key the caller used.
        so->path = relativePath;
    }
    return (cache[relativePath] = std::move(so)).get();
}

// Destroys every pattern, so pointers handed out earlier dangle; the next Get reads the file
// again.
void Clear() { Cache().clear(); }
}  // namespace ObstacleLibrary
