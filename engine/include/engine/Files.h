#pragma once
// File helpers for the persistent data folder and the shipped data folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::Files {

// Folder where the save and the preferences live. Defaults to the platform's per-user data folder
// (created on first use); --data-dir overrides it. Never ends with a slash.
const std::string& PersistentDataPath();
void SetPersistentDataPath(std::string path);

// Folder of the shipped data (configuration, catalog, levels, sounds). Defaults to the data/ folder
// found next to the binary or above it; --assets-dir overrides it.
const std::string& AssetsPath();
void SetAssetsPath(std::string path);
// AssetsPath() + "/" + relative.
std::string Asset(std::string_view relative);

bool Exists(const std::string& path);
// True for a regular file (or a link to one); false for folders, pipes, devices and missing paths.
bool IsRegularFile(const std::string& path);
// Whole content of a regular file. Anything else (a folder, a pipe that would block) gives nothing.
std::optional<std::string> ReadAll(const std::string& path);

// Writes a temporary file beside `path`, flushes and syncs it, then renames it over `path` and syncs
// the folder: a crash at any moment leaves either the old or the new content whole.
// Returns false (and logs why) on failure; the old file is then untouched.
// `error`, when given, receives the reason on failure (e.g. "No space left on device").
bool WriteAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Renames a damaged file to "<path>.broken-<utc seconds>[-n]" so it is kept for inspection.
// Returns the new path, or nothing if it could not be moved.
std::optional<std::string> MoveAside(const std::string& path, std::uint32_t utcSeconds);

bool Remove(const std::string& path);
bool MakeDirs(const std::string& path);

}  // namespace eng::Files
