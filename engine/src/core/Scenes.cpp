/*
 * Keeps a registry of scene definitions and switches between them. Load and LoadAsync only record
 * a request; StepScenes advances async loads and hands a finished one to pendingLoad, and
 * ActivateScene makes the switch: leftover load steps, removal of old objects, build, then events.
 * The registry and the loaded event are static, while the requests and the active index belong to
 * the engine.
 */
#include <map>

#include "EngineImpl.h"
#include "engine/Log.h"

namespace eng {
namespace {
std::map<int, SceneDef>& Registry() {
    static std::map<int, SceneDef> r;
    return r;
}
Event<int>& LoadedEvent() {
    static Event<int> e;
    return e;
}
}  // namespace

// Runs one load step per async load and call. A negative pendingLoad means that no scene is
// waiting, so a second load that is ready stays in the list until the slot is free.
void Engine::Impl::StepScenes() {
    for (auto& load : asyncLoads) {
        auto& def = Registry()[load.index];
        if (load.step < def.loadSteps.size()) {
            def.loadSteps[load.step++]();
            // With three steps progress reads 0.3, 0.6, 0.9; the rest is added by ActivateScene.
            load.op->progress = 0.9f * static_cast<float>(load.step) / static_cast<float>(def.loadSteps.size());
        } else {
            load.op->progress = 0.9f;
        }
        // Activation happens at the end of a frame, like an immediate load.
        if (load.step >= def.loadSteps.size() && load.op->allowSceneActivation && pendingLoad < 0)
            pendingLoad = load.index;
    }
}

void Engine::Impl::ActivateScene(int index) {
    auto it = Registry().find(index);
    if (it == Registry().end()) {
        LogError("Scene ", index, " is not registered");
        return;
    }
    // An immediate load runs the steps it skipped.
    std::shared_ptr<AsyncOperation> op;
    for (auto& l : asyncLoads)
        if (l.index == index && !op) {
            op = l.op;
            for (; l.step < it->second.loadSteps.size(); ++l.step) it->second.loadSteps[l.step]();
        }
    if (!op) for (auto& step : it->second.loadSteps) step();
    // Without an async load op is null and matches no entry, since LoadAsync always stores an
    // operation.
    std::erase_if(asyncLoads, [&](auto& l) { return l.op == op; });

    for (auto& o : objects)
        if (!o->persistent() && !o->transform().parent() && !o->IsDestroyed()) Object::Destroy(o.get());
    ProcessDestroys();
    CompactComponents();
    // Set before build(), so scene code that asks for ActiveIndex() gets the new scene.
    activeScene = index;
    LogInfo("Scene ", it->second.name, " (", index, ") activated");
    if (it->second.build) it->second.build();
    if (op) {
        op->progress = 1.f;
        op->isDone = true;
        op->completed.Raise();
    }
    LoadedEvent().Raise(index);
}

namespace Scenes {
void Register(int buildIndex, SceneDef def) { Registry()[buildIndex] = std::move(def); }
void ClearRegistry() { Registry().clear(); }
bool IsRegistered(int buildIndex) { return Registry().count(buildIndex) != 0; }

void Load(int buildIndex) {
    if (!IsRegistered(buildIndex)) {
        LogError("Cannot load scene ", buildIndex, ": not registered");
        return;
    }
    // A later Load before the switch replaces this one.
    CurrentImpl().pendingLoad = buildIndex;
}

std::shared_ptr<AsyncOperation> LoadAsync(int buildIndex) {
    if (!IsRegistered(buildIndex)) {
        LogError("Cannot load scene ", buildIndex, ": not registered");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    CurrentImpl().asyncLoads.push_back({buildIndex, op, 0});
    return op;
}

int ActiveIndex() {
    auto* e = Engine::Current();
    return e ? e->impl().activeScene : -1;
}
std::string ActiveName() {
    int i = ActiveIndex();
    auto it = Registry().find(i);
    return it == Registry().end() ? std::string() : it->second.name;
}
Event<int>& OnSceneLoaded() { return LoadedEvent(); }
}  // namespace Scenes
}  // namespace eng
