#pragma once
// Readable, demangled type names for log lines and generated object names.
#include <string>
#include <typeinfo>

namespace ridge {
std::string Demangle(const char* mangled);
template <class T> std::string TypeName() { return Demangle(typeid(T).name()); }
}  // namespace ridge
