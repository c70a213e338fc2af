#pragma once
// A gem on the track: the player's car collects it and the level's coin count grows by
// softGainByCollectible (three times on special levels: every fourth, from the second level done).
#include <engine/Component.h>

namespace eng {
class ParticleSystem;
}

class Diamond : public eng::Component {
public:
    eng::Ref<eng::ParticleSystem> m_collectPS;
    eng::Ref<eng::ParticleSystem> m_basePS;
    eng::Ref<eng::Object> m_diamondTFM;
    bool collectable = true;
    eng::Ref<eng::Object> m_specialLevelSpecificGO;
    eng::Ref<eng::Object> m_diamondChildLeft;
    eng::Ref<eng::Object> m_diamondChildRight;
    float m_speed = 120.f;  // degrees per second
    bool special = false;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void CollectDiamond();
    // Coins the gem pays.
    int Value() const;
};
