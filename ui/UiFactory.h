#pragma once
// Builders for the UI scene content made in code: canvases, rectangles, labels, push buttons, and the
// main scene's UI stack with its top canvases and processing message.
#include <string>

#include <glm/vec2.hpp>

#include <engine/Object.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

namespace eng {
class Image;
class Text;
}  // namespace eng
class PushButton;
class ProcessingPopup;
class InformationPopup;
class MoneyTopCanvas;
class OptionsTopCanvas;
class MainSceneUIManager;

namespace eng {
class CanvasGroup;
}

namespace UiFactory {

// 1920 x 1080 reference, Expand: the whole reference area is always on screen; 21:9 phones get
// wider canvases, 4:3 tablets taller ones.
eng::Object* MakeCanvas(const std::string& name, int sortingOrder, eng::Transform* parent = nullptr);
eng::Object* MakeRect(const std::string& name, eng::Object* parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 size,
                      glm::vec2 pos = {0.f, 0.f}, glm::vec2 pivot = {0.5f, 0.5f});
eng::Object* MakeStretched(const std::string& name, eng::Object* parent);
eng::Image* AddImage(eng::Object* o, eng::Color c, float radius = 0.f);
eng::Text* AddText(eng::Object* o, const std::string& text, float size, eng::Color c, bool bold = true);
// A fade of the group's alpha, tied to the group's life.
eng::Tween FadeGroup(eng::CanvasGroup& group, float to, float duration);
// A full-screen click blocker over everything of `parent` built so far (hidden).
eng::Object* MakeBlocker(eng::Object* parent);
// A rounded button with a centred label; its object name is its analytics id.
PushButton* MakeButton(const std::string& name, eng::Object* parent, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                       const std::string& label, eng::Color background);

ProcessingPopup* BuildProcessingPopup(eng::Object* canvas);
// A closable notice with a title and a message (inactive until opened).
InformationPopup* BuildInformationPopup(eng::Object* canvas);
MoneyTopCanvas* BuildMoneyTopCanvas(eng::Object* canvas);
OptionsTopCanvas* BuildOptionsTopCanvas(eng::Object* canvas);
// The main scene's canvas with its stack manager, top canvases and processing message.
MainSceneUIManager* BuildMainSceneUI();

}  // namespace UiFactory
