#pragma once
// A textured quad at its object's transform (x/y plane of the object, centred on the pivot), or a
// billboard that always faces the camera. Sprites sharing a texture and blend mode are drawn in one
// batch. Sprites are drawn with the transparent geometry, back to front.
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/Component.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace eng {

class SpriteRenderer : public Component {
public:
    std::shared_ptr<Texture> texture;  // none = plain colour
    Color color = Colors::White;
    glm::vec2 size{1.f, 1.f};          // world units before the transform's scale
    glm::vec2 pivot{0.5f, 0.5f};       // 0..1 over the quad
    glm::vec4 uvRect{0.f, 0.f, 1.f, 1.f};  // u, v, width, height of the texture used
    bool billboard = false;
    bool flipX = false, flipY = false;
    BlendMode blend = BlendMode::Alpha;
    int sortingOrder = 0;  // higher draws later among transparent things

    // Size from the texture at `pixelsPerUnit` texels per world unit.
    void SetNativeSize(float pixelsPerUnit = 100.f);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
