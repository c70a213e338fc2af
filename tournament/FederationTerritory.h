#pragma once
// The nations on the tournament map and the flag buttons of the flag choice.
//
// The map is drawn from the nation list itself: each nation's home sits where its camera target
// (zoomOffset at zoomLvl) centres it, a coast is grown around the homes and split between them, so
// every list of nations gets a map whose camera stops fit.
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>
#include <engine/render/Color.h>

struct NationInfo;
class PushButton;
namespace eng {
class Animator;
class Image;
class Object;
class Text;
class Texture;
}  // namespace eng

// One nation on the map: its land, a flag marker (not beaten yet) or a tick marker (beaten), its name.
// Animator parameters: "selected" (the current opponent), triggers "Set" (markers pop in) and "Tick"
// (the nation was just drawn).
class FederationTerritory : public eng::Component {
public:
    int index = -1;
    eng::Animator* m_animator = nullptr;
    eng::Image* m_fill = nullptr;
    eng::Object* m_flagMarker = nullptr;
    eng::Object* m_tickMarker = nullptr;
    eng::Color m_color{1.f};         // the land's colour while not beaten
    eng::Color m_beatenColor{1.f};   // and once beaten
    glm::vec2 m_home{0.f};           // the marker's place, in map units from the map's centre

    // Where the territory's rectangle sits on the map.
    glm::vec2 AnchoredPos() const;

    void SetStatus(bool alreadyDone);
    void SelectNation(bool isSelected);
    void TickFromRandom();

    bool done() const { return m_done; }
    bool selected() const;

    void OnDisable() override;

private:
    bool m_done = false;
};

namespace tournament_map {

// The map's size in map units and each nation's home, from the nations' camera stops.
struct Layout {
    glm::vec2 size{0.f};
    std::vector<glm::vec2> homes;
    glm::vec2 landMin{0.f}, landMax{0.f};  // the box the land can reach
};
Layout LayoutFor(const std::vector<NationInfo>& nations);
// Builds the sea and one territory per nation under `map` (a centred rectangle, sized here).
std::vector<FederationTerritory*> Build(eng::Object* map, const std::vector<NationInfo>& nations);

}  // namespace tournament_map

// A flag button of the flag choice. Every instance raises the one shared event with its index.
class TerritorySelector : public eng::Component {
public:
    static inline eng::Event<int> onClickTerritoryAction;

    int index = -1;
    PushButton* m_button = nullptr;
    eng::Object* m_selectionHighlight = nullptr;

    void SetSelected(bool selected);
    void Awake() override;
    void OnDestroy() override;

private:
    eng::Ref<PushButton> m_buttonRef;
    eng::ListenerId m_clickListener = 0;
};
