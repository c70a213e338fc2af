/*
 * Compiles and links shader programs and keeps two facts about the live context: its generation
 * number and which GLSL dialect it speaks. BuildProgram first asks the program cache and compiles
 * only on a miss, then stores the linked result under the same name and sources. SetDesktopGl has
 * to be called before programs are built, since Compile reads the version line each time.
 */
#include "Gl.h"

#include <vector>

#include "ProgramCache.h"
#include "engine/Log.h"

namespace eng::gl {
namespace {
std::uint32_t g_generation = 0;
std::uint32_t g_nextGeneration = 1;
bool g_desktop = false;

GLuint Compile(const char* name, GLenum type, const std::string& src) {
    GLuint sh = glCreateShader(type);
    // GLSL wants the version directive first, so it is put in front of the source here and sources
    // must not bring their own.
    std::string full = std::string(VersionLine()) + "\nprecision highp float;\n" + src;
    const char* p = full.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
        std::string log(static_cast<size_t>(len > 0 ? len : 1), '\0');
        glGetShaderInfoLog(sh, len, nullptr, log.data());
        LogError("Shader ", name, (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)"), " failed: ", log);
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}
}  // namespace

std::uint32_t Generation() { return g_generation; }
// Numbers are not reused: alive, dead, alive gives 1, 0, 2.
void SetContextAlive(bool alive) { g_generation = alive ? g_nextGeneration++ : 0; }
const char* VersionLine() { return g_desktop ? "#version 330 core" : "#version 300 es"; }
void SetDesktopGl(bool desktop) { g_desktop = desktop; }

GLuint BuildProgram(const char* name, const std::string& vs, const std::string& fs) {
    if (GLuint kept = LoadCachedProgram(name, vs, fs)) return kept;
    GLuint v = Compile(name, GL_VERTEX_SHADER, vs);
    GLuint f = Compile(name, GL_FRAGMENT_SHADER, fs);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    PrepareForCache(p);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion and go away with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::string log(static_cast<size_t>(len > 0 ? len : 1), '\0');
        glGetProgramInfoLog(p, len, nullptr, log.data());
        LogError("Shader ", name, " failed to link: ", log);
        glDeleteProgram(p);
        return 0;
    }
    CountCompiled();
    StoreCachedProgram(name, vs, fs, p);
    return p;
}

}  // namespace eng::gl
