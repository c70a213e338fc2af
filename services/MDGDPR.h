#pragma once
// The GDPR stage of consent: popup providers, their toggles and links, and the game's own consent
// popup. NewGDPR is the one provider the boot objects hold; its popup lives on its own canvas under
// the module's object, so it stays over every scene until the player validates it.
#include <functional>
#include <string>

#include <engine/Event.h>

#include "services/MDTrackingAutorization.h"
#include "ui/AUIPopup.h"

class PushButton;
namespace eng {
class Object;
class Text;
}  // namespace eng

// Opening of outside links (privacy policy). The desktop build only logs and records the last one.
namespace MDUrlOpener {
inline std::function<void(const std::string&)> open;  // replaces the default (tests, platforms)
void Open(const std::string& url);
const std::string& LastOpened();
}  // namespace MDUrlOpener

// The consent mode of the game's configuration (remote key "GDPR"); 1 when the game sets none.
namespace MDGDPRMode {
inline std::function<int()> provider;
int Get();
}  // namespace MDGDPRMode

namespace md_gdpr {
// Shared start and answer of the popup providers.
void Start(bool excluded, const std::function<void(const std::string&)>& log, const std::function<void()>& showPopup,
           const std::function<void(bool, bool)>& answer);
void Answer(bool answer, bool asked, const std::function<void(const std::string&)>& log,
            const std::function<void(const std::string&)>& logError);
eng::Object* MakeCanvas(eng::Object* owner, const std::string& name);
}  // namespace md_gdpr

class NewGDPR : public MDModuleChild<NewGDPR> {
public:
    eng::Object* GPDR = nullptr;
    eng::Object* SettingPanel = nullptr;
    eng::Object* OldPanel = nullptr;
    PushButton* playButton = nullptr;
    PushButton* acceptAllButton = nullptr;
    PushButton* settingButton = nullptr;
    PushButton* backButton = nullptr;

    std::string ModuleName() const override { return "VL GDPR"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("GDPR"); }
    void InitializeCallbacks() override;
    void OnAwake() override;  // builds the popup, hidden
    void Initialize() override;
    void ShowPopup();
    void GDPRAnswered(bool answer);
    bool isShowing() const;

private:
    eng::Object* m_canvas = nullptr;
};

class MDCustomGDPR : public MDModuleChild<MDCustomGDPR> {
public:
    eng::Object* GPDR = nullptr;
    eng::Object* firstFrame = nullptr;
    eng::Object* secondFrame = nullptr;
    PushButton* PlayButton = nullptr;
    PushButton* AgreeButton = nullptr;
    PushButton* SettingsButton = nullptr;

    std::string ModuleName() const override { return "VL CUSTOM GDPR"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("GDPR"); }
    void InitializeCallbacks() override;
    void OnAwake() override;
    void Initialize() override;
    void ShowPopup();
    void GDPRAnswered(bool answer);
};

class MDGDPR : public MDModuleChild<MDGDPR> {
public:
    eng::Object* GPDR = nullptr;
    PushButton* PlayButton = nullptr;
    int toggleOnCount = 0;

    std::string ModuleName() const override { return "VL GDPR"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("GDPR"); }
    void InitializeCallbacks() override;
    void OnAwake() override;
    void Initialize() override;
    void ShowPopup();
    // A toggle of the popup switched on or off; play is enabled exactly at three.
    void OnToggle(bool on);
    void GDPRAnswered(bool answer);
};

// A group of consent switches guarding a button: enabled above two, overlay shown below three.
class TogglesCheck : public eng::Component {
public:
    PushButton* button = nullptr;
    eng::Object* overlay = nullptr;
    int count = 0;
    void Start() override;
    void OnToggle(bool on);

private:
    void Refresh();
};

// Links inside a text: a tap on one opens "https://" + its id.
class HyperlinksTMP : public eng::Component {
public:
    void OnLinkClicked(const std::string& linkId);
};

// The game's own consent popup: accept or decline hides it and reports the answer; the privacy
// button opens the configured privacy-policy link.
class GDPRPopup : public AUIPopup {
public:
    static inline eng::Event<bool> onGDPRAnswered;
    PushButton* acceptButton = nullptr;
    PushButton* declineButton = nullptr;
    PushButton* privacyButton = nullptr;

    static GDPRPopup* Build(eng::Object* canvas);
    void Awake() override;
    void Answer(bool accepted);
};
