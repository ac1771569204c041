// What a station makes of the serial devices it sees come and go: a device is tested once it has
// settled and has a number, and again only after it has gone and come back. It only decides; the
// looks at the machine and the clock are its caller's, so any sequence of plugs can be played to
// it without time passing.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "serial/watched_devices.h"

namespace modemdiag {

struct WatchDecision {
    enum class Kind {
        kAppeared,  // first seen: it settles before anything is done
        kBack,      // seen again after it went: it settles again
        kSettled,   // present long enough and has a number: its run starts now
        kNoNumber,  // settled without a number: shown once, never tested
        kGone,      // no longer there
    };
    Kind kind;
    std::string path;
    bool operator==(const WatchDecision&) const = default;
};

const char* KindText(WatchDecision::Kind kind);

class DeviceWatch {
public:
    using Millis = std::chrono::milliseconds;
    // A device is left alone until it has been there, unchanged, for `settle`.
    explicit DeviceWatch(Millis settle) : settle_(settle) {}

    // One look at the devices present `now`; what changed since the last look, in the order of
    // `present` (gone devices first). `has_number` is asked once a device has settled.
    std::vector<WatchDecision> Look(const std::vector<SeenDevice>& present, Millis now,
                                    const std::function<bool(const std::string&)>& has_number);
    // The run of `path` is over: true when its modem is still plugged and should be removed; a
    // modem plugged again meanwhile settles for a run of its own.
    bool RunEnded(const std::string& path);
    // Whether a run of `path` is under way.
    bool Testing(const std::string& path) const;

private:
    enum class State { kSettling, kTesting, kUntested, kDone };
    struct Port {
        State state = State::kSettling;
        std::string identity;
        Millis since{0};  // when the present plug was first seen
        bool present = true;
        bool replugged = false;  // a new plug came while its run went on
    };
    Millis settle_;
    std::map<std::string, Port> ports_;
    std::set<std::string> seen_;  // every path ever seen
};

}  // namespace modemdiag
