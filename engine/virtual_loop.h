// An event loop whose time moves only when a test (or the simulator) says so.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "engine/event_loop.h"

namespace modemdiag {

class VirtualLoop : public EventLoop {
public:
    VirtualLoop();
    ~VirtualLoop() override;

    Millis Now() const override { return now_; }
    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_tick) override;
    void Post(std::function<void()> event) override;
    void BlockFor(Millis wait) override;

    // Runs everything that falls due up to Now() + span, in due order, then sets the clock there.
    void AdvanceBy(Millis span);
    // Runs what is due now (posted events included) without moving the clock.
    void RunPending() { AdvanceBy(Millis{0}); }
    // Advances until `done` holds or `limit` has passed; true when `done` held.
    bool AdvanceUntil(const std::function<bool()>& done, Millis limit);
    // The due time of the next queued event, if any.
    bool NextDue(Millis* due) const;

private:
    class VirtualTimer;
    struct Key {
        Millis due;
        std::uint64_t order;
        bool operator<(const Key& other) const {
            return due != other.due ? due < other.due : order < other.order;
        }
    };
    Key Schedule(Millis due, std::function<void()> event);
    void Cancel(const Key& key) { queue_.erase(key); }

    Millis now_{0};
    std::uint64_t next_order_ = 0;
    std::map<Key, std::function<void()>> queue_;
    std::shared_ptr<bool> alive_;
};

}  // namespace modemdiag
