// The sky as the camera's gradient clear, solid background surfaces drawn after the scene, and
// one-byte glyph textures: cheaper drawing that must give the same pixels.
#include "RenderFixture.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

using namespace eng;
using rtest::Near;
using rtest::PixelAt;
using BackgroundTest = rtest::RenderTest;

namespace {
// A w x h quad at depth z in front of the camera, flat colour, unlit.
Object* Quad(const char* name, float w, float h, float z, Color c, int queue) {
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{-w / 2, -h / 2, 0}, {-w / 2, h / 2, 0}, {w / 2, h / 2, 0}, {w / 2, -h / 2, 0}});
    m->SetTriangles({0, 1, 2, 0, 2, 3});
    m->RecalculateNormals();
    m->RecalculateBounds();
    auto mat = Material::Create(c, false);
    mat->renderQueue = queue;
    auto* o = Object::Create(name);
    o->transform().SetPosition({0.f, 0.f, z});
    o->AddComponent<MeshRenderer>(m, mat);
    return o;
}
}  // namespace

TEST_F(BackgroundTest, GradientClearRunsFromBottomToTopColourBehindTheScene) {
    Camera* cam = MakeCamera();
    cam->clearFlags = ClearFlags::Gradient;
    cam->clearColor = {1.f, 0.f, 0.f, 1.f};
    cam->clearColorTop = {0.f, 0.f, 1.f, 1.f};
    Quad("Box", 1.f, 1.f, 0.f, {0.f, 1.f, 0.f, 1.f}, RenderQueue::Geometry);
    const auto px = Frame();
    const glm::ivec4 bottom = PixelAt(px, kW, kH, 2, 0), top = PixelAt(px, kW, kH, 2, kH - 1);
    const glm::ivec4 middle = PixelAt(px, kW, kH, 2, kH / 2);
    EXPECT_TRUE(Near(bottom, {255, 0, 0, 255}, 4)) << bottom.r << "," << bottom.g << "," << bottom.b;
    EXPECT_TRUE(Near(top, {0, 0, 255, 255}, 4)) << top.r << "," << top.g << "," << top.b;
    EXPECT_TRUE(Near(middle, {128, 0, 128, 255}, 4)) << middle.r << "," << middle.g << "," << middle.b;
    // The scene stays in front of the sky, which filled only what it left uncovered.
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2, kH / 2), {0, 255, 0, 255}));
}

TEST_F(BackgroundTest, SolidBackgroundDrawnAfterTheSceneStillLiesBehindIt) {
    struct Case {
        const char* what;
        int nearQueue, farQueue;
    };
    // Near-to-far and the enable order must not matter: depth decides, as with painting back to front.
    const Case cases[] = {
        {"scene in front of a background layer", RenderQueue::Geometry, RenderQueue::Background},
        {"nearer background layer over a farther one", RenderQueue::Background, RenderQueue::Background},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* cam = MakeCamera();
        Object* farQuad = Quad("Far", 100.f, 100.f, 20.f, {1.f, 0.f, 0.f, 1.f}, c.farQueue);
        Object* nearQuad = Quad("Near", 1.f, 1.f, 0.f, {0.f, 1.f, 0.f, 1.f}, c.nearQueue);
        const auto px = Frame();
        EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2, kH / 2), {0, 255, 0, 255}));
        EXPECT_TRUE(Near(PixelAt(px, kW, kH, 5, 5), {255, 0, 0, 255}));
        Object::Destroy(farQuad);
        Object::Destroy(nearQuad);
        Object::Destroy(&cam->object());
        Frame();
    }
}

TEST_F(BackgroundTest, AlphaTextureSamplesAsWhiteWithItsAlpha) {
    MakeCamera()->clearColor = {0.f, 0.f, 0.f, 1.f};
    // Left half opaque, right half clear.
    std::vector<std::uint8_t> a = {255, 0, 255, 0};
    auto tex = std::make_shared<Texture>(2, 2, a, TextureFormat::Alpha8);
    tex->filter = TextureFilter::Nearest;
    EXPECT_EQ(tex->pixels().size(), 4u);
    EXPECT_NEAR(tex->GetPixel(0, 0).a, 1.f, 1e-6f);
    EXPECT_NEAR(tex->GetPixel(1, 0).a, 0.f, 1e-6f);
    EXPECT_NEAR(tex->GetPixel(1, 0).r, 1.f, 1e-6f);
    auto* o = Object::Create("Sprite");
    auto* s = o->AddComponent<SpriteRenderer>();
    s->texture = tex;
    s->size = {4.f, 4.f};
    s->color = {1.f, 0.5f, 0.f, 1.f};
    const auto px = Frame();
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2 - 10, kH / 2), {255, 128, 0, 255}));  // tinted white
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2 + 10, kH / 2), {0, 0, 0, 255}));      // alpha 0: background
    tex->SetPixel(1, 0, {0.f, 0.f, 0.f, 1.f});
    tex->SetPixel(1, 1, {0.f, 0.f, 0.f, 1.f});  // only the alpha is kept
    tex->Apply();
    const auto px2 = Frame();
    EXPECT_TRUE(Near(PixelAt(px2, kW, kH, kW / 2 + 10, kH / 2), {255, 128, 0, 255}));
}

TEST_F(BackgroundTest, BackgroundHiddenBehindASolidRidgeIsSkippedWithoutGaps) {
    struct Case {
        const char* what;
        float ridgeWidth;  // a ridge narrower than the view cannot hide what lies beside it
    };
    const Case cases[] = {{"ridge across the view", 100.f}, {"ridge narrower than the view", 2.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* cam = MakeCamera();
        cam->clearFlags = ClearFlags::Gradient;
        cam->clearColor = cam->clearColorTop = {0.f, 0.f, 1.f, 1.f};
        // Whatever a skipped pixel shows is the frame before: make that frame magenta everywhere.
        Object* stale = Quad("Stale", 100.f, 100.f, -1.f, {1.f, 0.f, 1.f, 1.f}, RenderQueue::Geometry);
        Frame();
        stale->SetActive(false);  // at once: a destroyed object lasts to the end of the frame
        Object::Destroy(stale);
        // A ridge whose top edge lies on the view's centre line, and a farther one over the whole view.
        Object* ridge = Quad("Ridge", c.ridgeWidth, 100.f, 5.f, {0.f, 1.f, 0.f, 1.f}, RenderQueue::Background);
        ridge->transform().SetPosition({0.f, -50.f, 5.f});
        ridge->GetComponent<MeshRenderer>()->solidBelow = 50.f;
        Object* farther = Quad("Farther", 40.f, 4.f, 30.f, {1.f, 0.f, 0.f, 1.f}, RenderQueue::Background);
        farther->transform().SetPosition({0.f, 0.f, 30.f});  // straddles the ridge line
        const auto px = Frame();
        const int mid = kW / 2;
        EXPECT_TRUE(Near(PixelAt(px, kW, kH, mid, kH / 2 - 2), {0, 255, 0, 255})) << "just below the ridge line";
        EXPECT_TRUE(Near(PixelAt(px, kW, kH, mid, 0), {0, 255, 0, 255})) << "the ridge down to the bottom";
        EXPECT_TRUE(Near(PixelAt(px, kW, kH, mid, kH / 2 + 2), {255, 0, 0, 255})) << "the farther ridge above it";
        EXPECT_TRUE(Near(PixelAt(px, kW, kH, mid, kH - 1), {0, 0, 255, 255})) << "sky at the top";
        const glm::ivec4 beside = PixelAt(px, kW, kH, 5, 5);
        if (c.ridgeWidth > 50.f) EXPECT_TRUE(Near(beside, {0, 255, 0, 255}));
        else EXPECT_TRUE(Near(beside, {0, 0, 255, 255})) << "the sky beside a narrow ridge, not the frame before";
        Object::Destroy(ridge);
        Object::Destroy(farther);
        Object::Destroy(&cam->object());
        Frame();
    }
}
