#pragma once
// Shows one set of obstacles when the race is shown against other players (IO mode) and another
// otherwise.
#include <vector>

#include <engine/Component.h>

class IOTrapSwapper : public eng::Component {
public:
    std::vector<eng::Ref<eng::Object>> m_singleModeObjects;
    std::vector<eng::Ref<eng::Object>> m_iOModeObjects;

    void Awake() override;
    // Again at the start: lists filled in after the component woke (objects built in code) count too.
    void Start() override;
    void Apply(bool io);
};
