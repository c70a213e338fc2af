/*
 * Finds the shared library beside the running binary, checks that its interface version matches
 * and hands out its function table. The first Get does the loading and later calls return the same
 * pointer; Emscripten builds get null.
 */
#include "services/NetModule.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

#include "engine/Log.h"
#include "services/netmodule/NetApi.h"
#endif

const char* NetModule::FileName() { return "libridge_net.so"; }

#ifdef __EMSCRIPTEN__
const RidgeNetApi* NetModule::Get() { return nullptr; }
#else
namespace {

std::string ExecutableDir() {
    char buf[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const RidgeNetApi* Load() {
    // Beside the binary only: a module found through the search path or the working folder could
    // be anyone's code.
    const std::string path = ExecutableDir() + "/" + NetModule::FileName();
    // RTLD_NOW makes unresolved symbols fail here, where it can be logged, instead of at the first
    // request.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        eng::LogError("[Http] The network module could not be loaded, requests will fail: ", dlerror());
        return nullptr;
    }
    using Entry = const RidgeNetApi* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, kRidgeNetEntry));
    const RidgeNetApi* api = entry ? entry() : nullptr;
    if (!api || api->abiVersion != kRidgeNetAbi) {
        eng::LogError("[Http] The network module at ", path, " is not this build's, requests will fail");
        dlclose(handle);
        return nullptr;
    }
    return api;  // stays loaded: workers may still be inside it at exit
}

}  // namespace

const RidgeNetApi* NetModule::Get() {
    static std::once_flag once;
    static const RidgeNetApi* api = nullptr;
    // Threads that arrive together wait for one load. A failure is kept as well: null stays null
    // until the process ends.
    std::call_once(once, [] { api = Load(); });
    return api;
}
#endif
