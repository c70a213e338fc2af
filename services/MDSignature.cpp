#include "services/MDSignature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/crypto.h>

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
