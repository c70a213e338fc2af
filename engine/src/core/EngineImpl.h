#pragma once
// Private state of the running engine, shared by the core's .cpp files.
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Scene.h"

namespace eng {

struct TimeState {
    double unscaledTime = 0, time = 0;
    float delta = 0, unscaledDelta = 0;
    float fixedDelta = 1.f / 90.f;
    float timeScale = 1.f;
    std::uint64_t frame = 0;
    int targetFrameRate = 60;
    int vSync = 1;
    bool inFixed = false;
    double accumulator = 0;
};
TimeState& TimeData();

struct RoutineEntry {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    std::coroutine_handle<> top;
    std::coroutine_handle<> current;
    detail::WaitKind kind = detail::WaitKind::Frame;
    double target = 0;
    std::uint64_t readyFrame = 0;
    std::function<bool()> until;
    bool done = false;
    bool stopRequested = false;
    bool running = false;
};

struct Engine::Impl {
    Engine* self = nullptr;
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<Component*> components;  // creation order; null slots are compacted at frame end
    // Those overriding FixedUpdate / Update / LateUpdate, in creation order; nulled and compacted
    // like `components`.
    std::vector<Component*> fixedUpdaters, updaters, lateUpdaters;
    std::vector<Component*> pendingStart;
    // Some component waiting for its Start was enabled since the last RunStarts; until then a pass
    // over pendingStart could start nothing.
    bool startsReady = false;
    std::vector<Object*> destroyObjects;
    std::vector<Component*> destroyComponents;
    struct Delayed { double at; Ref<Object> obj; };
    std::vector<Delayed> delayed;
    std::uint64_t nextObjectId = 0;
    bool componentsDirty = false;

    std::vector<std::unique_ptr<RoutineEntry>> routines;
    std::uint64_t nextRoutineId = 0;

    // Scenes
    int activeScene = -1;
    int pendingLoad = -1;
    struct AsyncLoad { int index; std::shared_ptr<AsyncOperation> op; size_t step = 0; };
    std::vector<AsyncLoad> asyncLoads;

    void Attach(Object& o, std::unique_ptr<Component> c, std::uint8_t frameHooks);
    void RefreshActive(Object& o);
    void RunStarts();
    template <class F> void ForEachActive(const std::vector<Component*>& list, F&& f);
    void MarkEnabled(Component& c);  // OnEnable is about to be delivered
    template <class Pred> void ForgetComponents(Pred&& gone);  // nulls them in every list
    void ProcessDestroys();
    void DestroyNow(Object& o);
    void FreeUnlinked();
    bool unlinkedObjects = false;  // DestroyNow ran since the last FreeUnlinked
    void DestroyComponentNow(Component& c);
    void StopRoutinesOf(Component* c);
    void TickRoutines(bool fixedPhase);
    void Resume(RoutineEntry& e);
    void FinishRoutine(RoutineEntry& e);
    void StepScenes();
    void ActivateScene(int index);
    void CompactComponents();
};

Engine::Impl& CurrentImpl();  // aborts with a message when no engine exists

}  // namespace eng
