/*
 * Keeps an image as bytes in memory, bottom row first, and turns it into a GL texture when GpuId
 * is asked for one. SetPixels replaces the bytes and raises m_version; GpuId compares that with
 * the version it last uploaded, so unchanged pixels are not sent again. The factories build on
 * Solid or on the constructor, both of which end in SetPixels. GL names are tied to the context
 * generation they were made in, so the bytes here are what a texture is rebuilt from after its
 * context is gone.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include <stb_image.h>

#include "Gl.h"
#include "engine/Log.h"

namespace eng {
namespace {
// Clamps before scaling, so values outside 0..1 cannot wrap, and rounds to nearest: 0.5 gives
// 127.5, stored as 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> pixels, TextureFormat format) : m_format(format) {
    SetPixels(width, height, std::move(pixels));
}

// A name from an earlier context may belong to another texture in the present one, so it is
// deleted only while the generation still matches.
Texture::~Texture() {
    if (m_gl && m_glGeneration == gl::Generation()) glDeleteTextures(1, &m_gl);
}

// Negative sizes count as 0. The byte count must match exactly, 16 for 2x2 at 4 bytes per pixel;
// otherwise the data is dropped and the texture filled with 255, so later indexing by width and
// height stays inside the buffer.
void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    width = std::max(0, width);
    height = std::max(0, height);
    const size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel());
    if (rgba.size() != need) {
        LogError("Texture ", name, ": ", rgba.size(), " bytes given for ", width, "x", height, "; filled white");
        rgba.assign(need, 255);
    }
    m_width = width;
    m_height = height;
    m_pixels = std::move(rgba);
    // Makes the next GpuId call upload the new bytes.
    ++m_version;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The last argument asks for 4 channels whatever the file holds, so the copy below can count
    // on 4 bytes per pixel; n receives the file's own count and is not used.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        LogError("Texture \"", path, "\" could not be read: ", stbi_failure_reason() ? stbi_failure_reason() : "unknown");
        return nullptr;
    }
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)  // files store the top row first; GL wants the bottom one
        std::memcpy(px.data() + static_cast<size_t>(y) * row, data + static_cast<size_t>(h - 1 - y) * row, row);
    stbi_image_free(data);
    auto t = std::make_shared<Texture>(w, h, std::move(px));
    t->name = path;
    return t;
}

std::shared_ptr<Texture> Texture::White() {
    // One instance shared by every caller for the rest of the run, so changing its pixels would
    // show wherever it is used.
    static std::shared_ptr<Texture> white = Solid(1, 1, Colors::White);
    return white;
}

std::shared_ptr<Texture> Texture::Solid(int width, int height, Color c) {
    std::vector<std::uint8_t> px(static_cast<size_t>(std::max(0, width * height)) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = ToByte(c.r); px[i + 1] = ToByte(c.g); px[i + 2] = ToByte(c.b); px[i + 3] = ToByte(c.a);
    }
    return std::make_shared<Texture>(width, height, std::move(px));
}

std::shared_ptr<Texture> Texture::VerticalGradient(int width, int height, Color bottom, Color top) {
    auto t = Solid(width, height, bottom);
    for (int y = 0; y < height; ++y) {
        // Runs from 0 in the bottom row to 1 in the top one, so with 5 rows y = 2 gives 0.5. A
        // single row would divide by zero and takes the bottom colour instead.
        const float f = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.f;
        for (int x = 0; x < width; ++x) t->SetPixel(x, y, bottom + (top - bottom) * f);
    }
    t->Apply();
    return t;
}

std::shared_ptr<Texture> Texture::SoftCircle(int size) {
    size = std::max(2, size);
    auto t = Solid(size, size, Colors::White);
    const float c = (static_cast<float>(size) - 1.f) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance from the centre, where 1 is the middle of an edge. For size 4, c is 1.5 and
            // the divisor 2: pixel (0,1) is 1.58 away and gets 0.79, a corner gets 1.06 and ends
            // up fully transparent.
            const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / (c + 0.5f);
            const float a = std::clamp(1.f - d, 0.f, 1.f);
            // The factor 1.6 saturates alpha up to a distance of 0.375, which leaves a solid core;
            // beyond it alpha falls evenly to 0 at 1.
            t->SetPixel(x, y, {1.f, 1.f, 1.f, std::clamp(a * 1.6f, 0.f, 1.f)});
        }
    t->Apply();
    return t;
}

std::shared_ptr<Texture> Texture::SharedSoftCircle(int size) {
    // Weak pointers let a circle die with its last user; the next request for that size then finds
    // an expired slot and makes a new one.
    static std::map<int, std::weak_ptr<Texture>> made;
    std::weak_ptr<Texture>& slot = made[size];
    if (auto t = slot.lock()) return t;
    auto t = SoftCircle(size);
    t->name = "soft circle";
    slot = t;
    return t;
}

// Outside the image the result is Colors::Clear. Alpha8 stores one byte per pixel, read back as
// white with that alpha.
Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Colors::Clear;
    if (m_format == TextureFormat::Alpha8)
        return {1.f, 1.f, 1.f, m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] / 255.f};
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4;
    return {m_pixels[i] / 255.f, m_pixels[i + 1] / 255.f, m_pixels[i + 2] / 255.f, m_pixels[i + 3] / 255.f};
}

// Writes the bytes in memory only and leaves m_version alone, so a texture that is already
// uploaded keeps its old texels until the version moves. Points outside are ignored, and Alpha8
// drops the colour and keeps the alpha.
void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    if (m_format == TextureFormat::Alpha8) {
        m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] = ToByte(c.a);
        return;
    }
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4;
    m_pixels[i] = ToByte(c.r); m_pixels[i + 1] = ToByte(c.g); m_pixels[i + 2] = ToByte(c.b); m_pixels[i + 3] = ToByte(c.a);
}

// Returns 0 without a context. Otherwise it leaves the texture bound to GL_TEXTURE_2D on the
// active unit, creating it and bringing sampling state and texels up to date as needed.
std::uint32_t Texture::GpuId() {
    const std::uint32_t gen = gl::Generation();
    if (!gen) return 0;
    if (m_glGeneration != gen) {  // first use, or made in a context that is gone
        // The old name went with its context, so it is forgotten rather than deleted. Version 0
        // stands for nothing uploaded and forces both the sampling state and the texels below.
        m_gl = 0;
        m_uploadedVersion = 0;
    }
    if (!m_gl) {
        glGenTextures(1, &m_gl);
        m_glGeneration = gen;
    }
    glBindTexture(GL_TEXTURE_2D, m_gl);
    // Sampling state before the first upload: a texture without mipmap filtering then gets storage
    // for its base level only, not a whole mip chain the driver guesses it may need.
    if (m_uploadedVersion == 0 || m_uploadedFilter != filter || m_uploadedWrap != wrap) {
        const GLint f = filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
        const GLint w = wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
#ifndef __EMSCRIPTEN__
        // Samples the single red channel as white with the byte as alpha, matching GetPixel. The
        // swizzle belongs to the texture object, so setting it once before the first upload is
        // enough.
        if (m_uploadedVersion == 0 && m_format == TextureFormat::Alpha8) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
        }
#endif
        m_uploadedFilter = filter;
        m_uploadedWrap = wrap;
    }
    if (m_uploadedVersion != m_version) {
        // Rows are tightly packed. With GL's default alignment of 4, a 5 pixel wide Alpha8 row
        // would be read as 8 bytes, skewing the image and running past the buffer.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (m_width > 0 && m_height > 0) {
            if (m_format == TextureFormat::Alpha8) {
#ifdef __EMSCRIPTEN__
                // WebGL 2 has no texture swizzle: the page gets white texels carrying the byte as alpha.
                std::vector<std::uint8_t> rgba(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4u, 255);
                for (std::size_t i = 0, n = rgba.size() / 4u; i < n && i < m_pixels.size(); ++i) rgba[i * 4u + 3u] = m_pixels[i];
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
#else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, m_width, m_height, 0, GL_RED, GL_UNSIGNED_BYTE, m_pixels.data());
#endif
            } else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
        }
        m_uploadedVersion = m_version;
    }
    return m_gl;
}

}  // namespace eng
