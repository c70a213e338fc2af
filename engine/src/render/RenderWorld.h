#pragma once
// Internal: what the renderer draws. Components add themselves when enabled and leave when disabled,
// so a frame never scans the scene.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace eng {

class MeshRenderer;
class SpriteRenderer;
class ParticleSystem;
class TrailRenderer;
class TextRenderer;
class Camera;
class VirtualCamera;
class Canvas;

struct RenderWorld {
    std::vector<MeshRenderer*> meshes;
    std::vector<SpriteRenderer*> sprites;
    std::vector<ParticleSystem*> particles;
    std::vector<TrailRenderer*> trails;
    std::vector<TextRenderer*> texts;
    std::vector<Camera*> cameras;
    std::vector<VirtualCamera*> vcams;
    std::vector<Canvas*> canvases;
    bool drawing = true;        // false while a DisplayMode::None display runs: effects skip their work
    std::uint64_t nextOrder = 1;  // enable order stamps (virtual camera ties, canvas ties)

    template <class T> static void Add(std::vector<T*>& v, T* c) {
        if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    }
    template <class T> static void Remove(std::vector<T*>& v, T* c) {
        auto it = std::find(v.begin(), v.end(), c);
        if (it != v.end()) v.erase(it);  // keeps the order: drawing stays deterministic
    }
};

RenderWorld& World();

}  // namespace eng
