#pragma once
// The stand-in for the main menu: over the level built behind it, a "TAP TO START" prompt; a tap
// starts the race. After the end of a race it shows the result for a moment, then has the next level
// built and waits for a tap again.
#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>

class GameManager;
namespace eng {
class CanvasGroup;
class Text;
}  // namespace eng

class TapToStart : public eng::Component {
public:
    static constexpr float kResultSeconds = 2.f;  // the result shows this long before the next level
    static constexpr const char* kPrompt = "TAP TO START";

    // The overlay canvas with its prompt, driving `gm`.
    static TapToStart* Create(GameManager* gm);

    eng::Ref<GameManager> gameManager;
    // False when the race HUD's result popups take over the end of a race (the main scene).
    bool handlesResult = true;
    eng::Ref<eng::Text> label;
    eng::Ref<eng::CanvasGroup> group;

    // The level is built and waits for the tap.
    bool ready() const;
    bool showing() const { return m_showing; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnLevelEnd(bool won);
    eng::Routine NextLevelAfterResult();
    void Show(const char* text);

    bool m_showing = false;
    float m_pulse = 0.f;
    eng::ListenerId m_endListener = 0;
    eng::RoutineHandle m_next;
};
