#pragma once
// The device's vibration motor through SDL's haptic API (a phone's vibrator, a rumble pad).
// Every call is safe without a device: it returns false and does nothing.
#include <span>

namespace eng::Haptics {

struct Pulse {
    int delayMs = 0;      // after the previous pulse started
    float strength = 0.5f;  // 0..1
    int durationMs = 20;
};

// Looks for the first device that can rumble (once; later calls return the cached answer).
bool Open();
bool Available();
// Plays a pattern: the first pulse now, the rest from Update(). Replaces a pattern still running.
bool Play(std::span<const Pulse> pattern);
// Starts the pulses that are due. The audio system calls it every frame.
void Update();
void Close();

}  // namespace eng::Haptics
