#pragma once
// Private to the tween library: the state every tween and sequence shares.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/tween/Tween.h"

namespace eng::tween_detail {

struct Core {
    virtual ~Core() = default;

    // Settings.
    double duration = 0;
    double delay = 0;
    int loops = 1;  // -1 forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    float easeParam = -1.f;
    float easePeriod = 0.f;
    std::optional<KeyedCurve> curve;
    bool relative = false;
    bool independent = false;
    bool autoKill = true;
    float timeScale = 1.f;
    const void* target = nullptr;
    bool hasLink = false;
    std::weak_ptr<const void> link;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

    // State.
    double pos = 0;  // seconds since creation, delay included
    int loop = 0;
    bool started = false;
    bool completed = false;
    bool killed = false;
    bool playing = true;
    bool inSequence = false;
    bool suppress = false;

    bool Dead() const { return killed || (hasLink && link.expired()); }
    virtual double Dur() const { return duration; }
    int Loops() const { return loops == 0 ? 1 : loops; }
    double TotalTime() const;  // delay + every loop; infinity for endless loops
    float Eased(double local) const;
    void Fire(const std::function<void()>& fn) {
        if (fn && !suppress) {
            auto copy = fn;  // the callback may replace itself
            copy();
        }
    }

    void Goto(double t);
    void CompleteNow(bool withCallbacks);
    void KillNow(bool complete);
    void Reset(bool play);

    // Reads start values when the tween first starts.
    virtual void Startup() {}
    // Shows the state at `local` seconds into one loop (0..Dur()); jump: no callbacks on the way.
    virtual void Seek(double local, bool jump) = 0;
};

struct SequenceCore final : Core {
    struct Item {
        double at = 0;
        std::shared_ptr<Core> tween;
        std::function<void()> callback;
        bool fired = false;
    };
    std::vector<Item> items;
    double length = 0;
    double lastStart = 0;
    double cursor = 0;

    double Dur() const override { return length; }
    void Seek(double local, bool jump) override;
    void Add(double at, const std::shared_ptr<Core>& t);
};

}  // namespace eng::tween_detail
