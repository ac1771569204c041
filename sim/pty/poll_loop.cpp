#include "sim/pty/poll_loop.h"

#include <poll.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace modemdiag::sim {

class PollLoop::PollTimer : public Timer {
public:
    PollTimer(PollLoop& loop, std::function<void()> on_tick)
        : loop_(loop), alive_(loop.alive_), on_tick_(std::move(on_tick)) {}
    ~PollTimer() override {
        if (*alive_) Disarm();
    }
    void SetInterval(Millis interval) override {
        interval_ = interval;
        if (enabled_) Arm();
    }
    void SetEnabled(bool enabled) override {
        if (enabled == enabled_) return;
        enabled_ = enabled;
        if (enabled_) {
            Arm();
        } else {
            Disarm();
        }
    }
    Millis Interval() const override { return interval_; }
    bool Enabled() const override { return enabled_; }

private:
    void Arm() {
        Disarm();
        armed_ = loop_.Schedule(loop_.Now() + interval_, [this] { Tick(); });
        is_armed_ = true;
    }
    void Disarm() {
        if (is_armed_) loop_.Cancel(armed_);
        is_armed_ = false;
    }
    void Tick() {
        is_armed_ = false;
        Arm();  // before the handler, so that a handler that disables the timer wins
        on_tick_();
    }

    PollLoop& loop_;
    std::shared_ptr<bool> alive_;
    std::function<void()> on_tick_;
    Millis interval_{0};
    bool enabled_ = false;
    bool is_armed_ = false;
    Key armed_{};
};

PollLoop::PollLoop()
    : start_(std::chrono::steady_clock::now()), alive_(std::make_shared<bool>(true)) {}

PollLoop::~PollLoop() { *alive_ = false; }

Millis PollLoop::Now() const {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start_);
}

std::unique_ptr<Timer> PollLoop::CreateTimer(std::function<void()> on_tick) {
    return std::make_unique<PollTimer>(*this, std::move(on_tick));
}

void PollLoop::Post(std::function<void()> event) { Schedule(Now(), std::move(event)); }

void PollLoop::BlockFor(Millis wait) { std::this_thread::sleep_for(wait); }

void PollLoop::Watch(int fd, std::function<void()> on_readable) {
    watches_[fd] = std::move(on_readable);
}

void PollLoop::Unwatch(int fd) { watches_.erase(fd); }

PollLoop::Key PollLoop::Schedule(Millis due, std::function<void()> event) {
    const Key key{due, next_order_++};
    queue_.emplace(key, std::move(event));
    return key;
}

void PollLoop::Run(const volatile std::sig_atomic_t* stop) {
    // The wait is bounded so that a signal arriving between checks is seen soon.
    while (*stop == 0) RunOnce(Millis{200});
}

void PollLoop::RunFor(Millis span) {
    const Millis end = Now() + span;
    for (Millis now = Now(); now < end; now = Now()) RunOnce(end - now);
}

void PollLoop::RunOnce(Millis longest_wait) {
    Millis wait = longest_wait;
    if (!queue_.empty()) wait = std::clamp(queue_.begin()->first.due - Now(), Millis{0}, wait);
    std::vector<pollfd> fds;
    for (const auto& [fd, unused] : watches_) fds.push_back({fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    if (ready > 0) {
        for (const pollfd& p : fds) {
            const auto it = watches_.find(p.fd);
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && it != watches_.end()) {
                const auto handler = it->second;  // the handler may unwatch its descriptor
                handler();
            }
        }
    }
    const Millis now = Now();
    while (!queue_.empty() && queue_.begin()->first.due <= now) {
        auto next = queue_.extract(queue_.begin());
        next.mapped()();
    }
}

}  // namespace modemdiag::sim
