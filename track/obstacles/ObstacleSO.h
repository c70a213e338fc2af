#pragma once
// Obstacle patterns: short hand-made stretches of track (a height-curve segment plus the pieces that
// stand on it) that the random-track generator strings together. One readable JSON file per pattern
// under data/patterns/; see data/patterns/README.md for the format.
//
// What the terrain side does with a pattern `p` placed at track position t (base = the normalised
// height there, X/Y the spawner's scales, x0/y0 its offsets):
//   1. SpawnPatternPieces(p, ctx) with
//        ctx.origin  = the pattern's start point on the ground, world units: (t*X + x0, base*Y + y0).
//                      Each piece is created at origin + piece.position - (0, 0.5), z = 0, as the
//                      pieces' convention puts them half a unit into the ground.
//        ctx.parent  = the spawner's transform (pieces become its children, so a new generation can
//                      clear them).
//        ctx.enviro  = the environment when it is already known (dresses the pieces at once), or
//                      null: they are dressed when EnviroElement::OnEnviroTypeUpdate is raised.
//        ctx.ioMode  = the race is shown against other players (IO mode); ctx.extraDepth = the
//                      ground's extra depth W then (m_width): pieces stretch over it along z.
//      Placeholders (mud) replace their object when dressed, so keep the returned pointers only for
//      the frame in which they were spawned.
//      It returns one entry per piece of p.objectsDatas, in order (null where the template could not
//      be built: that is logged and the rest still spawns). Scale, rotation, body type, collider
//      points and bridge length are already applied.
//   2. Appends p.curve's keys itself: (t + k.time / X, base + k.value / Y), zero tangents.
//   3. For diamonds among the pieces: the piece's position.x gives the rightmost diamond.
//
// Patterns are read through ObstacleLibrary::Get("patterns/x.json") (paths as in the catalog's
// obstacle list); a pattern that fails to load is logged once and returns null.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/math/KeyedCurve.h>
#include <engine/physics/Rigidbody2D.h>

#include "core/catalog/Enviro.h"

namespace eng {
class Object;
class Transform;
}  // namespace eng

// Kinds of track element; informative only.
enum class ElementType : int { Bridge = 0, Plank = 1, Rock = 2, Log = 3, Mud = 4 };

// One object of a pattern. JSON: {"template": "Rock", "position": [x, y], "scale": [x, y, z],
// "rotation": degrees about z (or [x, y, z] Euler degrees, or {"quat": [w, x, y, z]}),
// "colliderPoints": [[x, y], ...], "isRigidbodyType": 0 | 1 | 2, "bridgeLength": v}; only template
// and position are required.
struct PatternPiece {
    std::string templateName;                 // "template": a piece kind or an object template name
    glm::vec2 position{0.f};                  // offset from the pattern's start point, world units
    glm::vec3 scale{1.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    std::vector<glm::vec2> colliderPoints;    // replaces the polygon collider's points when not empty
    eng::RigidbodyType2D isRigidbodyType = eng::RigidbodyType2D::Dynamic;
    bool hasRigidbodyType = false;            // the file set isRigidbodyType (else the template's own)
    float bridgeLength = 0.f;                 // applied to a Bridge when > 0

    PatternPiece() = default;
    PatternPiece(std::string tmpl, glm::vec2 pos, glm::vec3 scl, glm::quat rot)
        : templateName(std::move(tmpl)), position(pos), scale(scl), rotation(rot) {}
};

struct ObstacleSO {
    std::string name;                      // file name without folder and extension
    std::string path;                      // as loaded
    std::vector<PatternPiece> objectsDatas;
    // The pattern's ground in world units: time = distance along x from the start, value = height
    // above the start. First key at (0, 0); the last key is the end point.
    eng::KeyedCurve curve;
    // On a generated track: ground this many units long, level with the pattern's ends, is laid
    // before and after it. Patterns whose loose pieces roll (a boulder) or whose pools spill on a
    // slope trap a car on a climb or a bend; the generator never places them on one.
    float flatRun = 0.f;

    float length() const { return curve.lastTime(); }
    float climb() const { return curve.empty() ? 0.f : curve[curve.length() - 1].value; }
};

// Reads and validates one pattern file. On failure returns false and `*error` names the file and the
// field ("plank_ramp.json: objectsDatas[2].template: unknown piece 'Rok'"); `out` is left unchanged.
bool LoadObstacleSO(const std::string& path, ObstacleSO& out, std::string* error);
// The same from text already read; `fileName` only labels the errors.
bool ParseObstacleSO(std::string_view text, const std::string& fileName, ObstacleSO& out, std::string* error);

// Loaded patterns by catalog path, relative to the assets folder. Null (logged once) when the file
// is missing or invalid.
namespace ObstacleLibrary {
const ObstacleSO* Get(const std::string& relativePath);
void Clear();
}  // namespace ObstacleLibrary

struct SpawnContext {
    glm::vec2 origin{0.f};                 // the pattern's start point on the ground, world units
    eng::Transform* parent = nullptr;      // the spawner; null puts the pieces at the scene root
    const Enviro* enviro = nullptr;        // dress now when known
    bool ioMode = false;
    float extraDepth = 0.f;                // W in IO mode: the ground reaches from z -1.6 to W + 1.6
};

// Creates the pattern's pieces (see the top of this file). Never throws; bad pieces are skipped.
std::vector<eng::Object*> SpawnPatternPieces(const ObstacleSO& pattern, const SpawnContext& ctx);

// The piece kinds this module builds in code ("Rock", "Log", "Plank", "Bridge", ...). A piece
// template that is not one of them is looked up among the object templates (eng::Templates).
const std::vector<std::string>& BuiltInPieceNames();
bool IsBuiltInPiece(std::string_view name);

// Height of the falling-logs ledge's underside above the road under it: clear of any car.
inline constexpr float kFallingLogsClearance = 4.6f;

// Pieces only the other pieces meet: the cars' layers ignore this one. Loose floating rocks pushed
// out of their water move here (the ground still holds them), and the falling-logs ledge lives here
// (it holds its logs, but a car thrown up off a crest never lands on it).
inline constexpr int kLayerPiecesOnly = 16;

// A loose piece (log, plank, boulder) of a pattern: once shoved more than kSlack units beyond either
// end of its pattern it moves to kLayerPiecesOnly. Pushed up the road ahead of a car, a log rolls back
// down the next climb under the wheels and flips the car; out of its pattern it is scenery.
class StrayPiece : public eng::Component {
public:
    static constexpr float kSlack = 6.f;
    float m_minX = 0.f, m_maxX = 0.f;  // the pattern's ends, world x
    bool strayed() const { return m_strayed; }
    void FixedUpdate() override;

private:
    bool m_strayed = false;
};
