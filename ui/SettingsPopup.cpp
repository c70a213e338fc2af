/*
 * Builds the settings popup in code, then keeps the widgets in step with the saved player data.
 * Build creates the rows and fills the member pointers while the root is inactive; Awake connects
 * the listeners, and OnEnable redraws every row from the saved values each time the popup is
 * shown. A click handler changes the data, calls Save and then redraws its own row, so the display
 * follows the stored state. Typed text passes through EditName while it is being entered and
 * through SetName when the edit ends.
 */
#include "ui/SettingsPopup.h"

#include <cctype>

#include <engine/Log.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/InputField.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "core/sound/Vibration.h"
#include "race/car/CarMeshes.h"
#include "ui/MainPanel.h"
#include "ui/MenuWidgets.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace {

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

// Null until the application is initialized, so every caller must check it; the popup can then
// still be built and shown, with default looks.
GameDatas* Datas() { return ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr; }

// Reads the length of a UTF-8 character from its first byte: 0x41 gives 1, 0xC3 gives 2, 0xE2
// gives 3, 0xF0 gives 4. A byte that cannot start a character also gives 1, so the loop in
// CleanName moves past it.
std::size_t Utf8Len(unsigned char c) { return c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1; }

// Makes one row: a wide button with an icon plate at its left. The icon's text is handed back
// through iconOut so the caller can restyle it or hang other objects on it.
PushButton* SettingRow(const std::string& name, Object* box, float y, const std::string& glyph, eng::Text** iconOut) {
    const UiStyle& st = UiStyle::Get();
    PushButton* b = UiFactory::MakeButton(name, box, {0.5f, 0.5f}, {720.f, 120.f}, {0.f, y}, "", eng::ColorFromHex("#2B3E52"));
    b->m_bounceOnClick = false;
    // Children go on the part that the button animates, so the icon moves together with the
    // background.
    Object* visual = b->m_animationTransform ? &b->m_animationTransform->object() : &b->object();
    Object* plate = MakeRect("IconPlate", visual, {0.f, 0.5f}, {0.f, 0.5f}, {96.f, 96.f}, {64.f, 0.f});
    AddImage(plate, eng::ColorFromHex("#1B2A3A"), 30.f)->raycastTarget = false;
    Object* icon = UiFactory::MakeStretched("Icon", plate);
    eng::Text* t = AddText(icon, glyph, 58.f, st.text, true);
    if (iconOut) *iconOut = t;
    if (!b->m_texts.empty() && b->m_texts.front()) {
        auto* rt = b->m_texts.front()->object().GetComponent<eng::RectTransform>();
        // Moves the label right, to balance the icon plate on the left.
        rt->anchoredPosition = {50.f, 0.f};
        b->m_texts.front()->fontSize = 52.f;
    }
    return b;
}

// Adds the on/off look to a row. With the word SOUND the two captions are "SOUND : ON" and "SOUND
// : OFF"; SetState later picks between them.
UISettingsButton* Switch(PushButton* b, eng::Text* icon, const std::string& word, const char* onGlyph, const char* offGlyph) {
    const UiStyle& st = UiStyle::Get();
    auto* s = b->object().AddComponent<UISettingsButton>();
    s->m_enableTooltip = word + " : ON";
    s->m_disableTooltip = word + " : OFF";
    s->m_enabledGlyph = onGlyph;
    s->m_disabledGlyph = offGlyph;
    s->m_enabledColor = st.success;
    s->m_disabledColor = st.danger;
    s->m_iconText = icon;
    return s;
}

}  // namespace

// Filters one character at a time and counts characters, not bytes, against the limit. Typing "
// bob  <b>é" gives "BOB Bé": the leading space, the second inner space and the brackets are
// skipped without being counted, which leaves 6 characters in 7 bytes.
std::string SettingsPopup::CleanName(const std::string& typed) {
    std::string out;
    int count = 0;
    for (std::size_t i = 0; i < typed.size() && count < kMaxNameLength;) {
        const unsigned char c = static_cast<unsigned char>(typed[i]);
        const std::size_t n = std::min(Utf8Len(c), typed.size() - i);
        if (n == 1) {
            // Control characters and the markup brackets never reach the nameplate.
            if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c >= 0x80) {
                ++i;
                continue;
            }
            // Looking at the end of the output, not the input, also merges spaces that had a
            // dropped character between them.
            if (c == ' ' && (out.empty() || out.back() == ' ')) {
                ++i;
                continue;
            }
            out.push_back(static_cast<char>(std::toupper(c)));
        } else {
            // Multi-byte characters are copied whole and keep their case, since toupper works on
            // single bytes.
            out.append(typed, i, n);
        }
        ++count;
        i += n;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The root is made inactive before the component is added, because Awake needs the field and the
// button pointers that are filled in below.
SettingsPopup* SettingsPopup::Build(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("SettingsPopup", canvas);
    root->SetActive(false);
    AddImage(root, st.resultDim);
    Object* box = MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {960.f, 840.f});
    AddImage(box, st.panel, st.popupRadius);
    Object* title = MakeRect("Title", box, {0.5f, 1.f}, {0.5f, 1.f}, {800.f, 110.f}, {0.f, -85.f});
    AddText(title, "SETTINGS", st.titleFont, st.gold, true);
    auto* p = root->AddComponent<SettingsPopup>();
    p->m_closeButton = UiFactory::MakeButton("SettingsPopup_CloseBtn", box, {1.f, 1.f}, {96.f, 96.f}, {-56.f, -56.f},
                                             eng::Icons::Close, st.danger);

    // Name: the button starts the edit; the field inside it shows and takes the text.
    eng::Text* nameIcon = nullptr;
    p->m_inputNameBtn = SettingRow("SettingsPopup_NameBtn", box, 170.f, "\u270E", &nameIcon);
    Object* nameVisual = p->m_inputNameBtn->m_animationTransform ? &p->m_inputNameBtn->m_animationTransform->object()
                                                                 : &p->m_inputNameBtn->object();
    // Stretched over the row but 160 narrower, so 560 of its 720 units, and shifted right to leave
    // room for the icon.
    Object* fieldObj = MakeRect("NameField", nameVisual, {0.f, 0.f}, {1.f, 1.f}, {-160.f, 0.f}, {50.f, 0.f});
    auto* field = fieldObj->AddComponent<eng::InputField>();
    Object* fieldText = UiFactory::MakeStretched("Text", fieldObj);
    field->textComponent = AddText(fieldText, "", 60.f, st.text, true);
    field->characterLimit = kMaxNameLength;
    // Both pointers share one field, so m_inputNameField() returns the same object whichever skin
    // the config selects.
    p->m_inputNameFieldOld = p->m_inputNameFieldNew = field;
    p->m_nameShake = fieldObj->AddComponent<ShakeRectTfm>();

    eng::Text* flagIcon = nullptr;
    p->m_flagChoiceBtn = SettingRow("SettingsPopup_FlagBtn", box, 20.f, "", &flagIcon);
    p->m_flagChoiceBtn->SetText("FLAG");
    // The flag row has an empty glyph; its icon object serves as the parent of two pictures, the
    // chosen flag and the default icon, and SetupMiniFlag shows one of them.
    Object* plate = flagIcon ? &flagIcon->object() : nullptr;
    if (plate) {
        Object* flag = MakeRect("MiniFlag", plate, {0.5f, 0.5f}, {0.5f, 0.5f}, {84.f, 56.f});
        p->m_flagImage = AddImage(flag, eng::Colors::White);
        p->m_flagImage->raycastTarget = false;
        Object* def = UiFactory::MakeStretched("DefaultFlag", plate);
        AddText(def, eng::Icons::Flag, 58.f, st.rival, true);
        p->m_defaultFlagIcon = def;
    }

    eng::Text* soundIcon = nullptr;
    // The rows are 150 apart and 120 high, which leaves a gap of 30 between neighbours.
    p->m_soundBtn = SettingRow("SettingsPopup_SoundBtn", box, -130.f, eng::Icons::Music, &soundIcon);
    p->m_soundLook = Switch(p->m_soundBtn, soundIcon, "SOUND", eng::Icons::Music, eng::Icons::Close);
    eng::Text* vibIcon = nullptr;
    p->m_vibrationBtn = SettingRow("SettingsPopup_VibrationBtn", box, -280.f, "\u2248", &vibIcon);
    p->m_vibrationLook = Switch(p->m_vibrationBtn, vibIcon, "VIBRATION", "\u2248", eng::Icons::Close);

    auto* resize = box->AddComponent<TextResizer>();
    // Taking front() relies on MakeButton giving every button exactly one label.
    resize->texts = {p->m_soundBtn->m_texts.front(), p->m_vibrationBtn->m_texts.front(), p->m_flagChoiceBtn->m_texts.front()};
    resize->smallSize = 48.f;
    resize->bigSize = 52.f;
    return p;
}

eng::InputField* SettingsPopup::m_inputNameField() const {
    const bool newSkin = ApplicationManager::isInitialized() && ApplicationManager::config().game.cohortButtonSkin != 0;
    return newSkin ? m_inputNameFieldNew : m_inputNameFieldOld;
}

// The saved name is put in before the change listener is added and without notification, so
// filling the field is not treated as typing.
void SettingsPopup::Awake() {
    AMenuClosablePopup::Awake();
    if (eng::InputField* f = m_inputNameField()) {
        m_endEditListener = f->onEndEdit.Add([this](const std::string& s) { SetName(s); });
        if (const GameDatas* d = Datas()) f->SetTextWithoutNotify(d->playerName());
        m_changeListener = f->onValueChanged.Add([this](const std::string& s) { EditName(s); });
    }
    ListenClick(m_inputNameBtn, [this] { OnClickInput(); });
    ListenClick(m_flagChoiceBtn, [this] { OnClickFlag(); });
    ListenClick(m_vibrationBtn, [this] { OnClickVibration(); });
    ListenClick(m_soundBtn, [this] { OnClickSound(); });
}

void SettingsPopup::OnDestroy() {
    // The field may already be gone when the whole canvas is torn down, so it is checked before
    // the listeners are removed.
    if (eng::InputField* f = m_inputNameField(); f && !f->IsDestroyed()) {
        f->onEndEdit.Remove(m_endEditListener);
        f->onValueChanged.Remove(m_changeListener);
    }
    AMenuClosablePopup::OnDestroy();
}

void SettingsPopup::OnEnable() {
    AMenuClosablePopup::OnEnable();
    SetCanClick(true);
    SetupVibrationText();
    SetupSoundText();
    SetupMiniFlag();
    // Passing the saved name through SetName restores the text and its normal colour after an edit
    // that was left open. When cleaning leaves the name as it is, nothing is saved.
    if (const GameDatas* d = Datas()) SetName(d->playerName());
}

void SettingsPopup::Save() {
    if (GameDatas* d = Datas())
        if (!d->SaveDatas()) ApplicationManager::SaveGameDatas();
}

void SettingsPopup::SetupVibrationText() {
    const GameDatas* d = Datas();
    if (m_vibrationLook) m_vibrationLook->SetState(d ? d->isVibrationActive() : true);
}

void SettingsPopup::SetupSoundText() {
    const GameDatas* d = Datas();
    if (m_soundLook) m_soundLook->SetState(d ? d->isSoundActive() : true);
}

bool SettingsPopup::showsDefaultFlag() const { return m_defaultFlagIcon && m_defaultFlagIcon->activeSelf(); }

// Shows either the chosen flag or the default icon. With a list of 30 nations, indexes 0 to 29
// show a flag; -1 means none was chosen and falls back silently, while 30 falls back with a
// warning.
void SettingsPopup::SetupMiniFlag() {
    const GameDatas* d = Datas();
    const int index = d ? d->selectedNationIndex() : -1;
    const FlagModelDatas* flag = nullptr;
    if (index >= 0 && ApplicationManager::isInitialized()) {
        const auto& flags = ApplicationManager::assets().listNationToSelectSprites;
        if (index < static_cast<int>(flags.size())) flag = &flags[static_cast<std::size_t>(index)];
        else eng::LogWarning("SettingsPopup: saved flag ", index, " is not in the nation list; the default flag is shown");
    }
    if (m_flagImage) {
        m_flagImage->object().SetActive(flag != nullptr);
        if (flag) m_flagImage->sprite = car_meshes::BuildFlagTexture(*flag);
    }
    if (m_defaultFlagIcon) m_defaultFlagIcon->SetActive(flag == nullptr);
}

void SettingsPopup::OnClickInput() {
    if (!CanClick()) return;
    eng::InputField* f = m_inputNameField();
    if (!f) return;
    f->ActivateInputField();
    // Starts from an empty field without raising EditName. If the player then types nothing,
    // SetName gets an empty text and puts the old name back without a shake.
    f->SetTextWithoutNotify("");
    if (f->textComponent) f->textComponent->color = m_nameColorOnEdit;
}

// Capitalizes while the player types. Only bytes below 0x80 are changed, because higher ones
// belong to multi-byte characters; the cast to unsigned char is needed since toupper is undefined
// for negative values.
void SettingsPopup::EditName(const std::string& text) {
    eng::InputField* f = m_inputNameField();
    if (!f) return;
    std::string upper = text;
    for (char& c : upper)
        if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Writing only on a difference is what ends the recursion.
    if (upper != text) f->SetText(upper);  // raises this handler once more with nothing left to change
}

// Stores a name only if something usable is left after cleaning and it differs from the saved one,
// so confirming the same name causes no disk write. The main panel and the field are refreshed in
// every case, which also undoes rejected text.
void SettingsPopup::SetName(const std::string& text) {
    GameDatas* d = Datas();
    const std::string clean = CleanName(text);
    if (d && !clean.empty() && clean != d->playerName()) {
        d->SetPlayerName(clean);
        Save();
    } else if (clean.empty() && !text.empty() && m_nameShake) {
        m_nameShake->Shake();  // nothing usable typed: the old name comes back
    }
    if (MainSceneUIManager* ui = UIManager())
        if (auto* main = dynamic_cast<MainPanel*>(ui->FindPanelByClassName("MainPanel"))) main->RefreshNameUI();
    if (eng::InputField* f = m_inputNameField()) {
        // Shows the stored name, not the typed one, so the field matches what was really kept.
        f->SetTextWithoutNotify(d ? d->playerName() : clean);
        if (f->textComponent) f->textComponent->color = UiStyle::Get().text;
    }
}

void SettingsPopup::OnClickVibration() {
    if (!CanClick()) return;
    GameDatas* d = Datas();
    if (!d) return;
    const bool on = !d->isVibrationActive();
    d->SetVibrationActive(on);
    // The haptics are switched before the sample buzz, so turning vibration on can be felt at
    // once; turning it off stays silent.
    Vibration::SetHapticsActive(on);
    if (on) Vibration::Haptic(HapticTypes::MediumImpact);
    Save();
    SetupVibrationText();
}

void SettingsPopup::OnClickSound() {
    if (!CanClick()) return;
    GameDatas* d = Datas();
    if (!d) return;
    d->SetSoundActive(!d->isSoundActive());  // the setter mutes or restores the mixer at once
    Save();
    SetupSoundText();
}

void SettingsPopup::OnClickFlag() {
    if (!CanClick()) return;
    MainSceneUIManager* ui = UIManager();
    if (!ui) return;
    if (AUIPopup* flags = ui->FindPopupByClassName("SelectFlagPopup")) {
        // Returning here keeps the fallback message for the case where no flag popup is
        // registered.
        ui->OpenPopup(flags);  // as any opening, this closes the settings
        return;
    }
    menu::ShowInformation(*ui, "FLAG", "Coming soon");
}
