#pragma once
// The look shared by every menu and the race HUD: colours, corner radii, font sizes and spacing,
// read from data/ui/style.json so menus can be restyled without a rebuild. Every field has a
// built-in default; a missing or malformed field logs a line and keeps it.
#include <string>

#include <engine/render/Color.h>

struct UiStyle {
    // Colours.
    eng::Color panel{0.10588f, 0.16471f, 0.22745f, 1.f};       // #1B2A3A popup boxes, HUD track
    eng::Color text{1.f, 1.f, 1.f, 1.f};                        // labels on dark backgrounds
    eng::Color gold{1.f, 0.82353f, 0.24706f, 1.f};              // #FFD23F titles, crowns, bonus
    eng::Color coin{0.94902f, 0.70196f, 0.23922f, 1.f};         // #F2B33D coins, markers, spinner
    eng::Color coinMark{0.60392f, 0.41569f, 0.07059f, 1.f};     // #9A6A12 the mark on a coin
    eng::Color player{0.90980f, 0.27059f, 0.23529f, 1.f};       // #E8453C player icon
    eng::Color rival{0.60392f, 0.64706f, 0.69412f, 1.f};        // #9AA5B1 leading rival icon
    eng::Color success{0.24706f, 0.63922f, 0.30196f, 1.f};      // #3FA34D won-race button
    eng::Color danger{0.90980f, 0.27059f, 0.23529f, 1.f};       // #E8453C lost-race button
    eng::Color modalDim{0.f, 0.f, 0.f, 0.6f};                   // behind the processing message
    eng::Color resultDim{0.f, 0.f, 0.f, 0.5f};                  // behind a result popup
    eng::Color pressVeil{0.f, 0.f, 0.f, 0.45f};                 // over a pressed button
    eng::Color hudBack{0.f, 0.f, 0.f, 0.35f};                   // HUD coin plate
    eng::Color hudBarBack{0.f, 0.f, 0.f, 0.45f};                // HUD progression bar plate
    eng::Color hintBack{0.f, 0.f, 0.f, 0.4f};                   // HUD hint plate
    eng::Color counterBack{0.05f, 0.1f, 0.16f, 0.75f};          // money counter plate

    // Sizes, in 1920 x 1080 reference units.
    float panelRadius = 40.f;        // processing message box
    float popupRadius = 48.f;        // result popup box
    float buttonRadiusRatio = 0.3f;  // button corner radius / its smaller side
    float panelPadding = 40.f;       // inner margin of a box
    float buttonHeight = 140.f;      // popup buttons
    float pressScale = 0.85f;        // a pressed button's scale

    // Font sizes.
    float titleFont = 76.f;
    float bodyFont = 60.f;
    float buttonFont = 64.f;  // upper bound: a small button gets 45% of its height
    float hudFont = 56.f;
    float hudTitleFont = 64.f;
    float hintFont = 72.f;
    float promptFont = 110.f;

    // Loaded from Files::Asset("ui/style.json") on first use.
    static const UiStyle& Get();
    // Reads the style file again (after the assets folder changed, or in tests).
    static const UiStyle& Reload();
    // Defaults overlaid with what `path` holds; each problem logs the file and field.
    static UiStyle Load(const std::string& path);
};
