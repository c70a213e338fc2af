/*
 * Each frame moves its object left by speed times frame time, destroying it past kDestroyX.
 */
#include "track/effects/AutoMoveAndDestroy.h"

#include <engine/Object.h>
#include <engine/Time.h>

void AutoMoveAndDestroy::Update() {
    if (IsDestroyed()) return;
    transform().Translate({-m_speedMove * eng::Time::DeltaTime(), 0.f, 0.f});
    if (transform().position().x < kDestroyX) eng::Object::Destroy(&object());
}
