#pragma once
// RGBA8 textures: loaded from PNG or made from pixels in code. Pixels live in memory and go to the
// GPU on first use (and again after a change), so textures can be created without a display.
// Alpha8 textures hold one byte per pixel and sample as white with that alpha (glyph atlases): a
// quarter of the memory, here and in the driver.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Color.h"

namespace eng {

enum class TextureFilter { Linear, Nearest };
enum class TextureWrap { Clamp, Repeat };
enum class TextureFormat { RGBA8, Alpha8 };

class Texture {
public:
    // Rows bottom first (GL order); 4 bytes a pixel, or 1 for Alpha8.
    Texture(int width, int height, std::vector<std::uint8_t> pixels, TextureFormat format = TextureFormat::RGBA8);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Loads a PNG (or any format stb_image reads). A missing or damaged file logs and gives null.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // A 1x1 white texture shared by everything untextured.
    static std::shared_ptr<Texture> White();
    static std::shared_ptr<Texture> Solid(int width, int height, Color c);
    // Vertical gradient, `bottom` at row 0.
    static std::shared_ptr<Texture> VerticalGradient(int width, int height, Color bottom, Color top);
    // White disc with a soft edge (particles, dust); alpha falls off from the centre.
    static std::shared_ptr<Texture> SoftCircle(int size);
    // The same disc shared by every caller that asks for this size while one is alive (popups and
    // previews each drew their own copy); never edit it.
    static std::shared_ptr<Texture> SharedSoftCircle(int size);

    int width() const { return m_width; }
    int height() const { return m_height; }
    TextureFormat format() const { return m_format; }
    int bytesPerPixel() const { return m_format == TextureFormat::Alpha8 ? 1 : 4; }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    // Replaces the pixels (same size or a new one, in the texture's format); uploaded again on next use.
    void SetPixels(int width, int height, std::vector<std::uint8_t> pixels);
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);  // call Apply() after a batch of SetPixel
    void Apply() { ++m_version; }
    // Direct access for bulk edits (same size); counts as changed.
    std::vector<std::uint8_t>& EditPixels() { ++m_version; return m_pixels; }

    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Clamp;
    std::string name;

    // Renderer side.
    std::uint32_t GpuId();  // uploads when needed; needs a current GL context

private:
    int m_width = 0, m_height = 0;
    TextureFormat m_format = TextureFormat::RGBA8;
    std::vector<std::uint8_t> m_pixels;
    std::uint64_t m_version = 1;
    std::uint64_t m_uploadedVersion = 0;
    std::uint32_t m_gl = 0;
    std::uint32_t m_glGeneration = 0;
    TextureFilter m_uploadedFilter = TextureFilter::Linear;
    TextureWrap m_uploadedWrap = TextureWrap::Clamp;
};

}  // namespace eng
