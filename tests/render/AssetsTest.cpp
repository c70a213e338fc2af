// Meshes, textures and fonts as data: shapes wind outwards, bad files are reported, text lays out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include <glm/geometric.hpp>

#include "RenderFixture.h"
#include "engine/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

using namespace eng;

namespace {
// Collects error lines while alive.
struct ErrorLog {
    int id;
    std::vector<std::string> lines;
    ErrorLog() {
        Log::SetConsole(false);
        id = Log::AddSink([this](LogLevel l, std::string_view m) {
            if (l >= LogLevel::Warning) lines.emplace_back(m);
        });
    }
    ~ErrorLog() {
        Log::RemoveSink(id);
        Log::SetConsole(true);
    }
};
}  // namespace

TEST(MeshShapes, FrontFacesPointOutOfEveryShape) {
    // Front faces wind clockwise on screen, so cross(b - a, c - a) must point away from the centre;
    // a shape wound the other way would be culled from the outside.
    const std::pair<const char*, std::shared_ptr<Mesh>> shapes[] = {
        {"box", Mesh::Box({1.f, 2.f, 3.f})},
        {"cylinder", Mesh::Cylinder(0.5f, 0.4f, 12)},
        {"sphere", Mesh::Sphere(1.f, 10)},
    };
    for (const auto& [name, m] : shapes) {
        const auto& v = m->vertices();
        const auto& t = m->triangles(0);
        ASSERT_FALSE(t.empty()) << name;
        int inward = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            const glm::vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
            const glm::vec3 n = glm::cross(b - a, c - a);
            if (glm::length(n) < 1e-6f) continue;  // degenerate pole triangles
            if (glm::dot(n, (a + b + c) / 3.f) <= 0.f) ++inward;
        }
        EXPECT_EQ(inward, 0) << name;
        // Given normals agree with the winding.
        const auto& normals = m->normals();
        ASSERT_EQ(normals.size(), v.size()) << name;
        for (size_t i = 0; i < v.size(); ++i) EXPECT_GT(glm::dot(normals[i], v[i]), 0.f) << name << " vertex " << i;
    }
}

TEST(MeshShapes, RecalculatedNormalsAndBounds) {
    Mesh m;
    // One upward-facing quad (front seen from above): normals must point up.
    m.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    m.SetTriangles({0, 1, 2, 0, 2, 3});
    m.RecalculateNormals();
    m.RecalculateBounds();
    for (const glm::vec3& n : m.normals()) EXPECT_NEAR(n.y, 1.f, 1e-6f);
    EXPECT_EQ(m.bounds().center, glm::vec3(0.5f, 0.f, 0.5f));
    EXPECT_EQ(m.bounds().size, glm::vec3(1.f, 0.f, 1.f));
    m.SetTriangles({0, 1}, 0);  // not whole triangles: the extra index is dropped
    EXPECT_TRUE(m.triangles(0).empty());
}

TEST(TextureFiles, DamagedOrMissingFilesLogAndGiveNothing) {
    ErrorLog log;
    EXPECT_EQ(Texture::Load("/nonexistent/nothing.png"), nullptr);
    const std::string bad = ::testing::TempDir() + "damaged.png";
    {
        std::ofstream f(bad, std::ios::binary);
        f << "\x89PNG\r\n\x1a\n this is not a picture";
    }
    EXPECT_EQ(Texture::Load(bad), nullptr);
    EXPECT_EQ(log.lines.size(), 2u);
    std::remove(bad.c_str());
    // Pixels of the wrong size are replaced, not read past.
    Texture t(4, 4, std::vector<std::uint8_t>(3, 0));
    EXPECT_EQ(t.pixels().size(), 64u);
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST(TextureFiles, PixelsRoundTripThroughSetAndGet) {
    auto t = Texture::Solid(3, 2, {0, 0, 0, 1});
    t->SetPixel(2, 1, {1.f, 0.5f, 0.f, 1.f});
    t->SetPixel(9, 9, {1, 1, 1, 1});  // outside: ignored
    const Color c = t->GetPixel(2, 1);
    EXPECT_NEAR(c.g, 0.5f, 0.003f);
    EXPECT_EQ(t->GetPixel(0, 0), Color(0, 0, 0, 1));
    EXPECT_EQ(ColorFromHex("#FF8000"), Color(1.f, 128 / 255.f, 0.f, 1.f));
    EXPECT_EQ(ColorFromHex("zz", Colors::Red), Colors::Red);
}

TEST(TextureFiles, SharedSoftCircleIsOneDiscWhileAlive) {
    auto a = Texture::SharedSoftCircle(16);
    auto b = Texture::SharedSoftCircle(16);
    auto other = Texture::SharedSoftCircle(8);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), other.get());
    EXPECT_EQ(other->width(), 8);
    // The same picture as an own disc.
    auto own = Texture::SoftCircle(16);
    EXPECT_EQ(a->pixels(), own->pixels());
    // Once nobody holds it, the next caller gets a fresh one rather than a dangling one.
    a.reset();
    b.reset();
    auto again = Texture::SharedSoftCircle(16);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pixels(), own->pixels());
}

class FontLayout : public ::testing::Test {
protected:
    void SetUp() override {
        Files::SetAssetsPath(rtest::DataDir());
        font = Font::Load(Files::Asset("fonts/DejaVuSans.ttf"));
        ASSERT_NE(font, nullptr);
    }
    std::shared_ptr<Font> font;
};

TEST_F(FontLayout, WrapsWordsAndBreaksLines) {
    const float word = std::max({font->MeasureLine("alpha", 20), font->MeasureLine("beta", 20), font->MeasureLine("gamma", 20)}) + 1.f;
    auto one = font->LayoutText("alpha beta gamma", 20, {1000.f, 100.f}, TextAlignment::UpperLeft, true);
    EXPECT_EQ(one.lines, 1);
    auto wrapped = font->LayoutText("alpha beta gamma", 20, {word, 100.f}, TextAlignment::UpperLeft, true);
    EXPECT_EQ(wrapped.lines, 3);  // one word per line
    EXPECT_LE(wrapped.size.x, word);
    auto tooLong = font->LayoutText("alphabetagamma", 20, {word, 100.f}, TextAlignment::UpperLeft, true);
    EXPECT_GE(tooLong.lines, 2);  // a word wider than the box breaks inside itself
    EXPECT_LE(tooLong.size.x, word);
    auto broken = font->LayoutText("a\nb\nc", 20, {1000.f, 100.f}, TextAlignment::UpperLeft, false);
    EXPECT_EQ(broken.lines, 3);
    EXPECT_EQ(broken.quads.size(), 3u);
    // Malformed UTF-8 still lays out (as replacement glyphs) instead of running off the string.
    auto bad = font->LayoutText(std::string("ok\xC3", 3), 20, {1000.f, 100.f}, TextAlignment::UpperLeft, false);
    EXPECT_GE(bad.quads.size(), 2u);
}

struct AlignCase { TextAlignment align; float expectX; float expectTop; };

TEST_F(FontLayout, AlignsInsideTheBox) {
    const glm::vec2 box(400.f, 200.f);
    auto left = font->LayoutText("Hi", 32, box, TextAlignment::UpperLeft, false);
    const float w = font->MeasureLine("Hi", 32);
    const float h = static_cast<float>(font->LineHeight(32));
    const AlignCase cases[] = {
        {TextAlignment::UpperLeft, 0.f, box.y},
        {TextAlignment::MiddleCenter, (box.x - w) / 2, (box.y + h) / 2},
        {TextAlignment::LowerRight, box.x - w, h},
    };
    for (const AlignCase& c : cases) {
        auto lay = font->LayoutText("Hi", 32, box, c.align, false);
        ASSERT_FALSE(lay.quads.empty());
        // The first glyph's cell starts at the pen position; its top is the line top.
        EXPECT_NEAR(lay.quads[0].rect.x - left.quads[0].rect.x, c.expectX, 1.f) << static_cast<int>(c.align);
        EXPECT_NEAR(lay.quads[0].rect.y + lay.quads[0].rect.w, c.expectTop, 3.f) << static_cast<int>(c.align);
    }
}

namespace {
// One placed glyph: its page and its texel rectangle there, with the coverage written at placement.
struct PlacedGlyph {
    int px = 0;
    std::uint32_t cp = 0;
    std::shared_ptr<Texture> page;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<std::uint8_t> coverage;
};

std::vector<std::uint8_t> Coverage(const Texture& page, int x0, int y0, int x1, int y1) {
    std::vector<std::uint8_t> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(page.pixels()[static_cast<size_t>(y * page.width() + x)]);
    return out;
}

// Lays out one glyph at a size and reads where the atlas put it.
PlacedGlyph Place(Font& font, std::uint32_t cp, int px) {
    PlacedGlyph g;
    g.px = px;
    g.cp = cp;
    const std::string text(1, static_cast<char>(cp));
    const Font::Layout lay = font.LayoutText(text, px, {1000.f, 1000.f}, TextAlignment::LowerLeft, false);
    if (lay.quads.size() != 1) return g;
    const GlyphQuad& q = lay.quads[0];
    g.page = font.AtlasPage(px, q.page);
    if (!g.page) return g;
    const float side = static_cast<float>(g.page->width());
    g.x0 = static_cast<int>(std::lround(q.uv.x * side));
    g.y0 = static_cast<int>(std::lround(q.uv.y * side));
    g.x1 = static_cast<int>(std::lround(q.uv.z * side));
    g.y1 = static_cast<int>(std::lround(q.uv.w * side));
    g.coverage = Coverage(*g.page, g.x0, g.y0, g.x1, g.y1);
    return g;
}

bool AnyInk(const std::vector<std::uint8_t>& v) {
    return std::any_of(v.begin(), v.end(), [](std::uint8_t b) { return b != 0; });
}
}  // namespace

TEST_F(FontLayout, SizesShareAtlasPagesWithoutOverwritingEachOther) {
    // Menu-like sizes, interleaved as labels ask for them.
    const int sizes[] = {14, 20, 27, 33, 48, 64, 90};
    std::vector<PlacedGlyph> placed;
    for (char c : std::string("AgW8%"))
        for (int px : sizes) {
            placed.push_back(Place(*font, static_cast<unsigned char>(c), px));
            const PlacedGlyph& g = placed.back();
            ASSERT_NE(g.page, nullptr) << c << " at " << px;
            EXPECT_EQ(g.x1 - g.x0 > 0 && g.y1 - g.y0 > 0, true) << c << " at " << px;
            EXPECT_TRUE(AnyInk(g.coverage)) << c << " at " << px << " left no ink in the atlas";
        }
    // The sizes share pages: far fewer pages than sizes.
    std::vector<const Texture*> pages;
    for (const PlacedGlyph& g : placed)
        if (std::find(pages.begin(), pages.end(), g.page.get()) == pages.end()) pages.push_back(g.page.get());
    EXPECT_LT(pages.size(), std::size(sizes));
    // No two glyphs on one page overlap, and every glyph still reads as it was written.
    for (size_t i = 0; i < placed.size(); ++i) {
        const PlacedGlyph& a = placed[i];
        EXPECT_EQ(Coverage(*a.page, a.x0, a.y0, a.x1, a.y1), a.coverage) << a.cp << " at " << a.px << " was overwritten";
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const PlacedGlyph& b = placed[j];
            if (a.page != b.page) continue;
            const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
            EXPECT_TRUE(apart) << a.cp << "@" << a.px << " overlaps " << b.cp << "@" << b.px;
        }
    }
    // Laying the same glyph out again finds it where it was.
    const PlacedGlyph again = Place(*font, 'A', 14);
    EXPECT_EQ(again.page, placed[0].page);
    EXPECT_EQ(again.x0, placed[0].x0);
    EXPECT_EQ(again.y0, placed[0].y0);
}

TEST_F(FontLayout, AFullSharedPageStartsAnotherAndLargeSizesGetTheirOwn) {
    // Enough large glyphs to fill more than one shared page.
    std::vector<PlacedGlyph> placed;
    for (int px = 60; px <= 100; px += 4)
        for (char c = 'A'; c <= 'Z'; ++c) placed.push_back(Place(*font, static_cast<unsigned char>(c), px));
    std::vector<const Texture*> pages;
    for (const PlacedGlyph& g : placed) {
        ASSERT_NE(g.page, nullptr);
        if (std::find(pages.begin(), pages.end(), g.page.get()) == pages.end()) pages.push_back(g.page.get());
    }
    EXPECT_GE(pages.size(), 2u);
    for (const PlacedGlyph& g : placed)
        EXPECT_EQ(Coverage(*g.page, g.x0, g.y0, g.x1, g.y1), g.coverage) << g.cp << " at " << g.px << " was overwritten";
    // A title size is too big to share: its page is its own and holds the whole glyph.
    const PlacedGlyph big = Place(*font, 'W', 200);
    ASSERT_NE(big.page, nullptr);
    EXPECT_EQ(std::find(pages.begin(), pages.end(), big.page.get()), pages.end());
    EXPECT_GT(big.page->width(), big.x1 - big.x0);
    EXPECT_TRUE(AnyInk(big.coverage));
}

TEST(FontFiles, MissingFontLogsAndGivesNothing) {
    ErrorLog log;
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}
