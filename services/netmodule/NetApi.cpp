// The network module itself: cpp-httplib over OpenSSL, and OpenSSL's digests.
#include "services/netmodule/NetApi.h"

#include <chrono>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Methods other than "POST" are sent as GET. Without any answer, only the error text is filled in;
// an answer outside 200 to 299 keeps its status and body but also gets an error text.
MDHttpResponse Run(const MDHttpRequest& req, const std::string& schemeHostPort, const std::string& path, bool https) {
    MDHttpResponse res;
    httplib::Client client(schemeHostPort);
    const auto t = std::chrono::duration<double>(req.timeoutSeconds);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t);
    client.set_connection_timeout(us);
    client.set_read_timeout(us);
    client.set_write_timeout(us);
    if (https) client.enable_server_certificate_verification(true);
    httplib::Headers headers;
    // Post takes the content type as its own argument, so copying it here would send the header
    // twice.
    for (const auto& [k, v] : req.headers)
        if (k != "Content-Type") headers.emplace(k, v);
    httplib::Result r = req.method == "POST" ? client.Post(path, headers, req.body, req.contentType.c_str())
                                             : client.Get(path, headers);
    if (!r) {
        res.error = httplib::to_string(r.error());
        return res;
    }
    res.status = r->status;
    res.body = r->body;
    res.ok = r->status >= 200 && r->status < 300;
    if (!res.ok) res.error = "HTTP status " + std::to_string(r->status);
    return res;
}

std::string HmacSha256(std::string_view bytes, std::string_view key) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
         bytes.size(), mac, &len);
    // The digest is raw and may contain zero bytes, so the length has to be passed along.
    return {reinterpret_cast<const char*>(mac), len};
}

std::string Md5(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
    return {reinterpret_cast<const char*>(md), len};
}

std::string Base64(std::string_view bytes) {
    // Four characters per started group of three bytes, plus one for the terminator
    // EVP_EncodeBlock writes: 32 bytes need 44 + 1, and the resize drops the extra one.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Filled by position, so the order must follow the struct. Md5 and Base64 share a signature, and
// swapping them would still compile.
const RidgeNetApi kApi{kRidgeNetAbi, Run, HmacSha256, Md5, Base64};

}  // namespace

// C linkage keeps the symbol name equal to kRidgeNetEntry, which the loader looks up.
extern "C" __attribute__((visibility("default"))) const RidgeNetApi* ridge_net_api() { return &kApi; }
