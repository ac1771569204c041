/*
 * Serves timers, posted events and descriptor handlers on one thread. Each RunOnce waits in poll()
 * no longer than the next queued item is due, calls the handler of every readable descriptor, then
 * runs every queued event due by then. While a hold is active, a turn only sleeps until the
 * outside work is over and then finishes the hold. Run and RunFor repeat RunOnce with bounded
 * waits.
 */
#include "sim/pty/poll_loop.h"

#include <poll.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace modemdiag::sim {

PollLoop::PollLoop() : start_(std::chrono::steady_clock::now()) {}

PollLoop::~PollLoop() = default;

Millis PollLoop::Now() const {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start_);
}

std::unique_ptr<Timer> PollLoop::CreateTimer(std::function<void()> on_tick) {
    return queue_.CreateTimer(std::move(on_tick));
}

void PollLoop::Post(std::function<void()> event) { queue_.Post(std::move(event)); }

void PollLoop::BlockFor(Millis wait) { std::this_thread::sleep_for(wait); }

void PollLoop::Watch(int fd, std::function<void()> on_readable) {
    // A second Watch on the same descriptor replaces its handler.
    watches_[fd] = std::move(on_readable);
}

void PollLoop::Unwatch(int fd) { watches_.erase(fd); }

void PollLoop::Run(const volatile std::sig_atomic_t* stop) {
    // The wait is bounded so that a signal arriving between checks is seen soon.
    while (*stop == 0) RunOnce(Millis{200});
}

void PollLoop::RunFor(Millis span) {
    const Millis end = Now() + span;
    // Each turn waits at most the time left: entered at Now()=100 ms with a 500 ms span, turns
    // stop once Now() reaches 600 ms.
    for (Millis now = Now(); now < end; now = Now()) RunOnce(end - now);
}

void PollLoop::RunOnce(Millis longest_wait) {
    if (hold_.Active()) {
        if (!hold_.Work().Over()) {
            // At most 20 ms per turn, so the work's end is noticed soon.
            std::this_thread::sleep_for(std::min(longest_wait, Millis{20}));
            return;
        }
        hold_.Finish();
    }
    Millis wait = longest_wait;
    // An overdue timer gives a negative span, clamped to zero so poll() returns at once.
    if (Millis due{}; queue_.NextDue(&due)) wait = std::clamp(due - Now(), Millis{0}, wait);
    std::vector<pollfd>& fds = fds_;  // kept with its room: the loop turns for every read
    fds.clear();
    for (const auto& [fd, unused] : watches_) fds.push_back({fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    if (ready > 0) {
        for (const pollfd p : fds) {  // a copy: a handler may watch another descriptor
            const auto it = watches_.find(p.fd);
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && it != watches_.end()) {
                const auto handler = it->second;  // the handler may unwatch its descriptor
                handler();
            }
        }
    }
    const Millis now = Now();
    Millis due{};
    std::function<void()> event;
    while (queue_.PopDue(now, &due, &event)) event();
}

}  // namespace modemdiag::sim
