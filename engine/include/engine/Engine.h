#pragma once
// The engine loop. One Engine exists at a time; Engine::Current() reaches it.
//
// Each Frame():  Systems::BeginFrame -> pending Starts -> fixed steps from the accumulator
// (FixedUpdate, Systems::FixedStep, fixed-step routines) -> Update -> routines -> LateUpdate ->
// Systems::LateFrame -> Systems::Render -> end of frame (destructions, scene activation).
#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace eng {

class Object;
class Component;

struct EngineConfig {
    bool fixedDt = false;            // every frame is exactly frameDt seconds of real and game time
    double frameDt = 1.0 / 60.0;     // frame length used with fixedDt
    double maxDeltaTime = 1.0 / 3.0; // longer real frames are cut to this (no physics avalanche)
    int maxFixedStepsPerFrame = 10;  // catch-up cap
};

// A part of the platform that hooks into the loop (physics, rendering, audio, input).
class System {
public:
    virtual ~System() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(float /*dt*/) {}
    virtual void LateFrame() {}
    virtual void Render() {}
    virtual void OnComponentDestroyed(Component&) {}
    virtual void OnObjectDestroyed(Object&) {}
};

class Engine {
public:
    explicit Engine(EngineConfig cfg = {});
    ~Engine();  // destroys every object (OnDisable/OnDestroy), then the systems
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    // Runs one frame. `wallDeltaSeconds` is the real time since the previous frame (ignored with fixedDt).
    void Frame(double wallDeltaSeconds);
    // Asks the loop owner to stop after this frame.
    void RequestQuit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }
    // The quit path: OnApplicationQuit to every live component, then everything is destroyed.
    void Shutdown();
    // Sends OnApplicationPause(paused) to every live component (only on a change).
    void SetApplicationPaused(bool paused);
    bool applicationPaused() const { return m_paused; }

    template <class T> T* AddSystem(std::unique_ptr<T> s) {
        T* raw = s.get();
        m_systemIndex[std::type_index(typeid(T))] = raw;
        m_systems.push_back(std::move(s));
        return raw;
    }
    template <class T> T* GetSystem() const {
        auto it = m_systemIndex.find(std::type_index(typeid(T)));
        return it == m_systemIndex.end() ? nullptr : static_cast<T*>(it->second);
    }
    const EngineConfig& config() const { return m_cfg; }

    struct Impl;
    Impl& impl() { return *m_impl; }

private:
    EngineConfig m_cfg;
    std::unique_ptr<Impl> m_impl;
    std::vector<std::unique_ptr<System>> m_systems;
    std::unordered_map<std::type_index, System*> m_systemIndex;
    bool m_quitRequested = false;
    bool m_paused = false;
    friend class Object;
    friend class Component;
};

}  // namespace eng
