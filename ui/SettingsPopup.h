#pragma once
// The player's name (typed in capitals), flag, and the sound and vibration switches. Each switch takes
// effect at once and is written to disk with the name.
#include <memory>
#include <string>

#include <engine/render/Color.h>

#include "ui/MenuElement.h"

class UISettingsButton;
class ShakeRectTfm;
namespace eng {
class Image;
class InputField;
class Object;
class Texture;
}  // namespace eng

class SettingsPopup : public AMenuClosablePopup {
public:
    // Characters that fit the nameplate over the car.
    static constexpr int kMaxNameLength = 12;

    PushButton* m_inputNameBtn = nullptr;
    eng::InputField* m_inputNameFieldOld = nullptr;
    eng::InputField* m_inputNameFieldNew = nullptr;
    eng::Color m_nameColorOnEdit{1.f, 0.82f, 0.25f, 1.f};
    PushButton* m_flagChoiceBtn = nullptr;
    eng::Image* m_flagImage = nullptr;       // the mini flag on the flag button
    eng::Object* m_defaultFlagIcon = nullptr;  // shown when no flag was chosen
    PushButton* m_vibrationBtn = nullptr;
    PushButton* m_soundBtn = nullptr;
    UISettingsButton* m_vibrationLook = nullptr;
    UISettingsButton* m_soundLook = nullptr;
    ShakeRectTfm* m_nameShake = nullptr;

    static SettingsPopup* Build(eng::Object* canvas);

    eng::InputField* m_inputNameField() const;
    void OnClickInput();
    void OnClickFlag();
    void OnClickVibration();
    void OnClickSound();
    void SetName(const std::string& text);
    void EditName(const std::string& text);
    void SetupVibrationText();
    void SetupSoundText();
    void SetupMiniFlag();
    // True when the flag button shows the default flag (none chosen, or a saved index out of range).
    bool showsDefaultFlag() const;

    // What a typed name becomes: plain printable text without markup characters, capitals, outer
    // spaces trimmed, at most kMaxNameLength characters. Empty when nothing usable was typed.
    static std::string CleanName(const std::string& typed);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void Save();
    eng::ListenerId m_endEditListener = 0, m_changeListener = 0;
};
