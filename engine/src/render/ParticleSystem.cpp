/*
 * Runs a particle emitter on the CPU. Update settles a pending automatic start, then Simulate ages
 * and moves the live particles before it emits new ones through EmitOne, from bursts, time and
 * distance travelled. Two flags carry the state: m_playing without m_stopped means emitting, both
 * set means the last particles are dying out, and m_playing unset means the run is over. Restart
 * sets up the clocks, accumulators and random state that Simulate then advances. Drawing code
 * reads the particles back through SizeOf and ColorOf.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "RenderWorld.h"
#include "engine/Object.h"
#include "engine/Time.h"

namespace eng {
namespace {
// Systems without a seed of their own take successive values, so two of them do not emit identical
// patterns.
std::uint32_t g_seedCounter = 0x1234567u;

// Spreads neighbouring seeds over the whole 64-bit state. The final bit-or keeps the result from
// being 0, a state xorshift can never leave and the value Awake and Emit read as "not seeded yet".
std::uint64_t SeedState(std::uint32_t seed) {
    std::uint64_t z = (static_cast<std::uint64_t>(seed) + 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) | 1ull;
}

// The system itself is in the result even when the component search does not return it, so callers
// can rely on acting on self.
std::vector<ParticleSystem*> Family(ParticleSystem& self, bool withChildren) {
    if (!withChildren) return {&self};
    auto all = self.object().GetComponentsInChildren<ParticleSystem>(true);
    if (std::find(all.begin(), all.end(), &self) == all.end()) all.insert(all.begin(), &self);
    return all;
}
}  // namespace

void ParticleSystem::SetRandomSeed(std::uint32_t seed) {
    m_seed = seed;
    m_rng = SeedState(seed);
}

float ParticleSystem::Rand01() {
    // xorshift64*: small, fast, and the same sequence on every platform.
    m_rng ^= m_rng >> 12;
    m_rng ^= m_rng << 25;
    m_rng ^= m_rng >> 27;
    const std::uint64_t r = m_rng * 0x2545F4914F6CDD1Dull;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1): the largest is 16777215 /
    // 16777216 and never rounds up to 1.
    return static_cast<float>(r >> 40) / static_cast<float>(1u << 24);
}

void ParticleSystem::Awake() {
    if (m_rng == 0) SetRandomSeed(g_seedCounter++);
}

void ParticleSystem::OnEnable() {
    RenderWorld::Add(World().particles, this);
    // Decided at the next Update, so code that adds the component and then sets it up (there are
    // no prefabs) gets the settings it wrote, playOnAwake included.
    m_autoPlayPending = true;
}

void ParticleSystem::OnDisable() {
    RenderWorld::Remove(World().particles, this);
    m_particles.clear();
    m_playing = false;
}

// Reseeding from m_seed makes each full restart repeat the same random sequence. Forgetting the
// last position keeps the distance moved between two runs from emitting particles.
void ParticleSystem::Restart() {
    m_rng = SeedState(m_seed);
    m_particles.clear();
    m_time = 0.f;
    m_delayLeft = std::max(0.f, startDelay);
    m_emitAccumulator = 0.f;
    m_distanceAccumulator = 0.f;
    m_burstFired.assign(bursts.size(), 0);
    m_hasLastPos = false;
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* ps : Family(*this, withChildren)) {
        ps->m_autoPlayPending = false;  // an explicit call decides
        if (ps->m_playing && !ps->m_stopped) continue;  // already running: nothing restarts
        if (!ps->m_playing) {
            ps->Restart();
        } else {  // stopped but particles still alive: emission starts a new cycle, they stay
            // startDelay is not applied again here, and the random sequence and emission
            // remainders carry on.
            ps->m_time = 0.f;
            ps->m_burstFired.assign(ps->bursts.size(), 0);
        }
        ps->m_playing = true;
        ps->m_stopped = false;
    }
}

// Without clear, a system that still has particles stays m_playing, and Simulate ends it once the
// last one has died.
void ParticleSystem::Stop(bool withChildren, bool clear) {
    for (ParticleSystem* ps : Family(*this, withChildren)) {
        ps->m_autoPlayPending = false;
        ps->m_stopped = true;
        if (clear) {
            ps->m_particles.clear();
            ps->m_playing = false;
        } else if (ps->m_particles.empty()) {
            ps->m_playing = false;
        }
    }
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* ps : Family(*this, withChildren)) ps->m_particles.clear();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    // The cast only satisfies Family's signature; nothing is modified. A system still waiting out
    // its start delay counts as alive although it has no particles.
    auto* self = const_cast<ParticleSystem*>(this);
    for (ParticleSystem* ps : Family(*self, withChildren))
        if (ps->m_playing || !ps->m_particles.empty()) return true;
    return false;
}

// Works on a system that is not playing, since Simulate moves particles before it looks at
// m_playing. It may run before Awake, hence the seeding here.
void ParticleSystem::Emit(int count) {
    if (!World().drawing) return;
    if (m_rng == 0) SetRandomSeed(g_seedCounter++);
    for (int i = 0; i < count; ++i) EmitOne();
}

// Builds the particle in emitter space, with +Y as the default direction, and converts it at the
// end if needed. At maxParticles the request is dropped without drawing random numbers.
void ParticleSystem::EmitOne() {
    if (static_cast<int>(m_particles.size()) >= maxParticles) return;
    glm::vec3 pos(0.f), dir(0.f, 1.f, 0.f);
    auto randomUnit = [this] {
        // A uniform height plus a uniform angle gives an even spread over the sphere; max guards
        // the root against a rounding error below 0.
        const float z = Rand01() * 2.f - 1.f;
        const float a = Rand01() * glm::two_pi<float>();
        const float r = std::sqrt(std::max(0.f, 1.f - z * z));
        return glm::vec3(r * std::cos(a), z, r * std::sin(a));
    };
    switch (shape) {
    case EmitShape::Point:
        break;
    case EmitShape::Sphere:
    case EmitShape::Hemisphere: {
        dir = randomUnit();
        if (shape == EmitShape::Hemisphere) dir.y = std::abs(dir.y);
        // Volume grows with the cube of the radius, so the cube root keeps the density even: the
        // one draw in eight below 0.125 lands within half the radius.
        pos = dir * shapeRadius * std::cbrt(Rand01());
        break;
    }
    case EmitShape::Cone: {
        const float a = Rand01() * glm::two_pi<float>();
        const float r = std::sqrt(Rand01());
        const glm::vec2 u(r * std::cos(a), r * std::sin(a));
        const float half = glm::radians(std::clamp(shapeAngle, 0.f, 90.f));
        pos = glm::vec3(u.x * shapeRadius, 0.f, u.y * shapeRadius);
        // Position and direction share u, so particles at the centre go straight up and those at
        // the rim lean by the full angle. With 30 degrees, one at half the radius leans about 16.
        dir = glm::normalize(glm::vec3(u.x * std::sin(half), std::cos(half), u.y * std::sin(half)));
        break;
    }
    case EmitShape::Box:
        pos = (glm::vec3(Rand01(), Rand01(), Rand01()) - 0.5f) * shapeBoxSize;
        break;
    case EmitShape::Circle: {
        const float a = Rand01() * glm::two_pi<float>();
        dir = glm::vec3(std::cos(a), std::sin(a), 0.f);
        pos = dir * shapeRadius * std::sqrt(Rand01());
        break;
    }
    }
    if (randomizeDirection > 0.f) {
        const glm::vec3 mixed = glm::mix(dir, randomUnit(), std::clamp(randomizeDirection, 0.f, 1.f));
        // Opposite directions can cancel out in the mix; the shape's own direction is then kept
        // rather than normalizing a zero vector.
        if (glm::length(mixed) > 1e-6f) dir = glm::normalize(mixed);
    }
    Particle p;
    if (simulationSpace == SimulationSpace::World) {
        pos = transform().TransformPoint(pos);
        dir = transform().TransformDirection(dir);
    }
    p.position = pos;
    p.velocity = dir * RandRange(startSpeed);
    // The floor keeps age / lifetime in ColorOf and SizeOf from dividing by zero.
    p.lifetime = std::max(1e-3f, RandRange(startLifetime));
    p.startSize = RandRange(startSize);
    p.rotation = glm::radians(RandRange(startRotation));
    p.angularVelocity = glm::radians(RandRange(angularVelocity));
    const float c = Rand01();
    p.startColor = glm::mix(startColor.min, startColor.max, c);
    m_particles.push_back(p);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    Color c = p.startColor;
    if (useColorOverLifetime) c *= colorOverLifetime.Evaluate(std::clamp(p.age / p.lifetime, 0.f, 1.f));
    return c;
}

float ParticleSystem::SizeOf(const Particle& p) const {
    float s = p.startSize;
    if (useSizeOverLifetime) s *= sizeOverLifetime.Evaluate(std::clamp(p.age / p.lifetime, 0.f, 1.f));
    return s;
}

glm::vec3 ParticleSystem::WorldPositionOf(const Particle& p) const {
    return simulationSpace == SimulationSpace::World ? p.position : transform().TransformPoint(p.position);
}

void ParticleSystem::Update() {
    if (m_autoPlayPending) {
        m_autoPlayPending = false;
        // Children are left out because each system decides from its own playOnAwake.
        if (playOnAwake && !m_playing) Play(false);
    }
    Simulate(useUnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.f) return;
    // Without drawing, the clock, bursts and accumulators still advance, and only the creation of
    // particles is skipped.
    const bool make = World().drawing;

    // Age, move and retire the live particles.
    if (!m_particles.empty()) {
        glm::vec3 g(0.f, -9.81f * gravityModifier, 0.f);
        if (simulationSpace == SimulationSpace::Local) g = transform().InverseTransformDirection(g);
        // Clamped so that strong drag stops a particle instead of reversing it: drag 2 over 0.1 s
        // keeps 0.8 of the speed, drag 20 keeps none.
        const float keep = std::max(0.f, 1.f - drag * dt);
        for (Particle& p : m_particles) {
            p.age += dt;
            p.velocity += g * dt;
            p.velocity *= keep;
            p.position += p.velocity * dt;
            p.rotation += p.angularVelocity * dt;
        }
        std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    }
    if (!m_playing) return;
    if (m_stopped) {
        if (m_particles.empty()) m_playing = false;
        return;
    }

    float step = dt;
    if (m_delayLeft > 0.f) {
        // The delay takes only its share of the step: with 0.02 s left and a 0.05 s frame, 0.03 s
        // still go to emission.
        const float used = std::min(m_delayLeft, step);
        m_delayLeft -= used;
        step -= used;
        if (step <= 0.f) return;
    }

    const float before = m_time;
    m_time += step;
    const float cycleEnd = std::min(m_time, std::max(duration, 1e-3f));

    // Bursts whose fire time falls in (before, now]; the first frame also takes time 0.
    if (m_burstFired.size() != bursts.size()) m_burstFired.assign(bursts.size(), 0);
    for (size_t b = 0; b < bursts.size(); ++b) {
        const ParticleBurst& br = bursts[b];
        // A long frame may fire several repeats at once. With time 0, interval 0.5, three cycles
        // and duration 1, the burst fires at 0, 0.5 and 1.
        while (m_burstFired[b] < std::max(1, br.cycles)) {
            const float at = br.time + static_cast<float>(m_burstFired[b]) * br.interval;
            if (at > cycleEnd + 1e-6f || at > duration + 1e-6f) break;
            ++m_burstFired[b];
            if (make) for (int i = 0; i < br.count; ++i) EmitOne();
        }
    }
    // Rate over time.
    m_emitAccumulator += rateOverTime * (cycleEnd - std::min(before, cycleEnd));
    // The fraction carries over: 1.6 emits one and keeps 0.6, and another 1.6 makes 2.2, which
    // emits two.
    const int n = static_cast<int>(m_emitAccumulator);
    m_emitAccumulator -= static_cast<float>(n);
    if (make) for (int i = 0; i < n; ++i) EmitOne();
    // Rate over distance.
    const glm::vec3 here = transform().position();
    if (rateOverDistance > 0.f) {
        if (m_hasLastPos) m_distanceAccumulator += glm::length(here - m_lastEmitterPos) * rateOverDistance;
        const int d = static_cast<int>(m_distanceAccumulator);
        m_distanceAccumulator -= static_cast<float>(d);
        if (make) for (int i = 0; i < d; ++i) EmitOne();
    }
    // Recorded even while rateOverDistance is 0, so turning it on later does not count earlier
    // movement.
    m_lastEmitterPos = here;
    m_hasLastPos = true;

    if (m_time >= duration) {
        if (looping) {
            m_time = std::fmod(m_time, std::max(duration, 1e-3f));
            // Lets the bursts fire again in the new cycle.
            m_burstFired.assign(bursts.size(), 0);
        } else {
            m_time = duration;
            m_stopped = true;
            if (m_particles.empty()) m_playing = false;
        }
    }
}

}  // namespace eng
