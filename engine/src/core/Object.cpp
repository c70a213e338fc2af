/*
 * Manages the life of objects and their components: creation, activation, lookup and destruction.
 * Attach and RefreshActive deliver Awake once and keep OnEnable and OnDisable paired, using the
 * flags m_awoken and m_enabledCalled. Destroy only marks and queues; ProcessDestroys later runs
 * the callbacks, unlinks the trees and frees them. That delay keeps raw pointers held by running
 * loops valid until the queue is processed.
 */
#include "engine/Object.h"

#include <algorithm>

#include "EngineImpl.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace eng {

Object::Object(std::uint64_t id, std::string name, int scene)
    : m_id(id), m_name(std::move(name)), m_scene(scene), m_transform(*this) {}

Object::~Object() = default;

Object* Object::Create(std::string name, Transform* parent) {
    auto& im = CurrentImpl();
    auto obj = std::unique_ptr<Object>(new Object(++im.nextObjectId, std::move(name), im.activeScene));
    Object* raw = obj.get();
    // The engine owns the object from here on; the returned pointer is only borrowed and dies with
    // the object.
    im.objects.push_back(std::move(obj));
    if (parent) raw->m_transform.SetParent(parent, false);
    return raw;
}

void Object::Destroy(Object* o, float delaySeconds) {
    if (!o || o->m_destroyPending) return;
    auto& im = CurrentImpl();
    if (delaySeconds > 0.f) {
        // Measured in scaled time and checked at frame end: a delay of 2.5 requested at time 10
        // fires in the first frame whose time reaches 12.5. The object is not marked until then.
        im.delayed.push_back({Time::TimeSinceStart() + delaySeconds, Ref<Object>(o)});
        return;
    }
    std::vector<Object*> stack{o};
    while (!stack.empty()) {
        Object* x = stack.back();
        stack.pop_back();
        // The whole tree is marked at once, so finds and frame passes skip it from now on,
        // although it is freed later.
        x->m_destroyPending = true;
        for (Transform* c : x->m_transform.children()) stack.push_back(&c->object());
    }
    // Only the top is queued, as DestroyNow collects the descendants itself.
    im.destroyObjects.push_back(o);
}

void Object::Destroy(Component* c) {
    if (!c || c->m_destroyPending) return;
    c->m_destroyPending = true;
    CurrentImpl().destroyComponents.push_back(c);
}

void Object::DontDestroyOnLoad(Object* o) {
    if (!o) return;
    Object* root = &o->m_transform.root()->object();
    if (root != o) LogWarning("DontDestroyOnLoad only works on root objects; keeping the root of ", o->m_name);
    std::vector<Object*> stack{root};
    while (!stack.empty()) {
        Object* x = stack.back();
        stack.pop_back();
        // The whole tree is marked, because a child cannot outlive a scene change without its
        // parents. Scene -1 means it belongs to no scene.
        x->m_persistent = true;
        x->m_scene = -1;
        for (Transform* c : x->m_transform.children()) stack.push_back(&c->object());
    }
}

// Unlike the finds below, this also returns inactive objects and those awaiting destruction.
std::vector<Object*> Object::AllObjects() {
    auto& im = CurrentImpl();
    std::vector<Object*> out;
    out.reserve(im.objects.size());
    for (auto& o : im.objects) out.push_back(o.get());
    return out;
}

// The list is in creation order, so among equal names the oldest active object wins. Each call
// scans all objects.
Object* Object::Find(std::string_view name) {
    for (auto& o : CurrentImpl().objects)
        if (!o->m_destroyPending && o->activeInHierarchy() && o->m_name == name) return o.get();
    return nullptr;
}

std::vector<Object*> Object::FindWithTag(std::string_view tag) {
    std::vector<Object*> out;
    for (auto& o : CurrentImpl().objects)
        if (!o->m_destroyPending && o->activeInHierarchy() && o->m_tag == tag) out.push_back(o.get());
    return out;
}

void Object::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        LogError("Layer ", layer, " is out of range 0..31 on ", m_name);
        return;
    }
    m_layer = layer;
}

// One inactive ancestor is enough to make the object inactive, whatever its own flag says.
bool Object::activeInHierarchy() const {
    for (const Transform* t = &m_transform; t; t = t->parent())
        if (!t->object().m_activeSelf) return false;
    return true;
}

void Object::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    CurrentImpl().RefreshActive(*this);
}

void Object::OnParentChanged() {
    Transform* root = m_transform.root();
    // Moving under a persistent root makes the moved objects persistent too. Moving them out again
    // does not undo it here.
    if (root->object().m_persistent && !m_persistent) DontDestroyOnLoad(&root->object());
    if (auto* e = Engine::Current()) e->impl().RefreshActive(*this);
}

bool Object::IsPendingRemoval(const Component* c) { return c->m_destroyPending; }

void Object::Attach(std::unique_ptr<Component> c, std::uint8_t frameHooks) {
    CurrentImpl().Attach(*this, std::move(c), frameHooks);
}

void Engine::Impl::Attach(Object& o, std::unique_ptr<Component> c, std::uint8_t frameHooks) {
    Component* raw = c.get();
    raw->m_object = &o;
    raw->m_frameHooks = frameHooks;
    o.m_components.push_back(std::move(c));
    components.push_back(raw);
    // A component enters only the lists whose hooks it has, so frame passes do not visit the
    // others.
    if (frameHooks & detail::kFixedUpdateHook) fixedUpdaters.push_back(raw);
    if (frameHooks & detail::kUpdateHook) updaters.push_back(raw);
    if (frameHooks & detail::kLateUpdateHook) lateUpdaters.push_back(raw);
    pendingStart.push_back(raw);
    // A component added to a dying object gets no Awake or OnEnable; it is simply freed with the
    // object.
    if (o.m_destroyPending) {
        raw->m_destroyPending = true;
        return;
    }
    // On an inactive object nothing is called yet; RefreshActive delivers Awake when the object
    // first becomes active.
    if (o.activeInHierarchy()) {
        // Set before the call, so that a RefreshActive triggered from inside Awake does not
        // deliver it twice.
        raw->m_awoken = true;
        raw->Awake();
        // Everything is tested again because Awake may have disabled or destroyed the component,
        // deactivated the object, or already led to OnEnable.
        if (raw->m_enabled && !raw->m_destroyPending && !raw->m_enabledCalled && o.activeInHierarchy()) {
            MarkEnabled(*raw);
            raw->m_enabledCalled = true;
            raw->OnEnable();
        }
    }
}

// Brings every component under `o` in line with its enabled flag and its object's active state.
void Engine::Impl::RefreshActive(Object& o) {
    const bool active = o.activeInHierarchy() && !o.m_destroyPending;
    // Index loop: callbacks may add components to this object.
    for (size_t i = 0; i < o.m_components.size(); ++i) {
        Component* c = o.m_components[i].get();
        if (c->m_destroyPending) continue;
        if (active && !c->m_awoken) {
            c->m_awoken = true;
            c->Awake();
        }
        // Worked out after Awake, which may have changed the enabled flag or destroyed the
        // component.
        const bool should = active && c->m_enabled && !c->m_destroyPending;
        if (should && !c->m_enabledCalled) {
            MarkEnabled(*c);
            c->m_enabledCalled = true;
            c->OnEnable();
        } else if (!should && c->m_enabledCalled) {
            c->m_enabledCalled = false;
            c->OnDisable();
            // After OnDisable, so that routines started by that callback are stopped as well.
            StopRoutinesOf(c);
        }
    }
    // Copy: callbacks may re-parent children.
    auto children = o.m_transform.children();
    for (Transform* ch : children) RefreshActive(ch->object());
}

void Engine::Impl::ProcessDestroys() {
    // Callbacks may destroy more; loop until nothing is left.
    while (!destroyObjects.empty() || !destroyComponents.empty()) {
        std::vector<Component*> comps;
        // Callbacks push new requests into the member list, so the batch is moved out before it is
        // walked; the outer loop picks up the new ones.
        comps.swap(destroyComponents);
        for (Component* c : comps) {
            // DestroyNow delivers this component's callbacks together with those of its object;
            // handling it here as well would free it early.
            if (c->m_object->m_destroyPending) continue;  // goes with its object
            DestroyComponentNow(*c);
        }
        std::vector<Object*> objs;
        objs.swap(destroyObjects);
        for (Object* o : objs) DestroyNow(*o);
        // Only after the whole batch, because a queued object may already have gone with another
        // tree and its pointer is still read by DestroyNow.
        FreeUnlinked();
    }
}

// One pass over the engine's lists for every tree DestroyNow unlinked since the last call, rather
// than one per tree (a scene change unlinks hundreds of them).
void Engine::Impl::FreeUnlinked() {
    if (!unlinkedObjects) return;
    unlinkedObjects = false;
    // Must come before the erase below: the test reads each component's object, which the erase
    // frees.
    ForgetComponents([](const Component* p) { return p->m_object->m_unlinked; });
    std::erase_if(objects, [](const std::unique_ptr<Object>& u) { return u->m_unlinked; });
}

template <class Pred> void Engine::Impl::ForgetComponents(Pred&& gone) {
    for (auto* list : {&components, &fixedUpdaters, &updaters, &lateUpdaters, &pendingStart})
        for (Component*& p : *list)
            if (p && gone(p)) p = nullptr;
    componentsDirty = true;
}

void Engine::Impl::DestroyComponentNow(Component& c) {
    if (c.m_enabledCalled) {
        c.m_enabledCalled = false;
        c.OnDisable();
    }
    // A component that never received Awake gets no OnDestroy either.
    if (c.m_awoken) c.OnDestroy();
    StopRoutinesOf(&c);
    // Systems are told while the component still exists, so they can drop what they hold for it.
    for (size_t k = 0; k < self->m_systems.size(); ++k) self->m_systems[k]->OnComponentDestroyed(c);
    ForgetComponents([&](const Component* p) { return p == &c; });
    Object& o = *c.m_object;
    auto it = std::find_if(o.m_components.begin(), o.m_components.end(), [&](auto& u) { return u.get() == &c; });
    if (it != o.m_components.end()) {
        auto keep = std::move(*it);  // free after erase so the vector never holds a dangling pointer
        o.m_components.erase(it);
    }
}

void Engine::Impl::DestroyNow(Object& root) {
    // The object already went as part of another tree in this batch.
    if (root.m_unlinked) return;
    // Depth first: children go before their parent, so a parent's OnDestroy sees no dangling children.
    std::vector<Object*> order;
    std::vector<Object*> stack{&root};
    while (!stack.empty()) {
        Object* x = stack.back();
        stack.pop_back();
        order.push_back(x);
        for (Transform* c : x->m_transform.children()) stack.push_back(&c->object());
    }
    // For a root A with children B and C, the walk gathers A, C, B, so going backwards handles B,
    // C and then A.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Object& o = **it;
        // Two passes: all components of the object are disabled before the first OnDestroy. Both
        // go by index because callbacks may add components.
        for (size_t i = 0; i < o.m_components.size(); ++i) {
            Component* c = o.m_components[i].get();
            c->m_destroyPending = true;
            if (c->m_enabledCalled) {
                c->m_enabledCalled = false;
                c->OnDisable();
            }
        }
        for (size_t i = 0; i < o.m_components.size(); ++i) {
            Component* c = o.m_components[i].get();
            if (c->m_awoken) c->OnDestroy();
            StopRoutinesOf(c);
            for (size_t k = 0; k < self->m_systems.size(); ++k) self->m_systems[k]->OnComponentDestroyed(*c);
        }
        for (size_t k = 0; k < self->m_systems.size(); ++k) self->m_systems[k]->OnObjectDestroyed(o);
    }
    // Unlink; FreeUnlinked drops them from the engine's lists and frees them. Until then finds skip
    // them as destroyed, and their references read null already, as once freed.
    if (Transform* p = root.m_transform.parent()) p->DetachChild(&root.m_transform);
    // Only the root is cut loose. Links inside the tree stay, since its objects are freed
    // together.
    root.m_transform.m_parent = nullptr;
    root.m_transform.InvalidateTree();
    for (Object* o : order) {
        // Also marks descendants that were parented into the tree after Destroy had marked it.
        o->m_destroyPending = true;
        o->m_unlinked = true;
        o->m_life.reset();
        for (auto& c : o->m_components) c->m_life.reset();
    }
    unlinkedObjects = true;
}

}  // namespace eng
