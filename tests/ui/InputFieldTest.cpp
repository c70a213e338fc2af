// Text fields: focus by tap, typing, backspace, limits and ending the edit.
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

using namespace eng;
using uitest::UiTest;

namespace {
// The listeners capture this struct by reference and append to its lists, so it must stay in scope
// while frames run.
struct Field {
    InputField* field;
    std::vector<std::string> changes, ends;
};
}  // namespace

TEST_F(UiTest, TappedFieldTakesTypedTextUntilReturn) {
    Image* bg = Box("NameField", canvasObj, 100, 100, 600, 100);
    Text* label = Rect("Text", &bg->object(), 0, 0, 600, 100)->AddComponent<Text>();
    Text* hint = Rect("Placeholder", &bg->object(), 0, 0, 600, 100)->AddComponent<Text>();
    hint->text = "Enter a name";
    Field f{bg->object().AddComponent<InputField>(), {}, {}};
    f.field->textComponent = label;
    f.field->placeholder = hint;
    f.field->characterLimit = 6;
    f.field->onValueChanged.Add([&](const std::string& s) { f.changes.push_back(s); });
    f.field->onEndEdit.Add([&](const std::string& s) { f.ends.push_back(s); });

    // Two frames pass before the tap, so this text has to be dropped. If it were kept waiting, it
    // would appear in the field once it gained focus.
    Input::InjectText("ignored");  // typed while nothing has the focus
    Frames(2);
    EXPECT_EQ(f.field->text(), "");
    EXPECT_TRUE(hint->object().activeSelf());

    Tap({300, 150});
    EXPECT_TRUE(f.field->isFocused());
    EXPECT_TRUE(Input::textInputActive()) << "the platform keyboard opens";
    EXPECT_FALSE(hint->object().activeSelf());
    // The frame after this gives "ab" a change notification of its own, separate from the text
    // that follows.
    Input::InjectText("ab");
    Frames(1);
    Input::InjectText("c\xC3\xA9");  // "cé": é is two bytes, one character
    Frames(2);
    EXPECT_EQ(f.field->text(), "abc\xC3\xA9");
    Input::InjectKey(Key::Backspace);
    Frames(2);
    EXPECT_EQ(f.field->text(), "abc") << "backspace removes the whole last character";
    // "abc" leaves room for three more characters, so d, e and f enter while g and h are cut. The
    // newline is dropped and does not end the edit, unlike the Return key below.
    Input::InjectText("defgh\n");  // the limit is six characters; control characters never enter
    Frames(2);
    EXPECT_EQ(f.field->text(), "abcdef");
    // There is one entry per batch of input, not per character, and it holds the full text after
    // the change.
    EXPECT_EQ(f.changes, (std::vector<std::string>{"ab", "abc\xC3\xA9", "abc", "abcdef"}));
    EXPECT_TRUE(f.ends.empty());
    Input::InjectKey(Key::Return);
    Frames(2);
    EXPECT_FALSE(f.field->isFocused());
    EXPECT_FALSE(Input::textInputActive());
    EXPECT_EQ(f.ends, std::vector<std::string>{"abcdef"});
    EXPECT_EQ(label->text, "abcdef") << "no caret once the edit ended";
}

TEST_F(UiTest, TouchElsewhereEndsTheEditAndSettingTextNotifiesOnlyChanges) {
    Image* bg = Box("Field", canvasObj, 100, 100, 600, 100);
    Field f{bg->object().AddComponent<InputField>(), {}, {}};
    f.field->onValueChanged.Add([&](const std::string& s) { f.changes.push_back(s); });
    f.field->onEndEdit.Add([&](const std::string& s) { f.ends.push_back(s); });
    // The second call sets the same value and stays silent. The third changes the text but skips
    // the listeners, so one entry is expected.
    f.field->SetText("YOU");
    f.field->SetText("YOU");
    f.field->SetTextWithoutNotify("ME");
    EXPECT_EQ(f.changes, std::vector<std::string>{"YOU"});
    EXPECT_EQ(f.field->text(), "ME");

    // Focuses the field without a tap. Typing then continues after the existing text, turning "ME"
    // into "MEX".
    f.field->ActivateInputField();
    Input::InjectText("X");
    Frames(2);
    Tap({1500, 900});  // empty screen
    EXPECT_FALSE(f.field->isFocused());
    EXPECT_EQ(f.ends, std::vector<std::string>{"MEX"});

    // The content type also filters text set from code: the letter is removed and the digits
    // around it are kept.
    f.field->contentType = InputContentType::IntegerNumber;
    f.field->SetText("12a3");
    EXPECT_EQ(f.field->text(), "123");
}
