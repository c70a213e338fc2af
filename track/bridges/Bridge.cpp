/*
 * Runs a bridge made of a row of hinged planks, and the triggers that let it or other bodies fall
 * when a car enters. SetLength chooses how many planks are active and pins both ends as static
 * bodies; Cut later loosens or parts the row. BridgeBreaker fires once: it cuts the bridge
 * immediately and moves the planks to another layer after a delay.
 */
#include "track/bridges/Bridge.h"

#include <algorithm>
#include <cmath>

#include <engine/Log.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Joint2D.h>
#include <engine/physics/Rigidbody2D.h>

#include "core/Singleton.h"
#include "core/sound/SoundManager.h"

namespace {
bool IsCar(const eng::Collider& c) { return c.object().CompareTag("Player") || c.object().CompareTag("Enemy"); }

// A negative limit leaves the hinge alone, zero switches limits on with the range the hinge
// already has, and a positive one sets a symmetric range.
void LimitHinge(eng::Rigidbody2D* plank, float angleLimit) {
    if (!plank || angleLimit < 0.f) return;
    if (auto* hinge = plank->GetComponent<eng::HingeJoint2D>()) {
        hinge->SetUseLimits(true);
        if (angleLimit > 0.f) hinge->SetLimits({-angleLimit, angleLimit});
    }
}
}  // namespace

void Bridge::SetLength(float v) {
    if (v == m_lengthInternal) return;
    m_lengthInternal = v;
    m_length = v;
    const int count = static_cast<int>(m_parts.size());
    if (count == 0) return;
    // Rounded up: a length of 2.5 spacings gives 3, so planks 0 to 3 are active with 0 and 3
    // static. A length that is not finite uses every plank.
    const int wanted = std::isfinite(v) ? static_cast<int>(std::ceil(std::max(v, 0.f) / kPlankSpacing)) : count - 1;
    const int n = std::min(count - 1, wanted);
    for (int i = 0; i < count; ++i) {
        eng::Rigidbody2D* rb = m_parts[static_cast<std::size_t>(i)];
        if (!rb) continue;
        rb->object().SetActive(i <= n);
        rb->SetBodyType(i == 0 || i == n ? eng::RigidbodyType2D::Static : eng::RigidbodyType2D::Dynamic);
    }
}

int Bridge::activeCount() const {
    int n = 0;
    for (auto* rb : m_parts)
        if (rb && rb->object().activeSelf()) ++n;
    return n;
}

// -1 frees every static plank except plank 0, so the bridge hangs from its near end. Otherwise one
// hinge is switched off: with numCut 5, planks 1 to 4 get the limit and the hinge of plank 5 is
// disabled.
void Bridge::Cut(int numCut, float angleLimit) {
    const int count = static_cast<int>(m_parts.size());
    if (count == 0) return;
    m_broken = true;
    if (numCut == -1) {
        for (int i = 1; i < count; ++i) {
            eng::Rigidbody2D* rb = m_parts[static_cast<std::size_t>(i)];
            if (!rb) continue;
            LimitHinge(rb, angleLimit);
            if (rb->bodyType() == eng::RigidbodyType2D::Static) rb->SetBodyType(eng::RigidbodyType2D::Dynamic);
        }
        return;
    }
    numCut = std::clamp(numCut, 0, count - 1);
    if (numCut == 0) {
        // Plank 0 is the anchor and has no hinge: let it go so the bridge hangs from the far end.
        if (eng::Rigidbody2D* rb = m_parts[0]) rb->SetBodyType(eng::RigidbodyType2D::Dynamic);
        return;
    }
    for (int i = 1; i < numCut; ++i) LimitHinge(m_parts[static_cast<std::size_t>(i)], angleLimit);
    if (eng::Rigidbody2D* rb = m_parts[static_cast<std::size_t>(numCut)]) {
        if (auto* hinge = rb->GetComponent<eng::HingeJoint2D>()) hinge->SetEnabled(false);
    }
}

void Bridge::OnEdited() {
    if (m_length == 0.f) {
        // A length of 0 counts as unset and is derived from the active planks: 6 planks span 5
        // spacings.
        m_length = kPlankSpacing * static_cast<float>(std::max(0, activeCount() - 1));
        SetLength(m_length);
    }
}

int BridgeBreaker::LayerFromLayermask(eng::LayerMask mask) { return eng::Physics2D::HighestLayerInMask(mask); }

void BridgeBreaker::OnTriggerEnter(eng::Collider& other) {
    if (!IsCar(other) || m_activated) return;
    Break();
}

void BridgeBreaker::Break() {
    if (m_activated) return;
    m_activated = true;
    StartRoutine(DelayedRelease());
    // The limit is a full swing and is halved for each side: 60 becomes -30 to 30.
    if (m_bridge) m_bridge->Cut(m_numCut, m_angleLimit * 0.5f);
    if (Singleton<SoundManager>::Exists()) Singleton<SoundManager>::Instance()->PlaySfx("Bridge Break");
}

eng::Routine BridgeBreaker::DelayedRelease() {
    co_await eng::WaitSeconds(kReleaseDelay);
    // Done before the layer and bridge checks, so the collider goes off even when the planks keep
    // their layer.
    if (m_aiCollider) m_aiCollider->SetEnabled(false);
    const int layer = LayerFromLayermask(m_newBridgeMask);
    if (layer < 0) {
        eng::LogWarning("BridgeBreaker ", object().name(), ": no layer in the new bridge mask, planks keep theirs");
        co_return;
    }
    if (!m_bridge) co_return;
    for (eng::Rigidbody2D* rb : m_bridge->parts())
        if (rb) rb->object().SetLayer(layer);
}

void PhysicsTrigger::OnTriggerEnter(eng::Collider& other) {
    if (!IsCar(other) || m_activated) return;
    Release();
}

void PhysicsTrigger::Release() {
    m_activated = true;
    for (eng::Rigidbody2D* rb : m_rbs) {
        if (!rb) continue;
        rb->SetKinematic(false);
        // Woken explicitly, since a body that is asleep would not start to fall by itself.
        rb->WakeUp();
    }
}
