/*
 * Turns each look at the present devices into decisions, keeping per path a Port that moves from
 * settling to testing or untested and then done. Look retires vanished or changed plugs before it
 * admits and settles present ones. RunEnded, after a path's run, asks for removal, drops a port
 * that left during the run, or sends a replugged one back to settling.
 */
#include "line/device_watch.h"

#include <algorithm>

namespace modemdiag {

// Any kind not listed, kGone included, falls through to "gone".
const char* KindText(WatchDecision::Kind kind) {
    switch (kind) {
        case WatchDecision::Kind::kAppeared:
            return "appeared";
        case WatchDecision::Kind::kBack:
            return "back";
        case WatchDecision::Kind::kSettled:
            return "settled";
        case WatchDecision::Kind::kNoNumber:
            return "no number";
        case WatchDecision::Kind::kGone:
            break;
    }
    return "gone";
}

std::vector<WatchDecision> DeviceWatch::Look(
    const std::vector<SeenDevice>& present, Millis now,
    const std::function<bool(const std::string&)>& has_number) {
    using Kind = WatchDecision::Kind;
    std::vector<WatchDecision> decisions;
    // A path still counts as there when a device has it and, unless the port recorded an empty
    // identity, the same identity; a changed identity counts as gone.
    const auto there = [&](const std::string& path, const std::string& identity) {
        return std::any_of(present.begin(), present.end(), [&](const SeenDevice& d) {
            return d.path == path && (identity.empty() || d.identity == identity);
        });
    };
    // Gone first: a path whose plug changed between two looks went and came back.
    for (auto it = ports_.begin(); it != ports_.end();) {
        Port& port = it->second;
        if (!port.present || there(it->first, port.identity)) {
            ++it;
            continue;
        }
        decisions.push_back({Kind::kGone, it->first});
        port.present = false;
        port.replugged = false;
        // A testing port is kept, marked absent, so that RunEnded can still close its run; any
        // other is erased, and a device at that path later in this same look starts afresh as
        // kBack.
        if (port.state == State::kTesting) {
            ++it;
        } else {
            it = ports_.erase(it);
        }
    }
    for (const SeenDevice& device : present) {
        auto it = ports_.find(device.path);
        if (it == ports_.end()) {
            const bool back = seen_.contains(device.path);
            seen_.insert(device.path);
            ports_[device.path] = Port{State::kSettling, device.identity, now, true, false};
            decisions.push_back({back ? Kind::kBack : Kind::kAppeared, device.path});
            continue;
        }
        Port& port = it->second;
        if (!port.present) {
            // Back while its last run goes on: it waits for that run's end, then settles.
            port.present = true;
            port.replugged = true;
            port.identity = device.identity;
            port.since = now;
            decisions.push_back({Kind::kBack, device.path});
            continue;
        }
        // With settle 2000 ms and a plug first seen at 1000 ms, a look at 2999 ms does nothing and
        // one at 3000 ms asks has_number once; untested and done ports get no further decisions
        // until they go.
        if (port.state == State::kSettling && now - port.since >= settle_) {
            const bool numbered = has_number(device.path);
            port.state = numbered ? State::kTesting : State::kUntested;
            decisions.push_back({numbered ? Kind::kSettled : Kind::kNoNumber, device.path});
        }
    }
    return decisions;
}

bool DeviceWatch::RunEnded(const std::string& path) {
    const auto it = ports_.find(path);
    if (it == ports_.end() || it->second.state != State::kTesting) return false;
    Port& port = it->second;
    // The modem left during its run: the port is dropped, and Look reports its return as kBack
    // through seen_.
    if (!port.present) {
        ports_.erase(it);
        return false;
    }
    // since was set at the replug, so a Look already past the settle time settles it at once.
    if (port.replugged) {
        port.replugged = false;
        port.state = State::kSettling;
        return false;
    }
    // kDone stays until Look sees it gone, so the still-plugged modem is not tested again.
    port.state = State::kDone;
    return true;
}

bool DeviceWatch::Testing(const std::string& path) const {
    const auto it = ports_.find(path);
    return it != ports_.end() && it->second.state == State::kTesting;
}

}  // namespace modemdiag
