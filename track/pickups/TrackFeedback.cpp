/*
 * Passes sounds to the sound manager if one exists, while haptics go straight to Vibration without
 * that check.
 */
#include "track/pickups/TrackFeedback.h"

#include "core/Singleton.h"
#include "core/sound/SoundManager.h"
#include "core/sound/Vibration.h"

namespace TrackFeedback {

void PlaySfx(std::string_view name, float volume) {
    if (Singleton<SoundManager>::Exists()) Singleton<SoundManager>::Instance()->PlaySfx(name, volume);
}

void Haptic() { Vibration::Haptic(HapticTypes::RigidImpact); }

}  // namespace TrackFeedback
