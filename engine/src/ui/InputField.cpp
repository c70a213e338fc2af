/*
 * Edits one line of text while the field is focused. A click gives focus, Update applies the
 * frame's typing, and Return, deselection or disabling ends the edit. Both setters pass text
 * through Filter, so m_text keeps to the content type and length limit in force when it was set.
 * The focus and the event system's selection are kept in step, and m_focused stops the two from
 * calling each other in a loop.
 */
#include "engine/ui/InputField.h"

#include <cctype>
#include <cmath>

#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"

namespace eng {
namespace {
// Byte length of the UTF-8 sequence starting with lead byte c (1 for stray continuation bytes).
size_t SeqLen(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}
}  // namespace

std::string InputField::Filter(const std::string& value) const {
    std::string out;
    int count = 0;
    for (size_t i = 0; i < value.size();) {
        // Cut to the bytes that remain, so a sequence broken off at the end is not read past the
        // string.
        const size_t n = std::min(SeqLen(static_cast<unsigned char>(value[i])), value.size() - i);
        const unsigned char c = static_cast<unsigned char>(value[i]);
        const bool ascii = n == 1;
        bool keep = !(ascii && (c < 0x20 || c == 0x7F));  // no control characters in a one-line field
        // A minus sign counts only while nothing has been kept yet: "-1-2" becomes "-12".
        if (contentType == InputContentType::IntegerNumber) keep = ascii && (std::isdigit(c) || (c == '-' && out.empty()));
        else if (contentType == InputContentType::Alphanumeric) keep = ascii && std::isalnum(c);
        if (keep) {
            // The limit counts characters, not bytes.
            if (characterLimit > 0 && count >= characterLimit) break;
            out.append(value, i, n);
            ++count;
        }
        i += n;
    }
    return out;
}

void InputField::SetText(std::string value) {
    value = Filter(value);
    // Compared after filtering, so a rejected keystroke raises no change event.
    if (value == m_text) return;
    m_text = std::move(value);
    onValueChanged.Raise(m_text);
}

void InputField::SetTextWithoutNotify(std::string value) { m_text = Filter(value); }

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (EventSystem* es = EventSystem::Current()) es->SetSelected(this);
    if (m_focused) return;
    m_focused = true;
    m_focusTime = Time::UnscaledTime();
    Input::SetTextInputActive(true);
}

void InputField::DeactivateInputField() {
    if (!m_focused) return;
    // Cleared first: SetSelected(nullptr) below calls OnDeselect, which comes back here and must
    // stop at the guard, or onEndEdit would be raised twice.
    m_focused = false;
    Input::SetTextInputActive(false);
    if (EventSystem* es = EventSystem::Current(); es && es->selected() == this) es->SetSelected(nullptr);
    onEndEdit.Raise(m_text);
}

void InputField::OnPointerClick(const PointerEventData&) { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::Update() {
    if (!m_focused) return;
    std::string edited = m_text;
    if (Input::keyPressed(Key::Backspace) && !edited.empty()) {
        size_t i = edited.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(edited[i]) & 0xC0) == 0x80) --i;  // start of the last character
        edited.erase(i);
    }
    edited += Input::textInput();
    SetText(edited);
    // Comes after SetText, so onEndEdit also gets what was typed in this same frame.
    if (Input::keyPressed(Key::Return)) DeactivateInputField();
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    if (Text* t = textComponent.get()) {
        // The blink is timed from the moment of focus, so the caret shows at once. It is added to
        // the displayed text only, not to m_text.
        const bool caretOn = m_focused && std::fmod((Time::UnscaledTime() - m_focusTime) * caretBlinkRate, 1.0) < 0.5;
        t->text = caretOn ? m_text + "|" : m_text;
    }
    if (Text* p = placeholder.get()) p->object().SetActive(m_text.empty() && !m_focused);
}

}  // namespace eng
