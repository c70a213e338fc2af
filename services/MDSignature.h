#pragma once
// The publisher API's request signature: HMAC-SHA256 with the shared key, Base64 without its last
// character, and the key id (MD5 of the key as lower-case hex). Shared by the game and the loopback
// test server.
#include <string>
#include <string_view>

namespace MDSignature {

// Base64 of HMAC-SHA256(key, bytes) with the final character (the padding "=") removed.
std::string Sign(std::string_view bytes, std::string_view sharedKey);
// 32 lower-case hexadecimal digits of MD5(sharedKey).
std::string KeyId(std::string_view sharedKey);
// Constant-time comparison, so a server check does not leak how much of a signature matched.
bool Equal(std::string_view a, std::string_view b);
// A short, stable, non-reversible stand-in for an identifier in logs ("id#1a2b3c4d").
std::string Masked(std::string_view identifier);

}  // namespace MDSignature
