#include "race/ContactEffects.h"

#include <engine/Object.h>
#include <engine/audio/AudioSource.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>

#include "race/car/CarController.h"
#include "race/car/CarLayers.h"
#include "track/effects/FXOnCollision.h"
#include "track/effects/SFXOnCollision.h"

namespace contact_effects {

std::string_view ImpactSoundFor(std::string_view name) {
    if (name == "Rock" || name == "SmallRock" || name == "Boulder") return "Rock Impact";
    if (name == "Log" || name == "Plank") return "Wood Impact";
    return {};
}

namespace {

// Contacts slower than this (units a second) are a piece settling or a wheel rolling on: no sound.
constexpr float kMinImpactSpeed = 3.f;

// A car striking the piece: the player's car or an opponent, body or wheel.
SfxTrigger Rule(std::string_view sound, const char* tag, int layer) {
    SfxTrigger r;
    r.sfxNames = {std::string(sound)};
    r.tag = tag;
    r.layerMask = eng::Physics2D::MaskOf(layer);
    r.velocityAffected = true;  // a nudge is quiet, a crash loud
    r.once = true;              // one sound per contact, not a stutter while it rings
    r.minImpactSpeed = kMinImpactSpeed;
    return r;
}

}  // namespace

int AttachToPieces(eng::Object& trackRoot, const ParticleDatas& dust) {
    int fitted = 0;
    for (eng::Rigidbody2D* rb : trackRoot.GetComponentsInChildren<eng::Rigidbody2D>(true)) {
        eng::Object& piece = rb->object();
        const std::string_view sound = ImpactSoundFor(piece.name());
        if (sound.empty() || piece.GetComponent<SFXOnCollision>()) continue;
        auto* sfx = piece.AddComponent<SFXOnCollision>();
        sfx->m_source = piece.AddComponent<eng::AudioSource>();
        sfx->m_rigidBody2D = rb;
        sfx->m_collisionTriggers = {Rule(sound, car_layers::kPlayerTag, car_layers::kPlayerCar),
                                    Rule(sound, car_layers::kEnemyTag, car_layers::kOpponentCar)};
        // Dust where the player's car strikes it hard (a Mud-type source only counts the player).
        auto* fx = piece.AddComponent<FXOnCollision>();
        fx->m_collisionType = CollisionType::Enter;
        fx->m_type = TypeCollider::Mud;
        DustFxTemplate puff;
        puff.look = dust;
        fx->SetFX(puff);
        ++fitted;
    }
    return fitted;
}

void AttachToCar(CarController& car, const std::string& groundTag) {
    if (car.object().GetComponent<SFXOnCollision>() || !car.bodyCollider()) return;
    auto* sfx = car.object().AddComponent<SFXOnCollision>();
    sfx->m_source = car.object().AddComponent<eng::AudioSource>();
    sfx->m_rigidBody2D = car.rigidBody;
    sfx->m_upColliders = {car.bodyCollider()};
    SfxTrigger crash;
    crash.sfxNames = {"Car Crash"};
    crash.tag = groundTag;
    crash.layerMask = eng::Physics2D::MaskOf(car_layers::kGround);
    crash.velocityAffected = true;
    crash.localUpOnly = true;  // the wheels landing are no crash
    crash.once = true;
    crash.minImpactSpeed = kMinImpactSpeed;
    sfx->m_collisionTriggers = {crash};
}

}  // namespace contact_effects
