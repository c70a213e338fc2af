#pragma once
// Facade of the cross-promotion family. Its providers start on Initialisation, which the manager
// raises once consent has finished.
#include <engine/Event.h>

class MDCrosspromo {
public:
    static inline eng::Event<> Initialisation;
    static void Init() { Initialisation.Raise(); }
};
