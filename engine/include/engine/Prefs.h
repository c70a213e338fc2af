#pragma once
// Key-value preference store (ints, floats, strings) kept in "prefs.json" in the persistent data
// folder. Setters change memory only; Save() writes the file atomically. Loaded lazily on first use.
#include <string>

namespace eng::Prefs {

bool HasKey(const std::string& key);
int GetInt(const std::string& key, int fallback = 0);
float GetFloat(const std::string& key, float fallback = 0.f);
std::string GetString(const std::string& key, const std::string& fallback = {});
void SetInt(const std::string& key, int value);
void SetFloat(const std::string& key, float value);
void SetString(const std::string& key, const std::string& value);
void DeleteKey(const std::string& key);
void DeleteAll();
// Writes the store if it changed since the last write. Returns false if the write failed.
bool Save();
// Forgets the in-memory store so the next access reads the file again (tests, data-dir changes).
void Reload();

}  // namespace eng::Prefs
