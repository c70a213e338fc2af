#pragma once
// A one-line text field. A click focuses it (the platform's text input turns on); typed text arrives
// from Input, Backspace removes the last character, Return or a touch elsewhere ends the edit.
// Setting the text raises onValueChanged when it differs; ending the edit raises onEndEdit.
#include <string>

#include "engine/Event.h"
#include "engine/ui/Button.h"

namespace eng {

class Text;

enum class InputContentType { Standard, Alphanumeric, IntegerNumber };

class InputField : public Selectable {
public:
    Ref<Text> textComponent;   // shows the text (and the caret while focused)
    Ref<Text> placeholder;     // shown while the text is empty and the field is not focused
    int characterLimit = 0;    // characters (not bytes); 0 = no limit
    InputContentType contentType = InputContentType::Standard;
    float caretBlinkRate = 0.85f;  // blinks per second, unscaled

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return m_text; }
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);
    bool isFocused() const { return m_focused; }

    // Takes the focus and starts editing.
    void ActivateInputField();
    // Ends editing (raises onEndEdit once) and drops the focus.
    void DeactivateInputField();

    void OnPointerClick(const PointerEventData&) override;
    void OnDeselect() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    std::string Filter(const std::string& value) const;
    std::string m_text;
    bool m_focused = false;
    double m_focusTime = 0;
};

}  // namespace eng
