#pragma once
// Haptic feedback by preset. Vibration::Haptic plays a preset only while the player's vibration switch
// is on. The backend is the device's vibrator when it has one; every backend also keeps a short record
// of what it played, which tests read.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <engine/audio/Haptics.h>

enum class HapticTypes {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
};

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    void Play(HapticTypes type);
    // The most recent presets played, oldest first (bounded), and how many were played in all.
    const std::vector<HapticTypes>& played() const { return m_played; }
    std::uint64_t playedCount() const { return m_count; }
    void ClearRecord();

protected:
    virtual void Drive(HapticTypes type) = 0;

private:
    std::vector<HapticTypes> m_played;
    std::uint64_t m_count = 0;
};

// Records only: machines without a vibration motor, and tests.
class RecordingHapticsBackend final : public HapticsBackend {
protected:
    void Drive(HapticTypes) override {}
};

// Rumbles the device through the engine's haptics.
class DeviceHapticsBackend final : public HapticsBackend {
protected:
    void Drive(HapticTypes type) override;
};

class Vibration {
public:
    // Plays the preset when the switch is on; nothing otherwise.
    static void Haptic(HapticTypes type);
    static void SetHapticsActive(bool active);
    static bool activeState();

    // The default is chosen on first use: the device's vibrator if found, else a recorder.
    static HapticsBackend& backend();
    static void SetBackend(std::unique_ptr<HapticsBackend> backend);

    // The pulse pattern each preset plays on a device.
    static std::span<const eng::Haptics::Pulse> Pattern(HapticTypes type);
};
