// What reaches the pixels: sub-mesh materials, overlay images and text, screenshots, batching.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "RenderFixture.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace eng;
using rtest::Near;
using rtest::PixelAt;
using DrawTest = rtest::RenderTest;

namespace {
// A 4x2 quad in the x/y plane facing the camera: its left half is sub-mesh 0, its right half sub-mesh 1.
std::shared_ptr<Mesh> TwoPartQuad() {
    auto m = std::make_shared<Mesh>();
    // Vertices 2 and 3 lie on x = 0 and serve both halves, so the two sub-meshes meet at the seam
    // without a gap. A pixel to the left of the centre can then only be covered by sub-mesh 0, and
    // one to the right by sub-mesh 1.
    m->SetVertices({{-2, -1, 0}, {-2, 1, 0}, {0, 1, 0}, {0, -1, 0}, {2, 1, 0}, {2, -1, 0}});
    m->SetSubMeshCount(2);
    m->SetTriangles({0, 1, 2, 0, 2, 3}, 0);  // clockwise as seen from the camera
    m->SetTriangles({3, 2, 4, 3, 4, 5}, 1);
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

// Walks the RGBA bytes four at a time and counts the pixels within tol of colour. The alpha read
// back is ignored: 255 is put in its place, so callers pass 255 as the alpha of colour. An empty
// buffer counts as 0.
int CountPixels(const std::vector<std::uint8_t>& px, glm::ivec4 colour, int tol = 8) {
    int n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        if (Near({px[i], px[i + 1], px[i + 2], 255}, colour, tol)) ++n;
    return n;
}

// Returns the object and not the Canvas, because the tests hang their UI objects below its
// transform.
Object* MakeCanvas() {
    auto* o = Object::Create("Canvas");
    o->AddComponent<Canvas>();
    return o;
}
}  // namespace

TEST_F(DrawTest, EachSubMeshDrawsWithItsOwnMaterial) {
    MakeCamera();
    auto* o = Object::Create("Quad");
    auto* mr = o->AddComponent<MeshRenderer>();
    mr->mesh = TwoPartQuad();
    // The position in this list is the sub-mesh index: red goes to the left half, green to the
    // right.
    mr->SetSharedMaterials({Material::Create({1, 0, 0, 1}, false), Material::Create({0, 1, 0, 1}, false)});
    auto px = Frame();
    // The camera at z = -10 sees the quad around the screen centre.
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2 - 20, kH / 2), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2 + 20, kH / 2), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, 5, 5), {0, 0, 0, 255}));  // clear colour outside
    // One draw call per sub-mesh, since the two halves use different materials and can't be
    // merged.
    EXPECT_EQ(display->lastDrawCalls(), 2);

    // Turned around, its back faces are culled: nothing is left.
    o->transform().SetEulerAngles({0, 180, 0});
    px = Frame();
    // The sampled point still lies inside the outline of the turned quad, now on the half that was
    // at the right. Black here therefore comes from culling and not from the quad having moved out
    // of the way.
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2 - 20, kH / 2), {0, 0, 0, 255}));
}

TEST_F(DrawTest, LitSurfaceFacingTheLightIsBrighterThanOneFacingAway) {
    MakeCamera();
    Lighting().direction = {0.f, 0.f, 1.f};  // travelling away from the camera: lights faces towards it
    Lighting().ambient = {0.2f, 0.2f, 0.2f, 1.f};
    Lighting().lightColor = {0.8f, 0.8f, 0.8f, 1.f};
    auto* o = Object::Create("Box");
    o->AddComponent<MeshRenderer>(Mesh::Box({2, 2, 2}), Material::Create({1, 1, 1, 1}, true));
    auto px = Frame();
    // The face towards the camera gets ambient plus full light: 0.2 + 0.8 = 1.0, so 255.
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2, kH / 2), {255, 255, 255, 255}));
    Lighting().direction = {0.f, 0.f, -1.f};
    px = Frame();
    // With the light reversed, the same face gets no direct light and keeps the ambient part: 0.2
    // * 255 = 51.
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2, kH / 2), {51, 51, 51, 255}));
    // The test wrote straight into the scene lighting, so it puts the defaults back. The checks
    // above are EXPECTs, which don't leave the test, so this line also runs after a failed one.
    Lighting() = SceneLighting{};
}

TEST_F(DrawTest, BadIndicesDropOnlyThatSubMesh) {
    MakeCamera();
    auto mesh = TwoPartQuad();
    // The mesh has six vertices, so index 99 points past the end. Sub-mesh 0 is left as it was and
    // must still draw.
    mesh->SetTriangles({3, 2, 99}, 1);
    auto* mr = Object::Create("Quad")->AddComponent<MeshRenderer>();
    mr->mesh = mesh;
    mr->SetSharedMaterials({Material::Create({1, 0, 0, 1}, false), Material::Create({0, 1, 0, 1}, false)});
    auto px = Frame();
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2 - 20, kH / 2), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2 + 20, kH / 2), {0, 0, 0, 255}));
}

// The lit share alone can't tell which end the bar grows from: 0.25 from origin 0 and 0.25 from
// origin 1 light the same number of pixels. rightSideLit settles it by looking near the right
// edge.
struct FillCase { float amount; int origin; float expected; bool rightSideLit; };

TEST_F(DrawTest, FilledImageCoversItsFractionOfTheScreen) {
    MakeCamera();
    auto* canvas = MakeCanvas();
    auto* o = Object::Create("Bar", &canvas->transform());
    // Stretched over the whole canvas, so the lit share of the screen equals the fill amount.
    o->AddComponent<RectTransform>()->SetStretch();
    auto* img = o->AddComponent<Image>();
    img->type = ImageType::Filled;
    // Covers both ends of the range and a value past it: 1.7 must give the same full bar as 1.0,
    // not more.
    const FillCase cases[] = {{0.f, 0, 0.f, false}, {0.25f, 0, 0.25f, false}, {0.5f, 0, 0.5f, false},
                              {1.f, 0, 1.f, true}, {0.25f, 1, 0.25f, true}, {1.7f, 0, 1.f, true}};
    for (const FillCase& c : cases) {
        img->fillAmount = c.amount;
        img->fillOrigin = c.origin;
        auto px = Frame();
        const float lit = static_cast<float>(CountPixels(px, {255, 255, 255, 255})) / (kW * kH);
        // The tolerance is one column of pixels: kH pixels out of kW * kH is 1 / kW.
        EXPECT_NEAR(lit, c.expected, 1.f / kW) << "fill " << c.amount << " origin " << c.origin;
        EXPECT_EQ(Near(PixelAt(px, kW, kH, kW - 2, kH / 2), {255, 255, 255, 255}), c.rightSideLit)
            << "fill " << c.amount << " origin " << c.origin;
    }
}

TEST_F(DrawTest, CanvasGroupAlphaFadesEverythingBelowIt) {
    MakeCamera();
    auto* canvas = MakeCanvas();
    auto* group = Object::Create("Group", &canvas->transform());
    group->AddComponent<RectTransform>()->SetStretch();
    // The group sits on the parent and the image on its child, so the alpha has to be handed down
    // the hierarchy to show at all.
    auto* g = group->AddComponent<CanvasGroup>();
    auto* child = Object::Create("Image", &group->transform());
    child->AddComponent<RectTransform>()->SetStretch();
    child->AddComponent<Image>();
    // A white image over the black clear colour turns alpha directly into grey: 0.5 * 255 = 127.5,
    // which is about 128.
    const std::pair<float, int> cases[] = {{1.f, 255}, {0.5f, 128}, {0.f, 0}};
    for (auto [alpha, grey] : cases) {
        g->alpha = alpha;
        auto px = Frame();
        EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2, kH / 2), {grey, grey, grey, 255}, 2)) << "alpha " << alpha;
    }
}

TEST_F(DrawTest, AnchoredRectLandsWhereItsAnchorsSay) {
    MakeCamera();
    auto* canvas = MakeCanvas();  // 1920x1080 reference on 320x180: 6 units per pixel
    auto* o = Object::Create("Corner", &canvas->transform());
    auto* rt = o->AddComponent<RectTransform>();
    // At 6 units per pixel, 600 x 300 units are 100 x 50 pixels. In the corner they cover columns
    // 220 to 319 and rows 130 to 179, with row 0 at the bottom.
    rt->SetAnchored({1.f, 1.f}, {600.f, 300.f});  // top-right corner, 100x50 pixels
    o->AddComponent<Image>()->color = {0, 0, 1, 1};
    auto px = Frame();
    // The exact count holds only if the edges fall on pixel borders, with no half-covered pixels
    // along them.
    EXPECT_EQ(CountPixels(px, {0, 0, 255, 255}), 100 * 50);
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW - 1, kH - 1), {0, 0, 255, 255}));
    // Column kW - 101 = 219 is the first one to the left of the rectangle.
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW - 101, kH - 1), {0, 0, 0, 255}));
    // Screen points are in pixels with the same origin as PixelAt, not in canvas units: x = 270 is
    // inside the rectangle, x = 170 is outside.
    EXPECT_TRUE(rt->ContainsScreenPoint({kW - 50.f, kH - 25.f}));
    EXPECT_FALSE(rt->ContainsScreenPoint({kW - 150.f, kH - 25.f}));
    // The canvas object itself carries no Image, so the ray must report one hit: the image on the
    // corner object.
    auto hits = canvas->GetComponent<Canvas>()->RaycastAll({kW - 50.f, kH - 25.f});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], o->GetComponent<Image>());
}

TEST_F(DrawTest, TextDrawsGlyphPixelsAndNothingWhenEmpty) {
    MakeCamera();
    auto* canvas = MakeCanvas();
    auto* o = Object::Create("Label", &canvas->transform());
    o->AddComponent<RectTransform>()->SetStretch();
    auto* t = o->AddComponent<Text>();
    t->fontSize = 150.f;
    t->font = Font::DefaultBold();
    ASSERT_NE(t->font, nullptr);
    t->text = "RIDGERUN";
    auto px = Frame();
    // Counts whatever isn't nearly black, so soft glyph edges count as ink too.
    const int lit = static_cast<int>(px.size() / 4) - CountPixels(px, {0, 0, 0, 255}, 20);
    EXPECT_GT(lit, 500);
    // The upper limit, a quarter of the screen, catches glyphs drawn as solid boxes, which the
    // lower limit would let through.
    EXPECT_LT(lit, kW * kH / 4);
    // Centred: as much ink left of the middle as right of it, within a few percent.
    int left = 0, right = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (PixelAt(px, kW, kH, x, y).r > 128) (x < kW / 2 ? left : right)++;
    // Accepts a left share from 0.44 to 0.56. If no pixel were bright enough, 0 / 0 would give
    // NaN, and EXPECT_NEAR fails on that as well.
    EXPECT_NEAR(static_cast<float>(left) / (left + right), 0.5f, 0.06f);

    t->text.clear();
    px = Frame();
    // Tolerance 0: after the text is cleared, each pixel must have exactly the clear colour.
    EXPECT_EQ(CountPixels(px, {0, 0, 0, 255}, 0), kW * kH);
}

TEST_F(DrawTest, ScreenshotIsAPngOfTheFrame) {
    MakeCamera()->clearColor = {0.f, 0.5f, 1.f, 1.f};
    const std::string path = ::testing::TempDir() + "render_screenshot.png";
    // Removes a picture left by an earlier run, so that the load below can't succeed on an old
    // file.
    std::remove(path.c_str());
    EXPECT_FALSE(display->SaveScreenshot(path));  // nothing rendered yet
    Frame();
    ASSERT_TRUE(display->SaveScreenshot(path));
    auto tex = Texture::Load(path);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), kW);
    EXPECT_EQ(tex->height(), kH);
    // The frame holds nothing but the clear colour, so the place of the sampled pixel doesn't
    // matter.
    const Color c = tex->GetPixel(10, 10);
    EXPECT_NEAR(c.r, 0.f, 0.01f);
    // 0.5 can't be stored exactly in eight bits: 127 / 255 is 0.498 and 128 / 255 is 0.502, both
    // within the tolerance.
    EXPECT_NEAR(c.g, 0.5f, 0.01f);
    EXPECT_NEAR(c.b, 1.f, 0.01f);
    EXPECT_FALSE(display->SaveScreenshot("/nonexistent-dir/x.png"));
}

TEST_F(DrawTest, SpritesSharingATextureBatchIntoOneDraw) {
    MakeCamera();
    // One texture object is shared by all the sprites, which is what lets them go into a single
    // batch.
    auto tex = Texture::Solid(4, 4, {1, 1, 0, 1});
    for (int i = 0; i < 50; ++i) {
        auto* o = Object::Create("Sprite");
        // x runs from -4 to 3.84 and z cycles through 0 to 4, so the batch has to hold together
        // across five depths. Sprite 25 lands at x = -4 + 0.16 * 25 = 0 and z = 0, which is the
        // centre pixel checked below.
        o->transform().SetPosition({-4.f + 0.16f * static_cast<float>(i), 0.f, static_cast<float>(i % 5)});
        auto* s = o->AddComponent<SpriteRenderer>();
        s->texture = tex;
        s->size = {0.3f, 0.3f};
    }
    auto px = Frame();
    EXPECT_EQ(display->lastDrawCalls(), 1);
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2, kH / 2), {255, 255, 0, 255}, 8));
}

TEST_F(DrawTest, TransparentSurfacesBlendBackToFront) {
    MakeCamera();
    auto add = [](float z, Color c) {
        auto* o = Object::Create("Pane");
        o->transform().SetPosition({0, 0, z});
        auto mat = Material::Create(c, false);
        mat->SetTransparent(true);
        o->AddComponent<MeshRenderer>(Mesh::Quad({4, 4}), mat);
    };
    // The near pane is created first on purpose: drawing in order of creation would put blue over
    // red and give (64,0,128), so the check at the end fails unless the panes are sorted by depth.
    add(-1.f, {1, 0, 0, 0.5f});  // near: red over blue
    add(1.f, {0, 0, 1, 0.5f});
    auto px = Frame();
    // Blue first over black gives (0,0,128); red over that gives (128,0,64).
    EXPECT_TRUE(Near(PixelAt(px, kW, kH, kW / 2, kH / 2), {128, 0, 64, 255}, 3));
}

TEST_F(DrawTest, ReferenceImageMatches) {
    // A fixed little scene; llvmpipe renders it the same on every run.
    auto* cam = MakeCamera({0.f, 2.f, -8.f});
    cam->transform().SetEulerAngles({12.f, 0.f, 0.f});
    cam->clearColor = {0.3f, 0.5f, 0.8f, 1.f};
    auto* ground = Object::Create("Ground");
    ground->transform().SetPosition({0, -1.5f, 2});
    ground->AddComponent<MeshRenderer>(Mesh::Box({20, 1, 8}), Material::Create({0.35f, 0.6f, 0.25f, 1}));
    auto* box = Object::Create("Box");
    box->transform().SetEulerAngles({0, 35, 0});
    box->AddComponent<MeshRenderer>(Mesh::Box({1.5f, 1.5f, 1.5f}), Material::Create({0.8f, 0.3f, 0.2f, 1}));
    auto* ball = Object::Create("Ball");
    ball->transform().SetPosition({2.5f, 0, 0});
    ball->AddComponent<MeshRenderer>(Mesh::Sphere(0.8f), Material::Create({0.9f, 0.9f, 0.2f, 1}));
    auto* canvas = MakeCanvas();
    auto* label = Object::Create("Label", &canvas->transform());
    label->AddComponent<RectTransform>()->SetAnchored({0.5f, 1.f}, {1800.f, 200.f});
    auto* t = label->AddComponent<Text>();
    t->text = "Reference";
    t->fontSize = 100.f;
    auto px = Frame();

    const std::string ref = rtest::DataDir() + "/../tests/fixtures/render/reference.png";
    // When the variable is set, the frame just drawn becomes the reference and is then loaded and
    // compared like any other, so such a run proves the save and load but not the picture.
    if (std::getenv("RIDGE_UPDATE_REFERENCE")) {
        ASSERT_TRUE(display->SaveScreenshot(ref));
    }
    auto expected = Texture::Load(ref);
    ASSERT_NE(expected, nullptr) << "missing " << ref << " (run once with RIDGE_UPDATE_REFERENCE=1)";
    ASSERT_EQ(expected->width(), kW);
    ASSERT_EQ(expected->height(), kH);
    int off = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Color e = expected->GetPixel(x, y);
            // GetPixel gives floats from 0 to 1. Rounding brings back the stored byte, where plain
            // truncation could end up one lower.
            const glm::ivec4 want(std::lround(e.r * 255), std::lround(e.g * 255), std::lround(e.b * 255), 255);
            if (!Near(PixelAt(px, kW, kH, x, y), want, 6)) ++off;
        }
    // Allows one pixel in 200 to be off by more than 6 in some channel: 288 of the 320x180 pixels.
    EXPECT_LE(off, kW * kH / 200) << "pixels differing from the reference";
}

TEST_F(DrawTest, ParticlesTrailsAndWorldTextDrawAndStopWhenDisabled) {
    MakeCamera();
    struct Case { const char* name; std::function<Component*(Object*)> make; };
    const Case cases[] = {
        {"particles", [](Object* o) {
             auto* ps = o->AddComponent<ParticleSystem>();
             ps->rateOverTime = 0.f;
             // One burst of 30 particles at time 0. With no speed and a flat 3 x 3 box they stay
             // spread out in front of the camera.
             ps->bursts = {{0.f, 30, 1, 0.f}};
             ps->startSpeed = FloatRange(0.f);
             ps->startSize = FloatRange(1.f);
             ps->shape = EmitShape::Box;
             ps->shapeBoxSize = {3.f, 3.f, 0.f};
             return ps;
         }},
        {"trail", [](Object* o) {
             auto* tr = o->AddComponent<TrailRenderer>();
             tr->widthMultiplier = 0.5f;
             // Ten seconds is far longer than these few frames last, so no trail point expires
             // before the picture is taken.
             tr->time = 10.f;
             return tr;
         }},
        {"text", [](Object* o) {
             auto* t = o->AddComponent<TextRenderer>();
             t->text = "GO";
             t->size = 2.f;
             return t;
         }},
    };
    for (const Case& c : cases) {
        auto* o = Object::Create(c.name);
        o->transform().SetPosition({-2.f, 0.f, 0.f});
        Component* comp = c.make(o);
        // Runs a frame at x = -2 before the move, so that the trail has a point there. Without it
        // the trail would start at x = 2 and have no length to draw.
        engine->Frame(0);
        o->transform().SetPosition({2.f, 0.f, 0.f});  // the trail needs some way behind it
        auto px = Frame(2);
        // Counts the pixels that differ from black, so the check works for all three cases
        // whatever colour they draw in.
        const int lit = kW * kH - CountPixels(px, {0, 0, 0, 255}, 10);
        EXPECT_GT(lit, 100) << c.name;
        comp->SetEnabled(false);
        px = Frame();
        EXPECT_EQ(CountPixels(px, {0, 0, 0, 255}, 0), kW * kH) << c.name;
        // Removes the object so that it can't add pixels to the next case.
        Object::Destroy(o);
    }
}

TEST_F(DrawTest, WavingMaterialMovesOverTimeAndStillOneIsStill) {
    MakeCamera();
    auto* o = Object::Create("Flag");
    o->transform().SetEulerAngles({0.f, 60.f, 0.f});  // seen at an angle, depth changes show
    auto mat = Material::Create({1, 1, 1, 1}, false);
    // Drawn from both sides, so a part of the waving quad that turns its back to the camera
    // doesn't vanish.
    mat->cull = CullMode::Off;
    o->AddComponent<MeshRenderer>(Mesh::Quad({4.f, 2.f}), mat);
    for (float amplitude : {0.f, 0.5f}) {
        mat->waveAmplitude = amplitude;
        // The speed is the same in both passes, so the amplitude alone decides whether the picture
        // moves.
        mat->SetFloat("_Speed", 6.f);
        const auto a = Frame();
        const auto b = Frame(10);
        // Compares the whole pixel buffers: with amplitude 0 the two must be identical, with 0.5
        // they must differ somewhere.
        EXPECT_EQ(a == b, amplitude == 0.f) << "amplitude " << amplitude;
    }
}
