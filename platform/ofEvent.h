#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// An event that calls its listeners in the order they were added. A listener may add or remove
// listeners, or destroy the event, while it is being called: a listener removed during a
// dispatch is not called later in it, one added is first called by the next dispatch.
// Main thread only.
template <class Args> class ofEvent {
public:
    ofEvent() = default;
    ofEvent(const ofEvent&) = delete;
    ofEvent& operator=(const ofEvent&) = delete;
    ~ofEvent() { *alive = false; }

    template <class Listener> void add(Listener* listener, void (Listener::*method)(Args&)) {
        Key key = keyOf(listener, method);
        for (const Entry& e : entries)
            if (!e.removed && e.key == key)
                return;
        entries.push_back({key, [listener, method](Args& args) { (listener->*method)(args); }});
    }

    template <class Listener> void remove(Listener* listener, void (Listener::*method)(Args&)) {
        Key key = keyOf(listener, method);
        for (Entry& e : entries)
            if (!e.removed && e.key == key)
                e.removed = true;
        compact();
    }

    void notify(Args& args) {
        std::shared_ptr<bool> stillAlive = alive;
        ++dispatching;
        size_t count = entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (entries[i].removed)
                continue;
            // A copy: the listener may add to the list, which moves its entries.
            std::function<void(Args&)> call = entries[i].call;
            call(args);
            if (!*stillAlive)
                return;
        }
        --dispatching;
        compact();
    }

    size_t size() const {
        size_t n = 0;
        for (const Entry& e : entries)
            n += e.removed ? 0 : 1;
        return n;
    }

private:
    struct Key {
        const void* listener;
        unsigned char method[2 * sizeof(void*)];
        bool operator==(const Key& o) const {
            return listener == o.listener && std::memcmp(method, o.method, sizeof method) == 0;
        }
    };
    struct Entry {
        Key key;
        std::function<void(Args&)> call;
        bool removed = false;
    };

    template <class Listener>
    static Key keyOf(Listener* listener, void (Listener::*method)(Args&)) {
        static_assert(sizeof method <= sizeof(Key::method), "member pointer too large");
        Key key{listener, {}};
        std::memcpy(key.method, &method, sizeof method);
        return key;
    }

    // Entries are only dropped between dispatches, so a running dispatch keeps its positions.
    void compact() {
        if (dispatching > 0)
            return;
        std::vector<Entry> kept;
        for (Entry& e : entries)
            if (!e.removed)
                kept.push_back(std::move(e));
        entries.swap(kept);
    }

    std::vector<Entry> entries;
    int dispatching = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

template <class Args, class Listener>
void ofAddListener(ofEvent<Args>& event, Listener* listener, void (Listener::*method)(Args&)) {
    event.add(listener, method);
}

template <class Args, class Listener>
void ofRemoveListener(ofEvent<Args>& event, Listener* listener, void (Listener::*method)(Args&)) {
    event.remove(listener, method);
}

template <class Args> void ofNotifyEvent(ofEvent<Args>& event, Args& args) {
    event.notify(args);
}
