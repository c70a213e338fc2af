/*
 * Keeps the enabled listeners in a list; the one enabled last is active, and disabling it hands
 * the role back to the one before.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <vector>

namespace eng {
namespace {
std::vector<AudioListener*>& Enabled() {
    static std::vector<AudioListener*> list;  // in the order they were enabled
    return list;
}
}  // namespace

AudioListener* AudioListener::Active() { return Enabled().empty() ? nullptr : Enabled().back(); }

void AudioListener::OnEnable() {
    std::erase(Enabled(), this);
    Enabled().push_back(this);
}

void AudioListener::OnDisable() { std::erase(Enabled(), this); }

}  // namespace eng
