#pragma once
// Internal: the GL entry points (through epoxy; WebGL 2 is OpenGL ES 3.0 in a browser) and the
// bookkeeping of the live context.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <cstdint>
#include <string>

namespace eng::gl {

// Generation of the current GL context: 0 when none. GPU objects remember the generation they were
// made in; one from another generation is stale (its context is gone) and is neither used nor freed.
std::uint32_t Generation();
void SetContextAlive(bool alive);  // the display, when its context is made / about to die
inline bool Alive() { return Generation() != 0; }

// "#version 300 es" or "#version 330 core", chosen when the context was made.
const char* VersionLine();
void SetDesktopGl(bool desktop);

// Compiles and links; logs and returns 0 on failure.
GLuint BuildProgram(const char* name, const std::string& vs, const std::string& fs);

}  // namespace eng::gl
