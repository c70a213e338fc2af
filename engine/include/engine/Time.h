#pragma once
// Frame and physics time of the running engine. Read-only for game code except the settings.
#include <cstdint>

namespace eng::Time {

float DeltaTime();          // scaled seconds of this frame (0 while the time scale is 0)
float UnscaledDeltaTime();  // real seconds of this frame (exactly 1/60 with --fixed-dt)
double TimeSinceStart();    // scaled seconds since start
double UnscaledTime();      // real seconds since start
float FixedDeltaTime();     // physics step in seconds; DeltaTime() inside FixedUpdate
void SetFixedDeltaTime(float seconds);
float TimeScale();
void SetTimeScale(float scale);
std::uint64_t FrameCount();
int TargetFrameRate();
void SetTargetFrameRate(int fps);  // the windowed loop sleeps to hold it; headless runs ignore it
int VSyncCount();
void SetVSyncCount(int count);
bool InFixedStep();

}  // namespace eng::Time
