#pragma once
// The one live component of type T: found among the loaded objects, or created on a new object named
// "~<type>" that survives scene changes.
#include <mutex>
#include <string>
#include <typeinfo>

#include <engine/Component.h>
#include <engine/Log.h>

#include "core/TypeName.h"

template <class T>
class Singleton {
public:
    static T* Instance() {
        std::lock_guard lock(s_lock);
        if (!s_instance) {
            auto all = eng::Object::FindObjectsOfType<T>(true);
            if (!all.empty()) s_instance = all.front();
            if (all.size() > 1) {
                eng::LogError("[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                              "Reopenning the scene might fix it.");
            } else if (all.empty()) {
                const std::string name = "~" + ridge::TypeName<T>();
                eng::Object* o = eng::Object::Create(name);
                s_instance = o->AddComponent<T>();
                eng::Object::DontDestroyOnLoad(o);
                eng::LogInfo("[Singleton] An instance of ", ridge::TypeName<T>(), " is needed in the scene, so '", name,
                             "' was created with DontDestroyOnLoad.");
            } else {
                eng::LogInfo("[Singleton] Using instance already created: ", s_instance->object().name());
            }
        }
        return s_instance.get();
    }
    // Whether an instance is live, without creating one.
    static bool Exists() {
        std::lock_guard lock(s_lock);
        return static_cast<bool>(s_instance);
    }

private:
    static inline eng::Ref<T> s_instance;
    static inline std::mutex s_lock;
};
