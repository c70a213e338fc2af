#include "services/MDSignature.h"

#include <cstdint>
#include <functional>

#include "services/NetModule.h"
#include "services/netmodule/NetApi.h"

namespace {
std::string Hex(std::string_view bytes) {
    static const char* k = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        s += k[c >> 4];
        s += k[c & 15];
    }
    return s;
}
}  // namespace

// The digests come from the network module, loaded only once a request is really sent; without it
// (the browser build has no transport) nothing is signed, and nothing is sent either.
std::string MDSignature::Sign(std::string_view bytes, std::string_view sharedKey) {
    const RidgeNetApi* net = NetModule::Get();
    if (!net) return {};
    std::string b64 = net->base64(net->hmacSha256(bytes, sharedKey));
    if (!b64.empty()) b64.pop_back();
    return b64;
}

std::string MDSignature::KeyId(std::string_view sharedKey) {
    const RidgeNetApi* net = NetModule::Get();
    return net ? Hex(net->md5(sharedKey)) : std::string();
}

bool MDSignature::Equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    volatile unsigned char diff = 0;  // no early exit, whatever the optimiser sees
    for (std::size_t i = 0; i < a.size(); ++i) diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Four bytes of a hash cannot be turned back into the identifier, and a log line must not load the
// network module.
std::string MDSignature::Masked(std::string_view identifier) {
    if (identifier.empty()) return "id#none";
    const auto h = static_cast<std::uint32_t>(std::hash<std::string_view>{}(identifier));
    const char b[4] = {static_cast<char>(h >> 24), static_cast<char>(h >> 16), static_cast<char>(h >> 8),
                       static_cast<char>(h)};
    return "id#" + Hex({b, 4});
}
