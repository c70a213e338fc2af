/*
 * Checks the static Vibration front end by swapping in a backend that records presets instead of
 * driving a motor. The fixture installs that recorder before each test and keeps a plain pointer
 * to it; the tests call Vibration::Haptic and read back what arrived. The backend and the active
 * flag are shared by the whole process, so the fixture sets both again after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/sound/Vibration.h"

namespace {

const HapticTypes kAll[] = {
    HapticTypes::Selection,    HapticTypes::Success,     HapticTypes::Warning,
    HapticTypes::Failure,      HapticTypes::LightImpact, HapticTypes::MediumImpact,
    HapticTypes::HeavyImpact,  HapticTypes::RigidImpact, HapticTypes::SoftImpact,
};

class VibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto rec = std::make_unique<RecordingHapticsBackend>();
        // The pointer is taken before the move, because rec is null afterwards. It owns nothing
        // and is good only while this backend stays installed.
        recorder = rec.get();
        Vibration::SetBackend(std::move(rec));
        Vibration::SetHapticsActive(true);
    }
    void TearDown() override {
        Vibration::SetBackend(nullptr);
        Vibration::SetHapticsActive(true);
    }
    RecordingHapticsBackend* recorder = nullptr;
};

}  // namespace

TEST_F(VibrationTest, PresetsPlayOnlyWhileActive) {
    for (HapticTypes t : kAll) Vibration::Haptic(t);
    EXPECT_EQ(recorder->played(), std::vector<HapticTypes>(std::begin(kAll), std::end(kAll)));

    Vibration::SetHapticsActive(false);
    EXPECT_FALSE(Vibration::activeState());
    for (HapticTypes t : kAll) Vibration::Haptic(t);
    EXPECT_EQ(recorder->playedCount(), std::size(kAll));

    Vibration::SetHapticsActive(true);
    Vibration::Haptic(HapticTypes::RigidImpact);
    // 9 + 1 = 10: the nine presets sent while inactive were dropped, not queued for later. ASSERT
    // stops here on a mismatch, before back() could read an empty list.
    ASSERT_EQ(recorder->playedCount(), std::size(kAll) + 1);
    EXPECT_EQ(recorder->played().back(), HapticTypes::RigidImpact);
}

TEST_F(VibrationTest, EveryPresetHasAPlayablePattern) {
    for (HapticTypes t : kAll) {
        auto pattern = Vibration::Pattern(t);
        ASSERT_FALSE(pattern.empty()) << static_cast<int>(t);
        EXPECT_EQ(pattern[0].delayMs, 0) << "the first pulse starts at once";
        for (auto& p : pattern) {
            EXPECT_GT(p.strength, 0.f);
            EXPECT_LE(p.strength, 1.f);
            EXPECT_GT(p.durationMs, 0);
        }
    }
    EXPECT_GT(Vibration::Pattern(HapticTypes::HeavyImpact)[0].strength,
              Vibration::Pattern(HapticTypes::LightImpact)[0].strength);
}

// The motor buzzes up to ten times a second for a whole session: the record must not grow with it.
TEST_F(VibrationTest, TheRecordStaysBounded) {
    // Odd indexes send Selection, so the last one, 4999, makes it the newest entry. playedCount()
    // is the running total, played() the trimmed list.
    for (int i = 0; i < 5000; ++i) Vibration::Haptic(i % 2 ? HapticTypes::Selection : HapticTypes::MediumImpact);
    EXPECT_EQ(recorder->playedCount(), 5000u);
    EXPECT_LE(recorder->played().size(), 512u);
    EXPECT_EQ(recorder->played().back(), HapticTypes::Selection);
}

TEST_F(VibrationTest, WithoutADeviceTheDefaultBackendRecords) {
    Vibration::SetBackend(nullptr);  // chosen again on first use; this machine has no vibrator
    Vibration::Haptic(HapticTypes::Success);
    ASSERT_EQ(Vibration::backend().played().size(), 1u);
    EXPECT_EQ(Vibration::backend().played()[0], HapticTypes::Success);
}
