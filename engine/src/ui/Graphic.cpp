/*
 * Builds the textured quads that images, raw images and texts add to a draw list. Each Populate
 * takes a rectangle as x, y, width and height, multiplies the graphic's alpha by the one passed
 * in, and returns early if nothing would show. The quads go through UiDrawList::Add, which joins
 * neighbours with the same texture into one run. Rounded panels share one generated texture and
 * are drawn as nine slices.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "engine/render/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace eng {

void UiDrawList::Add(const std::shared_ptr<Texture>& tex, const UiQuad& q) {
    // Only the last run is compared, which keeps the draw order: textures A, A, B, A give three
    // runs, not two.
    if (runs.empty() || runs.back().texture != tex) runs.push_back({tex, {}});
    runs.back().quads.push_back(q);
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

namespace {
UiQuad MakeQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c) {
    UiQuad q;
    q.corners[0] = {x0, y0}; q.corners[1] = {x0, y1}; q.corners[2] = {x1, y1}; q.corners[3] = {x1, y0};
    q.uvs[0] = {u0, v0}; q.uvs[1] = {u0, v1}; q.uvs[2] = {u1, v1}; q.uvs[3] = {u1, v0};
    q.color = c;
    return q;
}

// The colour the texture shows everywhere over a small uv rectangle (bilinear neighbours included),
// if it is one opaque colour. Lets a sliced image draw its centre untextured and unblended, which is
// most of a panel's pixels.
bool UniformOpaque(const Texture& tex, float u0, float v0, float u1, float v1, Color& out) {
    constexpr int kMaxTexels = 64;
    const int w = tex.width(), h = tex.height();
    if (w <= 0 || h <= 0 || tex.pixels().empty()) return false;
    // Texel centres lie half a texel in, so floor and ceil of t * n - 0.5 give the two texels that
    // bilinear filtering mixes. With n = 64 and t = 0.5 that is 31.5, hence texels 31 and 32.
    const auto lo = [](float t, int n) { return std::clamp(static_cast<int>(std::floor(t * n - 0.5f)), 0, n - 1); };
    const auto hi = [](float t, int n) { return std::clamp(static_cast<int>(std::ceil(t * n - 0.5f)), 0, n - 1); };
    const int x0 = lo(std::min(u0, u1), w), x1 = hi(std::max(u0, u1), w);
    const int y0 = lo(std::min(v0, v1), h), y1 = hi(std::max(v0, v1), h);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxTexels) return false;
    const Color c = tex.GetPixel(x0, y0);
    // A see-through centre is refused because the caller drops the texture's alpha and uses only
    // the tint's.
    if (c.a < 1.f) return false;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (tex.GetPixel(x, y) != c) return false;
    out = c;
    return true;
}

std::shared_ptr<Texture> RoundedTexture() {
    // 64x64 white rounded square; 32-texel corners, so borders are 32 texels.
    static std::shared_ptr<Texture> t = [] {
        constexpr int n = 64;
        constexpr float r = 31.5f;
        auto tex = Texture::Solid(n, n, Colors::White);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float cx = x < n / 2 ? r : n - 1 - r, cy = y < n / 2 ? r : n - 1 - r;
                const float dx = std::max(0.f, std::abs(x - cx) - 0.f), dy = std::max(0.f, std::abs(y - cy));
                const bool corner = (x < n / 2 ? x < r : x > n - 1 - r) && (y < n / 2 ? y < r : y > n - 1 - r);
                float a = 1.f;
                // Alpha falls from 1 to 0 over about one texel around the circle, which smooths
                // the edge. Texel (10, 10) is 30.4 from the centre and gets 1, (9, 9) is 31.8 away
                // and gets about 0.18, and (0, 0) is 44.5 away and gets 0.
                if (corner) a = std::clamp(r + 0.5f - std::hypot(dx, dy), 0.f, 1.f);
                tex->SetPixel(x, y, {1.f, 1.f, 1.f, a});
            }
        tex->Apply();
        tex->name = "rounded";
        return tex;
    }();
    return t;
}
}  // namespace

// ---- Image ------------------------------------------------------------------------------------------

void Image::SetRounded(float radius) {
    sprite = RoundedTexture();
    type = ImageType::Sliced;
    border = glm::vec4(32.f);
    // The border is 32 texels, so the scale makes a corner exactly radius canvas units wide:
    // radius 8 gives 0.25, and 32 * 0.25 = 8. A negative radius counts as 0.
    borderScale = std::max(0.f, radius) / 32.f;
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite) return;
    // Only the part of the sprite shown by uvRect counts: a 128 texel wide sprite with uvRect.z =
    // 0.5 becomes 64 wide.
    rt->sizeDelta = {sprite->width() * uvRect.z, sprite->height() * uvRect.w};
}

void Image::Populate(UiDrawList& out, const glm::vec4& rect, float, float alpha) {
    const std::shared_ptr<Texture> tex = sprite ? sprite : Texture::White();
    Color c = color;
    c.a *= alpha;
    if (c.a <= 0.f) return;
    float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.z, y1 = rect.y + rect.w;
    float u0 = uvRect.x, v0 = uvRect.y, u1 = uvRect.x + uvRect.z, v1 = uvRect.y + uvRect.w;
    if (preserveAspect && sprite && sprite->height() > 0 && rect.w > 0.f) {
        const float ta = (sprite->width() * uvRect.z) / (sprite->height() * uvRect.w);
        const float ra = rect.z / rect.w;
        // Fits the image inside the rectangle and centres it. A square sprite in a 200 x 100
        // rectangle has ta = 1 and ra = 2, so w = 100 and x0 moves in by 50.
        if (ra > ta) { const float w = rect.w * ta; x0 += (rect.z - w) * 0.5f; x1 = x0 + w; }
        else { const float h = rect.z / ta; y0 += (rect.w - h) * 0.5f; y1 = y0 + h; }
    }
    switch (type) {
    case ImageType::Simple:
        out.Add(tex, MakeQuad(x0, y0, x1, y1, u0, v0, u1, v1, c));
        break;
    case ImageType::Filled: {
        const float f = std::clamp(fillAmount, 0.f, 1.f);
        if (f <= 0.f) return;
        if (fillMethod == FillMethod::Horizontal) {
            // Position and texture coordinate are cut by the same fraction, so the image is
            // trimmed rather than squeezed. With f = 0.25, a width of 200 and u from 0 to 1, x1
            // becomes x0 + 50 and u1 becomes 0.25.
            if (fillOrigin == 0) { x1 = x0 + (x1 - x0) * f; u1 = u0 + (u1 - u0) * f; }
            else { x0 = x1 - (x1 - x0) * f; u0 = u1 - (u1 - u0) * f; }
        } else {
            if (fillOrigin == 0) { y1 = y0 + (y1 - y0) * f; v1 = v0 + (v1 - v0) * f; }
            else { y0 = y1 - (y1 - y0) * f; v0 = v1 - (v1 - v0) * f; }
        }
        out.Add(tex, MakeQuad(x0, y0, x1, y1, u0, v0, u1, v1, c));
        break;
    }
    case ImageType::Sliced: {
        const float tw = static_cast<float>(std::max(1, tex->width())), th = static_cast<float>(std::max(1, tex->height()));
        // Border sizes in canvas units, shrunk together when the rectangle is smaller than them.
        float bl = border.x * borderScale, bb = border.y * borderScale, br = border.z * borderScale, bt = border.w * borderScale;
        const float w = x1 - x0, h = y1 - y0;
        // Each axis shrinks on its own. Borders of 32 + 32 in a width of 40 give k = 0.625 and 20
        // each, which leaves a centre column of zero width that the loop skips.
        if (bl + br > w && bl + br > 0.f) { const float k = w / (bl + br); bl *= k; br *= k; }
        if (bb + bt > h && bb + bt > 0.f) { const float k = h / (bb + bt); bb *= k; bt *= k; }
        const float xs[4] = {x0, x0 + bl, x1 - br, x1};
        const float ys[4] = {y0, y0 + bb, y1 - bt, y1};
        // The texture cuts use the unscaled border, so a shrunk corner still shows its whole piece
        // of the texture. A 32 texel border on a 64 texel texture with a full uvRect puts both
        // inner cuts at 0.5.
        const float us[4] = {u0, u0 + border.x / tw * uvRect.z, u1 - border.z / tw * uvRect.z, u1};
        const float vs[4] = {v0, v0 + border.y / th * uvRect.w, v1 - border.w / th * uvRect.w, v1};
        Color centre;
        const bool plainCentre = UniformOpaque(*tex, us[1], vs[1], us[2], vs[2], centre);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] - xs[i] <= 0.f || ys[j + 1] - ys[j] <= 0.f) continue;
                if (i == 1 && j == 1 && plainCentre) {
                    // The white texture carries no colour, so the centre's own colour moves into
                    // the tint. Its alpha was found to be 1, which leaves c.a unchanged.
                    const Color cc(c.r * centre.r, c.g * centre.g, c.b * centre.b, c.a);
                    out.Add(Texture::White(), MakeQuad(xs[1], ys[1], xs[2], ys[2], 0.5f, 0.5f, 0.5f, 0.5f, cc));
                    continue;
                }
                out.Add(tex, MakeQuad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], c));
            }
        break;
    }
    }
}

void RawImage::Populate(UiDrawList& out, const glm::vec4& rect, float, float alpha) {
    Color c = color;
    c.a *= alpha;
    if (c.a <= 0.f) return;
    out.Add(texture ? texture : Texture::White(),
            MakeQuad(rect.x, rect.y, rect.x + rect.z, rect.y + rect.w, uvRect.x, uvRect.y, uvRect.x + uvRect.z, uvRect.y + uvRect.w, c));
}

// ---- Text -------------------------------------------------------------------------------------------

namespace {
// Glyphs are laid out at whole pixel sizes from 1 to 512: font size 15 at scale 1.5 is 22.5 and
// rounds to 23.
int PixelSize(float fontSize, float ppu) { return std::clamp(static_cast<int>(std::lround(fontSize * ppu)), 1, 512); }
}

glm::vec2 Text::PreferredSize() const {
    std::shared_ptr<Font> f = font ? font : Font::Default();
    if (!f) return {0.f, 0.f};
    const Canvas* cv = GetComponentInParent<Canvas>();
    const float ppu = cv ? cv->scaleFactor() : 1.f;
    // Measures at the same pixel size that Populate uses for the canvas scale, so the rounding
    // agrees, then divides back to canvas units. Wrapping is off, so the width is that of the
    // unwrapped text.
    const Font::Layout lay = f->LayoutText(text, PixelSize(fontSize, ppu), {0.f, 0.f}, TextAlignment::LowerLeft, false, lineSpacing);
    return lay.size / ppu;
}

void Text::Populate(UiDrawList& out, const glm::vec4& rect, float ppu, float alpha) {
    if (text.empty()) return;
    std::shared_ptr<Font> f = font ? font : Font::Default();
    if (!f) return;
    Color c = color;
    c.a *= alpha;
    if (c.a <= 0.f) return;
    const int px = PixelSize(fontSize, ppu);
    // The layout works in pixels: the rectangle is scaled up by ppu and each glyph back down by
    // inv. At ppu 2 a 100 unit wide rectangle is laid out as 200 pixels, and a glyph at pixel 30
    // lands 15 units from the left edge.
    const Font::Layout lay = f->LayoutText(text, px, glm::vec2(rect.z, rect.w) * ppu, alignment, wrap, lineSpacing);
    const float inv = 1.f / ppu;
    for (const GlyphQuad& q : lay.quads) {
        const float x0 = rect.x + q.rect.x * inv, y0 = rect.y + q.rect.y * inv;
        // The page is asked for per glyph, so text spread over several atlas pages starts a new
        // run at each change of page.
        out.Add(f->AtlasPage(px, q.page),
                MakeQuad(x0, y0, x0 + q.rect.z * inv, y0 + q.rect.w * inv, q.uv.x, q.uv.y, q.uv.z, q.uv.w, c));
    }
}

}  // namespace eng
