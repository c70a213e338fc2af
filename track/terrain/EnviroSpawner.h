#pragma once
// Turns the level's height curve into the playable ground: the polygon collider the cars drive on
// (layer 9), the five-strip "Enviro" mesh, three invisible walls and the trees behind the track. For
// the endless random level it first generates the curve itself, placing obstacle patterns, the
// checkpoint and diamonds as its own children.
//
// The spawner's first three children are the fixed parts of its template (ground, bounds, arrival);
// every later child is a generated piece.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/math/KeyedCurve.h>

#include "core/catalog/Enviro.h"

class GameAssets;
class GameConfig;
struct GameSettings;
struct GroundShape;
struct ObstacleSO;
class ITrackLevel;
namespace eng {
class MeshRenderer;
}

class EnviroSpawner : public eng::Component {
public:
    eng::KeyedCurve m_curve;
    int m_nbSubDiv = 100;
    float m_xOffset = 0.f;
    float m_yOffset = 0.f;
    float m_xScale = 500.f;
    float m_yScale = 20.f;
    float m_width = 5.f;
    int m_nbTrees = 0;
    EnviroType m_enviroType = EnviroType::Green;
    std::vector<eng::Ref<eng::Object>> m_listTrees;
    eng::Ref<eng::Object> m_enviroGO;
    eng::Ref<eng::Object> m_boundsGO;
    const GameAssets* m_assets = nullptr;  // catalog used in the editor (and by tools without an app)
    std::vector<const ObstacleSO*> m_usedPatterns;
    // Where each placed pattern lies along x (hand-made and generated levels alike), in track order:
    // what a report names when a car ends up in one.
    struct PatternSpan {
        std::string name;
        float x0 = 0.f, x1 = 0.f;
    };
    std::vector<PatternSpan> m_patternSpans;
    bool m_meshShowed = false;
    // Configuration used instead of the application's (tests, tools).
    const GameConfig* m_configOverride = nullptr;

    // Raised when the ground has been built.
    static inline eng::Event<> OnEnviroReady;

    float scaleX() const { return m_xScale; }
    float scaleY() const { return m_yScale; }
    const GameSettings& gameConfig() const;

    void Awake() override;
    void OnDestroy() override;

    void EnviroSwitch(EnviroType type);
    void SetupEnviro();
    void CreateEnviro3D();
    // Replaces the curve by a generated one and places the generated pieces. `level` receives the
    // checkpoint (may be null).
    void GenerateRandom(ITrackLevel* level, bool inEditor);
    // Where the arrival goes on a generated track: 0.99 of the way, at the end height.
    glm::vec3 GetFinalPosition() const;
    void DisableBounds();
    void SetCurve(const eng::KeyedCurve& c) { m_curve = c; }
    const eng::KeyedCurve& GetCurve() const { return m_curve; }
    void ShowMeshEditor();
    void HideMeshEditor();

    // World height of track position t.
    float Height(float t) const { return m_curve.Evaluate(t) * m_yScale + m_yOffset; }
    bool ioMode() const;
    GroundShape Shape() const;
    // The pattern that covers x, or the last one that ended within `slack` before it; null if none.
    const PatternSpan* PatternNear(float x, float slack = 8.f) const;
    // Generated pieces: every child after the first three.
    int generatedPieceCount() const;

private:
    const GameConfig& config() const;
    const GameAssets* catalog() const;
    // Tries to place a pattern at t; returns the pattern's end position, or t when nothing was placed.
    float PlacePattern(float t, float& base, float& lastDiamond, bool inEditor);

    eng::ListenerId m_enviroListener = 0;
    eng::Ref<eng::MeshRenderer> m_editorPreview;
};
