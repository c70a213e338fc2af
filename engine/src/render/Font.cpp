/*
 * Turns strings into textured quads. Load opens one TTF face per path, and all sizes of the font
 * are served by resizing that single face, so UseSize has to run before an SDL_ttf metric, kerning
 * or render call. LayoutText and MeasureLine decode UTF-8, fetch a size's record through GetSize
 * and pull glyphs through GetGlyph, which rasterises a glyph on first use into an atlas page and
 * remembers it. The quads carry page indices that AtlasPage resolves, given the same pixel size.
 */
#include "engine/render/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/Files.h"
#include "engine/Log.h"

namespace eng {
namespace {
constexpr int kMaxPageSize = 1024;
// Sizes whose own page would be at most this share the font's pages: a menu uses two dozen sizes,
// each wanting only a handful of glyphs, and a page per size left most of every page empty (and the
// driver keeps a copy of each).
constexpr int kSharedPageSize = 512;

// A size's own page is square and sized for it: room for a few dozen glyphs, and a text needing
// more starts another page.
int PageSizeFor(int px) {
    // Doubles from 128 until the side reaches five times the pixel size or the cap: 24 px needs
    // 120 and stays at 128, 40 px needs 200 and gets 256, 103 px needs 515 and gets 1024.
    int side = 128;
    while (side < px * 5 && side < kMaxPageSize) side *= 2;
    return side;
}

bool EnsureTtf() {
    // The static runs the initialisation once; a failure is remembered too, so it is logged once
    // and not retried.
    static bool ok = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        LogError("Fonts unavailable: ", TTF_GetError());
        return false;
    }();
    return ok;
}

// Decodes one UTF-8 code point; malformed bytes become U+FFFD and advance by one.
std::uint32_t NextCodepoint(std::string_view s, size_t& i) {
    // The caller must pass i < s.size(); nothing here checks it.
    const auto c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length. A stray continuation byte such as 0x80
    // matches none of them and yields 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) { ++i; return 0xFFFD; }
    // Keeps the payload bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, then 3 << 6 | 0x29
    // gives 233, U+00E9.
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        // Only the lead byte is skipped, so a plain character right after a broken sequence is
        // still decoded.
        if ((cc >> 6) != 2) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(len);
    return cp;
}

// Weak pointers let a font die with its last user; the expired entry stays until Load overwrites
// it.
std::map<std::string, std::weak_ptr<Font>>& Cache() {
    static std::map<std::string, std::weak_ptr<Font>> c;
    return c;
}
}  // namespace

// Atlas pages and the shelf packer filling the last one.
struct Font::Pages {
    int side = kMaxPageSize;
    std::vector<std::shared_ptr<Texture>> pages;
    // Next free texel and the tallest glyph on the current shelf. Starting at 1 leaves an empty
    // border texel around the glyphs.
    int penX = 1, penY = 1, rowH = 0;
};

// Everything cached for one pixel size. A null ttf marks a size that could not be set, and GetSize
// then hands out nullptr for it.
struct Font::Size {
    TTF_Font* ttf = nullptr;  // the font's shared face (see UseSize)
    int px = 0, ascent = 0, lineHeight = 0, height = 0;
    Pages* atlas = nullptr;       // the font's shared pages, or `own`
    std::unique_ptr<Pages> own;   // large sizes only
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    // Holds entries only for glyphs whose ok flag is set, so check ok before reading it.
    std::unordered_map<std::uint32_t, int> pageOf;
    std::unordered_map<std::uint64_t, int> kerning;
};

Font::Font() : m_shared(std::make_unique<Pages>()) { m_shared->side = kSharedPageSize; }

Font::~Font() {
    // The face is closed only here; Size::ttf is a borrowed copy of the same pointer.
    if (m_face) TTF_CloseFont(m_face);
}

bool Font::UseSize(const Size& s) {
    if (!m_face) return false;
    // Resizing is skipped when the face already has this size, which is the usual case while one
    // text is laid out.
    if (m_facePx == s.px) return true;
    if (TTF_SetFontSize(m_face, s.px) != 0) {
        LogError("Font \"", m_path, "\" size ", s.px, ": ", TTF_GetError());
        // GetSize clamps sizes to 1 or more, so 0 matches none of them and the next call sets the
        // size again.
        m_facePx = 0;
        return false;
    }
    m_facePx = s.px;
    return true;
}

int Font::Kerning(Size& s, std::uint32_t prev, std::uint32_t cp) {
    // Packs the pair into one key: 'A' then 'V' is 0x41 in the high half and 0x56 in the low half.
    // The cast comes first because a 32-bit value cannot be shifted by 32.
    const std::uint64_t key = static_cast<std::uint64_t>(prev) << 32 | cp;
    auto it = s.kerning.find(key);
    if (it != s.kerning.end()) return it->second;
    // If the size cannot be set, the pair is stored as 0 and stays so.
    const int k = UseSize(s) ? TTF_GetFontKerningSizeGlyphs32(s.ttf, prev, cp) : 0;
    s.kerning.emplace(key, k);
    return k;
}

std::shared_ptr<Font> Font::Load(const std::string& path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end())
        if (auto f = it->second.lock()) return f;
    if (!EnsureTtf()) return nullptr;
    // Probe once so a bad file is reported at load, not at first draw.
    TTF_Font* face = TTF_OpenFont(path.c_str(), 16);
    if (!face) {
        LogError("Font \"", path, "\" could not be loaded: ", TTF_GetError());
        return nullptr;
    }
    std::shared_ptr<Font> f(new Font());
    f->m_path = path;
    f->m_face = face;
    // The face was opened at 16, so recording it spares UseSize a call for that size.
    f->m_facePx = 16;
    cache[path] = f;
    return f;
}

namespace {
// A shipped font, looked up again if the assets folder changes after a failure (and only then, so
// a missing file is reported once, not every frame).
std::shared_ptr<Font> Shipped(const char* relative, std::shared_ptr<Font>& slot, std::string& failedPath) {
    // The slot is a strong reference in a function static of the caller, so a shipped font, once
    // loaded, stays loaded.
    if (slot) return slot;
    const std::string path = Files::Asset(relative);
    if (path == failedPath) return nullptr;
    slot = Font::Load(path);
    if (!slot) failedPath = path;
    return slot;
}
}  // namespace

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> f;
    static std::string failed;
    return Shipped("fonts/DejaVuSans.ttf", f, failed);
}

std::shared_ptr<Font> Font::DefaultBold() {
    static std::shared_ptr<Font> f;
    static std::string failed;
    return Shipped("fonts/DejaVuSans-Bold.ttf", f, failed);
}

Font::Size* Font::GetSize(int px) {
    // Out-of-range requests share the record of the nearest limit: 0 uses size 1 and 900 uses size
    // 512.
    px = std::clamp(px, 1, 512);
    auto it = m_sizes.find(px);
    // A size that failed before is found here with a null ttf, so it is not tried again.
    if (it != m_sizes.end()) return it->second->ttf ? it->second.get() : nullptr;
    auto s = std::make_unique<Size>();
    s->px = px;
    // Sizes up to 102 px fit a 512 page (102 * 5 = 510) and go to the shared atlas; from 103 px on
    // a size owns its pages.
    if (const int side = PageSizeFor(px); side <= kSharedPageSize) {
        s->atlas = m_shared.get();
    } else {
        s->own = std::make_unique<Pages>();
        s->own->side = side;
        s->atlas = s->own.get();
    }
    if (UseSize(*s)) {
        s->ttf = m_face;
        s->ascent = TTF_FontAscent(s->ttf);
        s->lineHeight = TTF_FontLineSkip(s->ttf);
        s->height = TTF_FontHeight(s->ttf);
    }
    // Taken before the move. The record lives on the heap, so the pointer stays good as more sizes
    // are added.
    Size* raw = s.get();
    m_sizes[px] = std::move(s);
    return raw->ttf ? raw : nullptr;
}

// Without a usable size, the requested pixel size stands in for the metric.
int Font::LineHeight(int px) { Size* s = GetSize(px); return s ? s->lineHeight : px; }
int Font::Ascent(int px) { Size* s = GetSize(px); return s ? s->ascent : px; }

// Returns a reference into the size's map; unordered_map keeps references to elements valid when
// it grows. A glyph that failed is stored too, with ok false, and is not tried again.
const Font::Glyph& Font::GetGlyph(Size& s, std::uint32_t cp) {
    auto it = s.glyphs.find(cp);
    if (it != s.glyphs.end()) return it->second;
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (UseSize(s) && TTF_GlyphMetrics32(s.ttf, cp, &minx, &maxx, &miny, &maxy, &adv) == 0) {
        g.advance = adv;
        // Only a negative left bearing shifts the quad: minx -2 gives -2, minx 3 gives 0.
        g.xoff = std::min(0, minx);
        SDL_Surface* surf = nullptr;
        // Spaces and tabs keep their advance but take no atlas room, and ok stays false.
        if (cp != ' ' && cp != '\t') surf = TTF_RenderGlyph32_Blended(s.ttf, cp, SDL_Color{255, 255, 255, 255});
        if (surf) {
            // RGBA32 fixes the byte order in memory, so alpha is byte 3 of each pixel on any
            // platform.
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(surf);
            if (rgba) {
                const int w = rgba->w, h = rgba->h;
                Pages& a = *s.atlas;
                const int P = a.side;  // a size's own page holds eight glyph heights; shared ones are larger
                // A glyph too large for the page with its border is not drawn, but its advance
                // still moves the pen.
                if (w + 2 <= P && h + 2 <= P) {
                    // With side 512 and w 12, penX 499 still fits (499 + 12 + 1 = 512) while 500
                    // starts a new shelf.
                    if (a.pages.empty() || a.penX + w + 1 > P) {  // next shelf
                        a.penX = 1;
                        a.penY += a.rowH + 1;
                        a.rowH = 0;
                    }
                    // Checked after the shelf step, since moving up a shelf may be what overruns
                    // the page. Full pages stay in the list because stored glyphs refer to them by
                    // index.
                    if (a.pages.empty() || a.penY + h + 1 > P) {  // next page
                        auto page = std::make_shared<Texture>(P, P, std::vector<std::uint8_t>(static_cast<size_t>(P) * P, 0),
                                                              TextureFormat::Alpha8);
                        page->name = m_path + " atlas";
                        a.pages.push_back(page);
                        a.penX = 1;
                        a.penY = 1;
                        a.rowH = 0;
                    }
                    Texture& page = *a.pages.back();
                    std::vector<std::uint8_t>& px = page.EditPixels();
                    SDL_LockSurface(rgba);
                    for (int y = 0; y < h; ++y) {
                        // Steps by pitch, not by width, because surface rows may be padded.
                        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
                        // Surface rows run top-down; the atlas stores rows bottom-up.
                        const int dy = a.penY + (h - 1 - y);
                        for (int x = 0; x < w; ++x)
                            px[static_cast<size_t>(dy) * P + static_cast<size_t>(a.penX + x)] = src[x * 4 + 3];
                    }
                    SDL_UnlockSurface(rgba);
                    const float inv = 1.f / P;
                    // Left, bottom, right, top in 0..1. Rows were flipped on copying, so the
                    // smaller v is the glyph's bottom.
                    g.uv = {a.penX * inv, a.penY * inv, (a.penX + w) * inv, (a.penY + h) * inv};
                    g.w = w;
                    g.h = h;
                    g.ok = true;
                    s.pageOf[cp] = static_cast<int>(a.pages.size()) - 1;
                    // Leaves one empty texel between neighbours: w 10 at penX 1 fills columns 1 to
                    // 10 and the next glyph starts at 12.
                    a.penX += w + 1;
                    a.rowH = std::max(a.rowH, h);
                }
                SDL_FreeSurface(rgba);
            }
        }
    }
    return s.glyphs.emplace(cp, g).first->second;
}

// Width of the text up to the first newline. Trailing spaces count here, while LayoutText leaves
// them out.
float Font::MeasureLine(std::string_view text, int px) {
    Size* s = GetSize(px);
    if (!s) return 0.f;
    float w = 0.f;
    std::uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        const std::uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') break;
        // A prev of 0 means there is no previous character, so the first one gets no kerning.
        if (prev) w += static_cast<float>(Kerning(*s, prev, cp));
        w += static_cast<float>(GetGlyph(*s, cp).advance);
        prev = cp;
    }
    return w;
}

std::shared_ptr<Texture> Font::Atlas(int px) {
    Size* s = GetSize(px);
    if (!s) return nullptr;
    // Asking for 'A' rasterises it if needed, so a page normally exists even before any text was
    // laid out.
    if (GetGlyph(*s, 'A').ok) return s->atlas->pages[static_cast<size_t>(s->pageOf['A'])];
    return s->atlas->pages.empty() ? nullptr : s->atlas->pages.front();
}

Font::Layout Font::LayoutText(std::string_view text, int px, glm::vec2 box, TextAlignment align, bool wrap,
                              float lineSpacing) {
    Layout out;
    Size* s = GetSize(px);
    if (!s || text.empty()) return out;

    // Break into lines of code points.
    std::vector<std::vector<std::uint32_t>> lines(1);
    std::vector<std::uint32_t> cps;
    for (size_t i = 0; i < text.size();) cps.push_back(NextCodepoint(text, i));
    auto advanceOf = [&](std::uint32_t prev, std::uint32_t cp) {
        float a = static_cast<float>(GetGlyph(*s, cp).advance);
        if (prev) a += static_cast<float>(Kerning(*s, prev, cp));
        return a;
    };
    float lineW = 0.f;
    size_t lastSpace = SIZE_MAX;  // index in the current line
    for (std::uint32_t cp : cps) {
        auto& line = lines.back();
        // A newline opens a line even when nothing follows, so "a\n" counts as two lines.
        if (cp == '\n') { lines.emplace_back(); lineW = 0.f; lastSpace = SIZE_MAX; continue; }
        if (cp == '\r') continue;
        const float a = advanceOf(line.empty() ? 0 : line.back(), cp);
        // Half a pixel of slack is allowed. A line keeps at least one character however narrow the
        // box is, and spaces may hang over the edge instead of wrapping.
        if (wrap && box.x > 0.f && lineW + a > box.x + 0.5f && !line.empty() && cp != ' ') {
            std::vector<std::uint32_t> carry;
            if (lastSpace != SIZE_MAX) {  // move the last word down
                carry.assign(line.begin() + static_cast<long>(lastSpace) + 1, line.end());
                // Cuts at the space, which is dropped: "the quick" with lastSpace 3 leaves "the"
                // and carries "quick". This must precede emplace_back, which may reallocate lines
                // and invalidate the reference.
                line.resize(lastSpace);
            }
            lines.emplace_back(std::move(carry));
            lastSpace = SIZE_MAX;
            lineW = 0.f;
            std::uint32_t prev = 0;
            // Measured afresh, because the first carried character no longer has kerning against
            // the space before it.
            for (std::uint32_t c : lines.back()) { lineW += advanceOf(prev, c); prev = c; }
            lines.back().push_back(cp);
            lineW += advanceOf(lines.back().size() > 1 ? lines.back()[lines.back().size() - 2] : 0, cp);
            continue;
        }
        if (cp == ' ') lastSpace = line.size();
        line.push_back(cp);
        lineW += a;
    }

    const float lh = static_cast<float>(s->lineHeight) * lineSpacing;
    // The last line counts with its glyph height, not the line step: line height 20, spacing 1.5,
    // height 18 and three lines give 2 * 30 + 18 = 78.
    const float totalH = lh * static_cast<float>(lines.size() - 1) + static_cast<float>(s->height);
    // Alignment values run row by row, three to a row: 0 is top left, 4 the centre, 5 the middle
    // row at the right.
    const int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
    float top;  // y of the first line's top, from the box bottom
    // Y grows upwards. For a box 100 high and text 78 high, the middle row gives a top of 89,
    // leaving 11 above and 11 below.
    if (row == 0) top = box.y;
    else if (row == 1) top = (box.y + totalH) * 0.5f;
    else top = totalH;
    top = std::round(top);
    out.lines = static_cast<int>(lines.size());
    float maxW = 0.f;
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto& line = lines[li];
        float w = 0.f;
        std::uint32_t prev = 0;
        for (std::uint32_t cp : line) { w += advanceOf(prev, cp); prev = cp; }
        // Trailing spaces do not count for alignment.
        for (size_t k = line.size(); k > 0 && line[k - 1] == ' '; --k) w -= static_cast<float>(GetGlyph(*s, ' ').advance);
        maxW = std::max(maxW, w);
        float x = col == 0 ? 0.f : col == 1 ? (box.x - w) * 0.5f : box.x - w;
        x = std::round(x);
        const float lineTop = top - lh * static_cast<float>(li);
        prev = 0;
        for (std::uint32_t cp : line) {
            if (prev) x += static_cast<float>(Kerning(*s, prev, cp));
            const Glyph& g = GetGlyph(*s, cp);
            if (g.ok) {
                GlyphQuad q;
                // The quad hangs down from the line's top by the glyph's bitmap height.
                q.rect = {x + static_cast<float>(g.xoff), lineTop - static_cast<float>(g.h), static_cast<float>(g.w), static_cast<float>(g.h)};
                q.uv = g.uv;
                q.page = s->pageOf[cp];
                out.quads.push_back(q);
            }
            // Applied to glyphs without a quad as well; this is what makes spaces take up room.
            x += static_cast<float>(g.advance);
            prev = cp;
        }
    }
    out.size = {maxW, totalH};
    return out;
}

// Pass the px the layout was made with, as sizes with their own atlas number their pages
// separately.
std::shared_ptr<Texture> Font::AtlasPage(int px, int page) {
    Size* s = GetSize(px);
    if (!s || page < 0 || page >= static_cast<int>(s->atlas->pages.size())) return nullptr;
    return s->atlas->pages[static_cast<size_t>(page)];
}

}  // namespace eng
