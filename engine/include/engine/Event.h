#pragma once
// Multicast event: a list of callbacks raised synchronously in the order they were added.
// Listeners may add or remove listeners (themselves included) while the event is being raised:
// a listener removed during a raise is not called afterwards; one added during a raise is first
// called by the next raise.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace eng {

using ListenerId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    ListenerId Add(Fn fn) {
        ListenerId id = ++m_nextId;
        m_slots.push_back({id, std::move(fn), true});
        return id;
    }
    // Removing an id that is unknown or already removed does nothing.
    void Remove(ListenerId id) {
        for (auto& s : m_slots)
            if (s.id == id && s.alive) { s.alive = false; ++m_dead; }
        Compact();
    }
    void Clear() {
        for (auto& s : m_slots) s.alive = false;
        m_dead = m_slots.size();
        Compact();
    }
    bool Empty() const { return m_slots.size() == m_dead; }
    std::size_t Count() const { return m_slots.size() - m_dead; }

    void Raise(Args... args) {
        ++m_depth;
        const std::size_t n = m_slots.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!m_slots[i].alive) continue;
            Fn fn = m_slots[i].fn;  // copy: the vector may grow while it runs
            fn(args...);
        }
        --m_depth;
        Compact();
    }
    void operator()(Args... args) { Raise(std::forward<Args>(args)...); }

private:
    struct Slot { ListenerId id; Fn fn; bool alive; };
    void Compact() {
        if (m_depth > 0 || m_dead == 0) return;
        std::erase_if(m_slots, [](const Slot& s) { return !s.alive; });
        m_dead = 0;
    }
    std::vector<Slot> m_slots;
    std::size_t m_dead = 0;
    int m_depth = 0;
    ListenerId m_nextId = 0;
};

// Removes its listener when it goes out of scope.
class Subscription {
public:
    Subscription() = default;
    template <class... A>
    Subscription(Event<A...>& ev, typename Event<A...>::Fn fn)
        : m_remove([&ev, id = ev.Add(std::move(fn))] { ev.Remove(id); }) {}
    Subscription(Subscription&& o) noexcept : m_remove(std::move(o.m_remove)) { o.m_remove = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) { Reset(); m_remove = std::move(o.m_remove); o.m_remove = nullptr; }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset() { if (m_remove) { auto r = std::move(m_remove); m_remove = nullptr; r(); } }

private:
    std::function<void()> m_remove;
};

}  // namespace eng
