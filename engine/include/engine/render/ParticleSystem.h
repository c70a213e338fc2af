#pragma once
// Particle effects: camera-facing quads emitted in bursts, over time and over distance travelled.
// Each particle gets a lifetime, speed, size and colour drawn from the start ranges; gravity pulls it
// and its colour and size follow curves over its normalised age. Simulation runs in Update with game
// time; a seed makes a run repeatable. With no graphics (DisplayMode::None) the emitter's clock still
// runs (isPlaying, IsAlive) but no particles are made.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace eng {

enum class SimulationSpace { Local, World };
enum class EmitShape { Point, Sphere, Hemisphere, Cone, Box, Circle };

struct ParticleBurst {
    float time = 0.f;     // seconds into the cycle
    int count = 1;
    int cycles = 1;       // how many times it fires
    float interval = 0.01f;  // seconds between cycles
};

struct Particle {
    glm::vec3 position{0.f};   // in the simulation space
    glm::vec3 velocity{0.f};
    Color startColor = Colors::White;
    float startSize = 1.f;
    float rotation = 0.f;      // radians, around the view axis
    float angularVelocity = 0.f;
    float lifetime = 1.f;
    float age = 0.f;
};

class ParticleSystem : public Component {
public:
    // Main
    float duration = 5.f;
    bool looping = true;
    bool playOnAwake = true;  // starts at its first Update after being enabled
    float startDelay = 0.f;
    FloatRange startLifetime{5.f};
    FloatRange startSpeed{5.f};
    FloatRange startSize{1.f};
    FloatRange startRotation{0.f};      // degrees
    FloatRange angularVelocity{0.f};    // degrees per second
    ColorRange startColor{Colors::White};
    float gravityModifier = 0.f;        // times 9.81 downwards
    float drag = 0.f;                   // velocity loss per second (0..)
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;
    bool useUnscaledTime = false;

    // Emission
    float rateOverTime = 10.f;
    float rateOverDistance = 0.f;       // per world unit the emitter moves
    std::vector<ParticleBurst> bursts;

    // Shape (in the object's space): cones open around local +y; a circle emits outwards in the
    // local x/y plane (the side view's plane), from anywhere inside shapeRadius.
    EmitShape shape = EmitShape::Cone;
    float shapeAngle = 25.f;            // cone half-angle, degrees
    float shapeRadius = 1.f;            // sphere/cone base radius
    glm::vec3 shapeBoxSize{1.f};
    float randomizeDirection = 0.f;     // 0..1 blend towards a random direction

    // Over lifetime
    bool useColorOverLifetime = false;
    Gradient colorOverLifetime;         // multiplies the start colour
    bool useSizeOverLifetime = false;
    LineCurve sizeOverLifetime;         // multiplies the start size

    // Look
    std::shared_ptr<Texture> texture;   // none = soft round dot
    BlendMode blend = BlendMode::Alpha;
    int sortingOrder = 0;

    // Control. Play/Stop/Clear act on child systems too unless withChildren is false.
    void Play(bool withChildren = true);
    // Stops emitting; live particles finish their lives unless clear is true.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    void Emit(int count);
    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_playing && !m_stopped; }
    // Playing or still showing particles (children included unless withChildren is false).
    bool IsAlive(bool withChildren = true) const;
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    const std::vector<Particle>& particles() const { return m_particles; }
    float time() const { return m_time; }  // seconds into the current cycle

    // The current colour and size of a particle (start values times the curves).
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;
    glm::vec3 WorldPositionOf(const Particle& p) const;

    // Same seed, same particles. Takes effect at the next Play (or now, if set before the first).
    void SetRandomSeed(std::uint32_t seed);
    std::uint32_t randomSeed() const { return m_seed; }

    // Advances by dt seconds (Update does this every frame).
    void Simulate(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void EmitOne();
    float Rand01();
    float RandRange(FloatRange r) { return r.min + (r.max - r.min) * Rand01(); }
    void Restart();

    std::vector<Particle> m_particles;
    std::vector<int> m_burstFired;
    bool m_playing = false;
    bool m_stopped = false;
    bool m_autoPlayPending = false;
    float m_time = 0.f;
    float m_delayLeft = 0.f;
    float m_emitAccumulator = 0.f;
    float m_distanceAccumulator = 0.f;
    glm::vec3 m_lastEmitterPos{0.f};
    bool m_hasLastPos = false;
    std::uint32_t m_seed = 0;
    std::uint64_t m_rng = 0;
};

}  // namespace eng
