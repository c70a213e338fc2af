#pragma once
// Internal: linked shader programs kept on disk as the driver's own binaries. A launch that finds
// them skips the GLSL compiler, whose first use costs a software driver about 7 MiB that stay
// resident, and a few milliseconds per program.
//
// One file per program, named by a hash of its sources and the driver's identity strings. A file
// is used only if its header and checksum hold and the driver accepts it; anything else is logged
// and the program is compiled (and written again) from its sources.
#include <string>

#include "Gl.h"

namespace eng::gl {

// Folder of the cache, created on the first write; empty turns the cache off.
void SetProgramCacheDir(std::string dir);

// A program linked from the cache, or 0 (nothing usable kept: the caller compiles it).
GLuint LoadCachedProgram(const char* name, const std::string& vs, const std::string& fs);
// Before linking: asks the driver to keep the program retrievable.
void PrepareForCache(GLuint program);
// After a successful link from sources: keeps the driver's binary for the next launch.
void StoreCachedProgram(const char* name, const std::string& vs, const std::string& fs, GLuint program);

void CountCompiled();

}  // namespace eng::gl
