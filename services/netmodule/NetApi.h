#pragma once
// What the network module gives the game: the HTTP client and the digests of the publisher API's
// request signatures. They live in a module of their own, loaded on the first request that is
// really sent (see NetModule.h): the TLS and compression libraries and their set-up cost every
// launch about 6 MiB and 5 ms, and most launches send nothing.
//
// The module is built with the game, by the same compiler, so the interface may use its types.
#include <string>
#include <string_view>

#include "services/MDHttp.h"

struct RidgeNetApi {
    int abiVersion;
    // One blocking request (any thread). `url` has already been checked by MDHttp::IsAllowedUrl.
    MDHttpResponse (*run)(const MDHttpRequest& request, const std::string& schemeHostPort, const std::string& path,
                          bool https);
    std::string (*hmacSha256)(std::string_view bytes, std::string_view key);  // 32 raw bytes
    std::string (*md5)(std::string_view bytes);                               // 16 raw bytes
    std::string (*base64)(std::string_view bytes);                            // with its padding
};

inline constexpr int kRidgeNetAbi = 1;
inline constexpr const char* kRidgeNetEntry = "ridge_net_api";

extern "C" const RidgeNetApi* ridge_net_api();
