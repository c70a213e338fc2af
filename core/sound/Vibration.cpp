/*
 * Haptic checks the switch, then passes the preset to one shared backend, whose Play records it
 * before calling the virtual Drive. The device backend's Drive turns the preset into pulses
 * through Pattern. Switch and backend are file-level state, so a change to either affects every
 * caller.
 */
#include "core/sound/Vibration.h"

#include <array>

namespace {

bool g_activeState = true;
std::unique_ptr<HapticsBackend> g_backend;

constexpr std::size_t kRecordLimit = 512;

using P = eng::Haptics::Pulse;
// Short and light for ticks, longer and stronger as the feedback matters more; success, warning and
// failure are multi-pulse so they read differently from an impact.
const std::array<P, 1> kSelection{{{0, 0.25f, 10}}};
const std::array<P, 2> kSuccess{{{0, 0.5f, 30}, {90, 0.8f, 40}}};
const std::array<P, 2> kWarning{{{0, 0.7f, 40}, {130, 0.5f, 30}}};
const std::array<P, 3> kFailure{{{0, 0.8f, 40}, {100, 0.8f, 40}, {100, 0.9f, 60}}};
const std::array<P, 1> kLight{{{0, 0.35f, 15}}};
const std::array<P, 1> kMedium{{{0, 0.6f, 25}}};
const std::array<P, 1> kHeavy{{{0, 1.f, 40}}};
const std::array<P, 1> kRigid{{{0, 0.9f, 12}}};
const std::array<P, 1> kSoft{{{0, 0.45f, 45}}};

}  // namespace

void HapticsBackend::Play(HapticTypes type) {
    // At the limit the older half goes in one erase, so entries are shifted once per 256 plays
    // rather than on each. The 513th play cuts 512 entries to 256 and leaves 257, while m_count
    // reads 513.
    if (m_played.size() >= kRecordLimit) m_played.erase(m_played.begin(), m_played.begin() + kRecordLimit / 2);
    m_played.push_back(type);
    ++m_count;
    Drive(type);
}

void HapticsBackend::ClearRecord() {
    m_played.clear();
    m_count = 0;
}

void DeviceHapticsBackend::Drive(HapticTypes type) { eng::Haptics::Play(Vibration::Pattern(type)); }

void Vibration::Haptic(HapticTypes type) {
    // With the switch off nothing is recorded or counted either, and no backend gets created.
    if (!g_activeState) return;
    backend().Play(type);
}

void Vibration::SetHapticsActive(bool active) { g_activeState = active; }
bool Vibration::activeState() { return g_activeState; }

HapticsBackend& Vibration::backend() {
    if (!g_backend) {
        // Open is tried only while no backend exists; if it fails, the recorder stays until
        // SetBackend replaces it.
        if (eng::Haptics::Open()) g_backend = std::make_unique<DeviceHapticsBackend>();
        else g_backend = std::make_unique<RecordingHapticsBackend>();
    }
    return *g_backend;
}

// Destroys the old backend with its record, so references from backend() end here. Passing null
// makes the next use choose the default again.
void Vibration::SetBackend(std::unique_ptr<HapticsBackend> backend) { g_backend = std::move(backend); }

std::span<const eng::Haptics::Pulse> Vibration::Pattern(HapticTypes type) {
    switch (type) {
        case HapticTypes::Selection: return kSelection;
        case HapticTypes::Success: return kSuccess;
        case HapticTypes::Warning: return kWarning;
        case HapticTypes::Failure: return kFailure;
        case HapticTypes::LightImpact: return kLight;
        case HapticTypes::MediumImpact: return kMedium;
        case HapticTypes::HeavyImpact: return kHeavy;
        case HapticTypes::RigidImpact: return kRigid;
        case HapticTypes::SoftImpact: return kSoft;
    }
    // Reached only by a value outside the enum, which yields an empty pattern.
    return {};
}
