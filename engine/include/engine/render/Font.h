#pragma once
// TrueType fonts (SDL_ttf). A font is a file; glyphs are rasterised per pixel size into atlas
// pages shared by the font's small and middle sizes, so most labels in one font batch into one draw.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Texture.h"

struct _TTF_Font;  // SDL_ttf's face, kept out of this header

namespace eng {

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// One positioned glyph quad of laid-out text: pixel rectangle (x, y = bottom-left, y up) relative to
// the layout box's bottom-left, and its atlas coordinates.
struct GlyphQuad {
    glm::vec4 rect;  // x, y, width, height
    glm::vec4 uv;    // u0, v0, u1, v1
    int page = 0;    // atlas page (see Font::AtlasPage)
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads (and caches by path) a .ttf. A missing or damaged file logs and gives null.
    static std::shared_ptr<Font> Load(const std::string& path);
    // The shipped fonts (fonts/DejaVuSans.ttf and fonts/DejaVuSans-Bold.ttf in the assets folder).
    static std::shared_ptr<Font> Default();
    static std::shared_ptr<Font> DefaultBold();

    const std::string& path() const { return m_path; }
    int LineHeight(int pixelSize);
    int Ascent(int pixelSize);
    // Width in pixels of one line (no line breaks).
    float MeasureLine(std::string_view utf8, int pixelSize);

    struct Layout {
        std::vector<GlyphQuad> quads;
        glm::vec2 size{0.f};  // extent of the laid-out text, pixels
        int lines = 0;
    };
    // Lays out UTF-8 text in a box of boxSize pixels: '\n' breaks lines; with wrap, words that would
    // pass the box width go to the next line. Quads are aligned in the box.
    Layout LayoutText(std::string_view utf8, int pixelSize, glm::vec2 boxSize, TextAlignment align,
                      bool wrap, float lineSpacing = 1.f);

    // Atlas pages of a pixel size (renderer side); a new page starts when one is full. Sizes up to
    // about 100 px share the font's pages, so two sizes may give the same page. Atlas() is the page
    // holding the size's 'A'.
    std::shared_ptr<Texture> Atlas(int pixelSize);
    std::shared_ptr<Texture> AtlasPage(int pixelSize, int page);

private:
    Font();
    struct Glyph { glm::vec4 uv{0.f}; int w = 0, h = 0; int xoff = 0; int advance = 0; bool ok = false; };
    struct Size;
    struct Pages;
    Size* GetSize(int px);
    const Glyph& GetGlyph(Size& s, std::uint32_t codepoint);
    int Kerning(Size& s, std::uint32_t prev, std::uint32_t codepoint);
    bool UseSize(const Size& s);  // sets the shared face to the size before asking it anything

    std::string m_path;
    // One face for every size, switched on a cache miss: a face per size held a third of a MiB
    // each of FreeType tables.
    ::_TTF_Font* m_face = nullptr;
    int m_facePx = 0;
    std::unique_ptr<Pages> m_shared;  // pages of the sizes that share
    std::unordered_map<int, std::unique_ptr<Size>> m_sizes;
};

}  // namespace eng
