#pragma once
// The publisher module base: long-lived components, one per type, created with the boot objects,
// surviving scene changes, logging through one tagged and coloured logger.
//
//   creation (Awake): "Version : 3.1"; a second copy logs "Module already initialized" and destroys
//                     its object; otherwise InitializeCallbacks() then OnAwake().
//   first frame (Start): OnStart(); managers start their family here (or on consent).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>
#include <engine/Str.h>
#include <engine/render/Color.h>

#include "services/MDSettings.h"

namespace MDDebug {
// "<color=#RRGGBB>" + message + "</color>" to the engine log.
void Log(std::string_view message, eng::Color colour);
// "<color=" + colour + ">" + message + "</color>"; colour is a name or a "#" code.
void Log(std::string_view message, std::string_view colour);
std::string HexRGB(eng::Color colour);
}  // namespace MDDebug

// "[MD " + trimmed name + "] " + message.
std::string MDFormatLog(std::string_view moduleName, std::string_view message);

template <class T>
class MDModuleTemplate : public eng::Component {
public:
    virtual std::string ModuleVersion() const { return "3.1"; }
    virtual std::string ModuleName() const = 0;
    virtual eng::Color LogColor() const = 0;
    virtual void InitializeCallbacks() {}
    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void Initialize() {}

    // The live module of this type, or null. Asked every second by the ad polls: the one found last
    // is kept while it lives (a later copy marks itself duplicate), so the search runs only without one.
    static T* Instance() {
        if (T* known = s_live.get(); known && !known->m_duplicate && !known->IsDestroyed()) return known;
        for (T* t : eng::Object::FindObjectsOfType<T>(true))
            if (!t->m_duplicate && !t->IsDestroyed()) {
                s_live = t;
                return t;
            }
        return nullptr;
    }

    void Awake() final {
        Log("Version : " + ModuleVersion());
        int live = 0;
        for (T* t : eng::Object::FindObjectsOfType<T>(true))
            if (!t->IsDestroyed() && !t->m_duplicate) ++live;
        if (live > 1) {
            m_duplicate = true;
            Log("Module already initialized");
            eng::Object::Destroy(&object());
            return;
        }
        eng::Object::DontDestroyOnLoad(&object());
        InitializeCallbacks();
        OnAwake();
    }
    void Start() final {
        if (m_duplicate) return;
        OnStart();
    }
    void OnDestroy() override { m_subscriptions.clear(); }

    std::string FormatLog(std::string_view message) const { return MDFormatLog(ModuleName(), message); }
    void Log(std::string_view message) const {
        if (MDDebugSettings::settings().logEnabled) MDDebug::Log(FormatLog(message), LogColor());
    }
    void LogWarning(std::string_view message) const;
    void LogError(std::string_view message) const;

    bool isDuplicate() const { return m_duplicate; }

    // Subscriptions end with the module.
    template <class... A, class F>
    void SubscribeTo(eng::Event<A...>& ev, F&& fn) {
        Subscribe(ev, std::forward<F>(fn));
    }

protected:
    // Subscriptions end with the module.
    template <class... A, class F>
    void Subscribe(eng::Event<A...>& ev, F&& fn) {
        m_subscriptions.emplace_back(ev, typename eng::Event<A...>::Fn(std::forward<F>(fn)));
    }

private:
    bool m_duplicate = false;
    static inline eng::Ref<T> s_live;
    std::vector<eng::Subscription> m_subscriptions;
};

void MDLogWarningLine(const std::string& line);
void MDLogErrorLine(const std::string& line);

template <class T>
void MDModuleTemplate<T>::LogWarning(std::string_view message) const {
    if (MDDebugSettings::settings().logEnabled) MDLogWarningLine(FormatLog(message));
}
template <class T>
void MDModuleTemplate<T>::LogError(std::string_view message) const {
    if (MDDebugSettings::settings().logEnabled) MDLogErrorLine(FormatLog(message));
}

// A family's manager.
template <class T>
class MDModuleMain : public MDModuleTemplate<T> {};

// A provider: nothing extra on creation or first frame.
template <class T>
class MDModuleChild : public MDModuleTemplate<T> {
public:
    void OnAwake() override {}
    void OnStart() override {}
};
