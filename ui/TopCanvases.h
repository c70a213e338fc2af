#pragma once
// The two overlays above the menus: the coin counter and the options bar.
#include <engine/Event.h>
#include <engine/tween/Tween.h>

#include "ui/AUITopCanvas.h"

class CurrencyCounter;
class RectTransformPositionsLerp;

class MoneyTopCanvas : public AUITopCanvas {
public:
    CurrencyCounter* m_softCounter = nullptr;
    eng::Sequence m_bounceSequence;  // unused, kept for scene compatibility

    // Writes the saved coins at once, then slides the counter in or out.
    void SetVisible(bool visible) override;
    void UpdateSoftDisplay(std::uint64_t oldValue, std::uint64_t current);
    void ShakeCoinDisplay();

    void Start() override;
    void OnDestroy() override;

private:
    eng::ListenerId m_coinsListener = 0;
};

class OptionsTopCanvas : public AUITopCanvas {
public:
    RectTransformPositionsLerp* m_posLerp = nullptr;
    void SetVisible(bool visible) override;
};
