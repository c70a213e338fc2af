#include "services/MDSignature.h"

#ifdef __EMSCRIPTEN__
#include <cstdint>
#include <functional>
#else
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/crypto.h>
#endif

namespace {
std::string Hex(const unsigned char* p, unsigned n) {
    static const char* k = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (unsigned i = 0; i < n; ++i) {
        s += k[p[i] >> 4];
        s += k[p[i] & 15];
    }
    return s;
}
}  // namespace

#ifdef __EMSCRIPTEN__
// The browser build sends no publisher requests (no transport), so it signs nothing; identifiers in
// its logs are still masked, by a non-reversible hash of the standard library.
std::string MDSignature::Sign(std::string_view, std::string_view) { return {}; }
std::string MDSignature::KeyId(std::string_view) { return {}; }
bool MDSignature::Equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
std::string MDSignature::Masked(std::string_view identifier) {
    if (identifier.empty()) return "id#none";
    const std::uint32_t h = static_cast<std::uint32_t>(std::hash<std::string_view>{}(identifier));
    unsigned char b[4] = {static_cast<unsigned char>(h >> 24), static_cast<unsigned char>(h >> 16),
                          static_cast<unsigned char>(h >> 8), static_cast<unsigned char>(h)};
    return "id#" + Hex(b, 4);
}
#else
std::string MDSignature::Sign(std::string_view bytes, std::string_view sharedKey) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    HMAC(EVP_sha256(), sharedKey.data(), static_cast<int>(sharedKey.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
         bytes.size(), mac, &len);
    std::string b64(4 * ((len + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), mac, static_cast<int>(len));
    b64.resize(static_cast<std::size_t>(n));
    if (!b64.empty()) b64.pop_back();
    return b64;
}

std::string MDSignature::KeyId(std::string_view sharedKey) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(sharedKey.data(), sharedKey.size(), md, &len, EVP_md5(), nullptr);
    return Hex(md, len);
}

bool MDSignature::Equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string MDSignature::Masked(std::string_view identifier) {
    if (identifier.empty()) return "id#none";
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(identifier.data(), identifier.size(), md, &len, EVP_sha256(), nullptr);
    return "id#" + Hex(md, 4);
}
#endif
