#pragma once
// Loads the network module (the HTTP client and the signature digests) the first time it is asked
// for. Null, with one log line, when it cannot be loaded: requests then fail like an unreachable
// endpoint and the game plays on its defaults.
struct RidgeNetApi;

namespace NetModule {

const RidgeNetApi* Get();
// The file looked for first: beside the running binary.
const char* FileName();

}  // namespace NetModule
