/*
 * Plays vibration patterns through the first SDL haptic device that supports rumble. Play opens
 * the device on demand, starts the first pulse and stores the pattern; Update must be called
 * regularly to start later pulses when they fall due. The state is global and has no lock, so
 * calls belong on one thread.
 */
#include "engine/audio/Haptics.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/Log.h"

namespace eng::Haptics {

namespace {
bool g_tried = false;
bool g_subsystem = false;
SDL_Haptic* g_device = nullptr;
std::vector<Pulse> g_pattern;
std::size_t g_next = 0;
Uint64 g_nextAt = 0;

void Rumble(const Pulse& p) {
    const float strength = std::clamp(p.strength, 0.f, 1.f);
    SDL_HapticRumblePlay(g_device, strength, static_cast<Uint32>(std::max(1, p.durationMs)));
}
}  // namespace

bool Open() {
    // The search runs once; a failed one is not repeated until Close resets g_tried.
    if (g_tried) return g_device != nullptr;
    g_tried = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) < 0) {
        LogInfo("Haptics: not available (", SDL_GetError(), ")");
        return false;
    }
    g_subsystem = true;
    for (int i = 0; i < SDL_NumHaptics() && !g_device; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            g_device = h;
            const char* name = SDL_HapticName(i);
            LogInfo("Haptics: using ", name ? name : "device");
        } else {
            SDL_HapticClose(h);
        }
    }
    if (!g_device) {
        LogInfo("Haptics: no vibration device");
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        g_subsystem = false;
    }
    return g_device != nullptr;
}

bool Available() { return g_device != nullptr; }

bool Play(std::span<const Pulse> pattern) {
    if (pattern.empty() || !Open()) return false;
    // A new pattern replaces whatever is left of the old one.
    g_pattern.assign(pattern.begin(), pattern.end());
    Rumble(g_pattern[0]);
    g_next = 1;
    g_nextAt = SDL_GetTicks64() + (g_next < g_pattern.size() ? std::max(0, g_pattern[g_next].delayMs) : 0);
    return true;
}

void Update() {
    if (!g_device || g_next >= g_pattern.size()) return;
    const Uint64 now = SDL_GetTicks64();
    while (g_next < g_pattern.size() && now >= g_nextAt) {
        Rumble(g_pattern[g_next]);
        ++g_next;
        // Counts from the planned time, not from now, so a late frame does not shift later pulses:
        // due at 100 with a next delay of 50 gives 150, even if seen at 110.
        if (g_next < g_pattern.size()) g_nextAt += std::max(0, g_pattern[g_next].delayMs);
    }
}

void Close() {
    if (g_device) {
        SDL_HapticRumbleStop(g_device);
        SDL_HapticClose(g_device);
        g_device = nullptr;
    }
    if (g_subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    g_subsystem = false;
    g_tried = false;
    g_pattern.clear();
    g_next = 0;
}

}  // namespace eng::Haptics
