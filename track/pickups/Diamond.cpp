/*
 * Turns a contact with the player's collider into one payment to the running level, and animates
 * the gem until then. Awake settles whether the level is special, which Value and the sound choice
 * read later. Update only moves the two side gems.
 */
#include "track/pickups/Diamond.h"

#include <glm/gtc/quaternion.hpp>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/physics/Collider.h>
#include <engine/render/Display.h>
#include <engine/render/ParticleSystem.h>
#include <engine/tween/Tween.h>

#include "core/config/GameConfig.h"
#include "track/pickups/TrackFeedback.h"
#include "track/terrain/TrackLevel.h"

void Diamond::Awake() {
    // Counts 1, 5 and 9 leave remainder 1 and are special; 0, 2, 3 and 4 are not.
    special = TrackLevelDoneCount() % 4 == 1;
    if (auto* go = m_specialLevelSpecificGO.get()) go->SetActive(special);
}

void Diamond::Update() {
    // The gems' orbit is only seen: a run without graphics leaves it out.
    if (!eng::Display::Draws()) return;
    const float deg = -m_speed * eng::Time::DeltaTime();
    const glm::vec3 centre = transform().position();
    auto orbit = [&](eng::Object* child, glm::vec3 axis) {
        if (!child) return;
        const glm::quat q = glm::angleAxis(glm::radians(deg), glm::normalize(axis));
        // Turning the current offset keeps the orbit radius; a 0.02 s frame at 120 degrees per
        // second turns it by -2.4 degrees. The fixed Euler angles then stop the gem from tilting
        // along.
        child->transform().SetPosition(centre + q * (child->transform().position() - centre));
        child->transform().SetEulerAngles({-90.f, 0.f, 0.f});
    };
    orbit(m_diamondChildLeft.get(), {1.f, 1.f, 0.f});
    orbit(m_diamondChildRight.get(), {-1.f, 1.f, 0.f});
}

void Diamond::OnTriggerEnter(eng::Collider& other) {
    if (!collectable || !other.object().CompareTag("Player")) return;
    collectable = false;
    CollectDiamond();
}

int Diamond::Value() const { return (special ? 3 : 1) * TrackConfig().game.softGainByCollectible; }

void Diamond::CollectDiamond() {
    if (auto* ps = m_basePS.get()) ps->Stop(true, true);
    if (auto* ps = m_collectPS.get()) ps->Play();
    if (ITrackLevel::current) ITrackLevel::current->AddLevelCurrency(Value());
    else eng::LogWarning("Diamond collected with no level running");
    TrackFeedback::Haptic();
    TrackFeedback::PlaySfx(special ? "Diamond Special" : "Diamond", 1.f);
    if (auto* gem = m_diamondTFM.get()) {
        eng::Tweens::PunchRotation(gem->transform(), {0.f, 360.f, 0.f}, 0.5f, 10, 1.f).SetLink(gem);
        eng::Tweens::Scale(gem->transform(), 0.f, 0.2f).SetLink(gem);
    }
    // The delay outlasts the 0.5 s spin and the 0.2 s shrink.
    eng::Object::Destroy(&object(), 1.f);
}
