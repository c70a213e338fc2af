#pragma once
// Sound and haptics of the track's triggers, played only when the sound manager is running.
#include <string_view>

namespace TrackFeedback {
void PlaySfx(std::string_view name, float volume = 1.f);
void Haptic();  // the rigid impact
}  // namespace TrackFeedback
