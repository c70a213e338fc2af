// Shader programs kept between launches: a later display links them from the kept binaries, and a
// damaged or foreign file costs a compile, never a wrong or missing picture.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 160, kH = 90;

// One launch: a display, a scene that needs the mesh, sprite and plain-colour programs, one frame.
struct Launch {
    // Stays empty if no display could be made, which is why the tests check for that before they
    // rely on a comparison.
    std::vector<std::uint8_t> pixels;
    ProgramCacheStats made;  // programs made by this launch alone
};

// Plays one whole launch. The cache folder is set before the display is created, and the engine
// lives in the inner block, so it is gone again before the second count is taken. Two calls with
// the same folder thus share nothing but the kept files.
Launch RunOnce(const std::string& cacheDir) {
    Log::SetConsole(false);
    Files::SetAssetsPath(rtest::DataDir());
    Display::SetProgramCacheDir(cacheDir);
    // The counters run on for the whole process, so a launch's own share is the difference between
    // after and before.
    const ProgramCacheStats before = GetProgramCacheStats();
    Launch out;
    {
        EngineConfig cfg;
        cfg.fixedDt = true;
        Engine engine(cfg);
        Display* display = Display::Create(engine, {DisplayMode::Headless, kW, kH, "test"});
        // An EXPECT followed by a plain return, because ASSERT macros can't be used in a function
        // that returns a value.
        EXPECT_NE(display, nullptr);
        if (!display) return out;
        auto* camObj = Object::Create("Camera");
        camObj->transform().SetPosition({0.f, 0.f, -10.f});
        camObj->AddComponent<Camera>()->clearColor = {0.f, 0.f, 0.f, 1.f};

        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices({{-6, -4, 0}, {-6, 4, 0}, {6, 4, 0}, {6, -4, 0}});
        mesh->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        mesh->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        auto mat = Material::Create({1.f, 1.f, 1.f, 1.f}, false);
        mat->texture = Texture::Solid(4, 4, {0.2f, 0.6f, 0.9f, 1.f});
        auto* quad = Object::Create("Quad");
        auto* mr = quad->AddComponent<MeshRenderer>();
        mr->mesh = mesh;
        mr->SetSharedMaterials({mat});

        auto* canvas = Object::Create("Canvas");
        canvas->AddComponent<Canvas>();
        // Adds a small square at one point of the canvas. With a texture it needs the sprite
        // program, with nullptr the plain-colour one.
        const auto corner = [&](const char* name, glm::vec2 anchor, std::shared_ptr<Texture> tex, Color c) {
            auto* o = Object::Create(name, &canvas->transform());
            auto* rt = o->AddComponent<RectTransform>();
            // Both anchors at the same point, so sizeDelta is the size itself and not an amount
            // added to a stretched size.
            rt->anchorMin = rt->anchorMax = anchor;
            rt->sizeDelta = {30.f, 30.f};
            auto* img = o->AddComponent<Image>();
            img->sprite = std::move(tex);
            img->color = c;
        };
        corner("Sprite", {0.2f, 0.5f}, Texture::Solid(2, 2, {1.f, 0.5f, 0.f, 1.f}), {1.f, 1.f, 1.f, 1.f});
        corner("Plain", {0.8f, 0.5f}, nullptr, {0.f, 1.f, 0.f, 1.f});
        engine.Frame(0);
        // Has to happen inside the block, while the engine and its display still exist.
        EXPECT_TRUE(display->ReadPixels(out.pixels));
    }
    const ProgramCacheStats after = GetProgramCacheStats();
    out.made = {after.loaded - before.loaded, after.compiled - before.compiled, after.rejected - before.rejected};
    Display::SetProgramCacheDir("");
    Log::SetConsole(true);
    return out;
}

std::vector<std::string> KeptFiles(const std::string& dir) {
    std::vector<std::string> files;
    // directory_iterator throws on a folder that doesn't exist, so a missing one is reported as an
    // empty list.
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().string());
    return files;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are written out before the next launch reads them.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class ProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests don't meet each other's files. The folder
        // is removed but not created here; the first launch has to make it.
        dir = ::testing::TempDir() + "program_cache_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

}  // namespace

TEST_F(ProgramCacheTest, SecondLaunchLinksEveryProgramFromItsKeptBinaryAndDrawsTheSame) {
    const Launch first = RunOnce(dir);
    ASSERT_GE(first.made.compiled, 3) << "the mesh, sprite and plain-colour programs";
    EXPECT_EQ(first.made.loaded, 0);
    // One file is kept per compiled program.
    EXPECT_EQ(static_cast<int>(KeptFiles(dir).size()), first.made.compiled);

    const Launch second = RunOnce(dir);
    EXPECT_EQ(second.made.compiled, 0);
    EXPECT_EQ(second.made.rejected, 0);
    EXPECT_EQ(second.made.loaded, first.made.compiled);
    ASSERT_FALSE(first.pixels.empty());
    EXPECT_EQ(second.pixels, first.pixels);
    // Not a blank frame that would match anything: the mesh, the sprite and the plain quad show.
    EXPECT_TRUE(rtest::Near(rtest::PixelAt(first.pixels, kW, kH, kW / 2, kH / 3), {51, 153, 230, 255}, 4));
    EXPECT_TRUE(rtest::Near(rtest::PixelAt(first.pixels, kW, kH, kW / 5, kH / 2), {255, 128, 0, 255}, 4));
    EXPECT_TRUE(rtest::Near(rtest::PixelAt(first.pixels, kW, kH, kW * 4 / 5, kH / 2), {0, 255, 0, 255}, 4));
}

TEST_F(ProgramCacheTest, DamagedOrForeignFilesAreCompiledAgainAndReplaced) {
    const Launch first = RunOnce(dir);
    const std::vector<std::string> files = KeptFiles(dir);
    ASSERT_GE(files.size(), 3u);
    struct Damage { const char* what; std::string (*apply)(std::string); };
    const Damage damages[] = {
        {"a flipped byte in the binary", [](std::string b) { b[b.size() / 2] ^= 0x20; return b; }},
        {"cut short", [](std::string b) { return b.substr(0, b.size() - 7); }},
        {"empty", [](std::string) { return std::string(); }},
        {"another file format", [](std::string b) { b[0] = 'X'; return b; }},
        // Header and checksum hold, but the bytes mean nothing to the driver.
        {"garbage with a valid checksum", [](std::string b) {
             // The first 24 bytes stay and everything after them is replaced by junk of the same
             // length, so the size still fits the header.
             std::string junk(b.size() - 24, '\x5a');
             // Repeats the checksum of the cache file over the junk: XOR with the byte, then
             // multiply, wrapping at 64 bits. It has to match the engine's own, or the file would
             // be refused for its checksum and never reach the driver.
             std::uint64_t h = 1469598103934665603ull;
             for (unsigned char c : junk) h = (h ^ c) * 1099511628211ull;
             // Stores the checksum in bytes 16 to 23 of the header, lowest byte first.
             for (int i = 0; i < 8; ++i) b[16 + i] = static_cast<char>((h >> (8 * i)) & 0xff);
             return b.substr(0, 24) + junk;
         }},
    };
    for (const Damage& d : damages) {
        // Each round starts from sound files, because the launch before it, the first one or the
        // damaged one of the last round, wrote them anew under the same names.
        for (const std::string& f : files) Write(f, d.apply(Read(f)));
        const Launch damaged = RunOnce(dir);
        EXPECT_EQ(damaged.made.rejected, static_cast<int>(files.size())) << d.what;
        // Each refused file costs one compile, and the picture must not change.
        EXPECT_EQ(damaged.made.compiled, first.made.compiled) << d.what;
        EXPECT_EQ(damaged.pixels, first.pixels) << d.what;
        const Launch repaired = RunOnce(dir);
        EXPECT_EQ(repaired.made.loaded, first.made.compiled) << d.what << ": the files were written again";
        EXPECT_EQ(repaired.made.rejected, 0) << d.what;
    }
}

TEST_F(ProgramCacheTest, AnUnwritableFolderOnlyCostsCompiles) {
    // A plain file now has the folder's name, so the folder can't be created and no binary can be
    // kept.
    Write(dir, "a file where the folder should be");
    const Launch a = RunOnce(dir);
    const Launch b = RunOnce(dir);
    EXPECT_GE(b.made.compiled, 3);
    // The second launch finds nothing to load and compiles again, with the same picture as the
    // first.
    EXPECT_EQ(b.made.loaded, 0);
    EXPECT_EQ(b.pixels, a.pixels);
    fs::remove(dir);
}
