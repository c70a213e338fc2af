#pragma once
// Scenes by build index. A scene is a list of load steps (run one per frame while it loads in the
// background) and a build function that creates its objects when it activates. Loading a scene
// replaces the active one: every object not marked to survive scene changes is destroyed first.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace eng {

struct SceneDef {
    std::string name;
    std::vector<std::function<void()>> loadSteps;  // heavy preparation, one per frame
    std::function<void()> build;                   // creates the scene's objects
};

// Progress of a background load: 0 to 0.9 while the steps run; it stays at 0.9 until
// allowSceneActivation is set, then the scene activates at the end of a frame and isDone becomes true
// with progress 1.
class AsyncOperation {
public:
    float progress = 0.f;
    bool isDone = false;
    bool allowSceneActivation = true;
    Event<> completed;
};

namespace Scenes {
void Register(int buildIndex, SceneDef def);
void ClearRegistry();
bool IsRegistered(int buildIndex);
// Replaces the active scene at the end of this frame.
void Load(int buildIndex);
// Starts a background load; runs its first step next frame. An unknown index logs and returns null.
std::shared_ptr<AsyncOperation> LoadAsync(int buildIndex);
int ActiveIndex();  // -1 before any scene activated
std::string ActiveName();
// Raised right after a scene's build function ran, with its build index.
Event<int>& OnSceneLoaded();
}  // namespace Scenes

}  // namespace eng
