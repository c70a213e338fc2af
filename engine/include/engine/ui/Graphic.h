#pragma once
// Base of everything the overlay UI draws (Image, Text). A graphic draws inside its object's
// RectTransform; its colour alpha is multiplied by the enclosing canvas groups.
#include <memory>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/Component.h"
#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace eng {

class RectTransform;

// Quads a graphic hands to the overlay batcher, in the graphic's local space (canvas units, pivot at
// the origin); the batcher maps them to pixels and merges runs that share a texture.
struct UiQuad {
    glm::vec2 corners[4];  // bottom-left, top-left, top-right, bottom-right
    glm::vec2 uvs[4];
    Color color;
};
struct UiDrawList {
    struct Run { std::shared_ptr<Texture> texture; std::vector<UiQuad> quads; };
    std::vector<Run> runs;
    void Add(const std::shared_ptr<Texture>& tex, const UiQuad& q);
};

class Graphic : public Component {
public:
    Color color = Colors::White;
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // Appends this graphic's quads for a rectangle `rect` (x, y, w, h relative to the pivot) at
    // `pixelsPerUnit` screen pixels per canvas unit, with the group alpha already folded in `alpha`.
    virtual void Populate(UiDrawList& out, const glm::vec4& rect, float pixelsPerUnit, float alpha) = 0;
    // Quads laid out on the pixel grid (text) are moved onto whole pixels when drawn unrotated and
    // unscaled, so they stay sharp.
    virtual bool pixelSnap() const { return false; }
};

}  // namespace eng
