// The station's decisions on devices coming and going, played as looks at given moments: no
// time passes for real.
#include "line/device_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace modemdiag {
namespace {

using Kind = WatchDecision::Kind;
using std::chrono::milliseconds;

// The settle time handed to every watch here. A device first seen at 0 settles at the look at 500
// but not at 400. In the two-devices case, kB is first seen at 200, so it settles at 700 (200 +
// 500), while kA settles at 500.
constexpr milliseconds kSettle{500};

// One look: the devices present (path and plug) at `at`, what the run of a path did before the
// look, and the decisions expected.
struct Step {
    // The moment of the look, counted from the watch's start, as the milliseconds given to Look.
    int at;  // ms
    std::vector<SeenDevice> present;
    std::vector<WatchDecision> expected;
    // Left empty, RunEnded is not called before this look.
    std::string run_ended;  // a path whose run ended before this look
    bool remove = false;    // what RunEnded answers for it
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

const std::string kA = "/dev/serial/by-id/usb-SimTech_SIM7600-if02-port0";
const std::string kB = "/dev/ttyUSB4";
// The one path the number check in the loop below turns down.
const std::string kNoNumber = "/dev/serial/by-id/usb-Quectel_EC25-if02-port0";

TEST(DeviceWatchTest, DecidesOnDevicesAsTheyComeAndGo) {
    // Decisions are compared in order. In the relinked case, the plug changes from "1" to "2"
    // under the same path, so one look gives Gone, then Back. Settling is counted from that look:
    // nothing at 600, Settled at 800 (300 + 500). In the plugged-again-while-ending case, Back at
    // 3100 does not settle at 3600 or 4000. It settles only at the 9000 look, whose RunEnded comes
    // first.
    const std::vector<Case> cases = {
        {"a device settles before its run starts",
         {{0, {{kA, "1"}}, {{Kind::kAppeared, kA}}},
          {400, {{kA, "1"}}, {}},
          {500, {{kA, "1"}}, {{Kind::kSettled, kA}}},
          {600, {{kA, "1"}}, {}}}},
        {"a device gone before it settled is never tested",
         {{0, {{kA, "1"}}, {{Kind::kAppeared, kA}}},
          {300, {}, {{Kind::kGone, kA}}},
          {900, {}, {}}}},
        {"a link made again between two looks settles again",
         {{0, {{kA, "1"}}, {{Kind::kAppeared, kA}}},
          {300, {{kA, "2"}}, {{Kind::kGone, kA}, {Kind::kBack, kA}}},
          {600, {{kA, "2"}}, {}},
          {800, {{kA, "2"}}, {{Kind::kSettled, kA}}}}},
        {"a device without a number is told once and never tested",
         {{0, {{kNoNumber, "1"}}, {{Kind::kAppeared, kNoNumber}}},
          {500, {{kNoNumber, "1"}}, {{Kind::kNoNumber, kNoNumber}}},
          {1000, {{kNoNumber, "1"}}, {}},
          {1500, {}, {{Kind::kGone, kNoNumber}}}}},
        {"a modem left plugged after its run is not tested again",
         {{0, {{kA, "1"}}, {{Kind::kAppeared, kA}}},
          {500, {{kA, "1"}}, {{Kind::kSettled, kA}}},
          {9000, {{kA, "1"}}, {}, kA, true},
          {20000, {{kA, "1"}}, {}},
          {21000, {}, {{Kind::kGone, kA}}},
          {22000, {{kA, "2"}}, {{Kind::kBack, kA}}},
          {22500, {{kA, "2"}}, {{Kind::kSettled, kA}}}}},
        {"a modem pulled mid-run is not asked out; back, it is tested anew",
         {{0, {{kA, "1"}}, {{Kind::kAppeared, kA}}},
          {500, {{kA, "1"}}, {{Kind::kSettled, kA}}},
          {3000, {}, {{Kind::kGone, kA}}},
          {7000, {}, {}, kA, false},
          {8000, {{kA, "2"}}, {{Kind::kBack, kA}}},
          {8500, {{kA, "2"}}, {{Kind::kSettled, kA}}}}},
        {"a modem plugged again while its last run ends waits for that end, then settles",
         {{0, {{kA, "1"}}, {{Kind::kAppeared, kA}}},
          {500, {{kA, "1"}}, {{Kind::kSettled, kA}}},
          {3000, {}, {{Kind::kGone, kA}}},
          {3100, {{kA, "2"}}, {{Kind::kBack, kA}}},
          {4000, {{kA, "2"}}, {}},
          {9000, {{kA, "2"}}, {{Kind::kSettled, kA}}, kA, false}}},
        {"a modem plugged and pulled while its last run ends is not tested",
         {{0, {{kA, "1"}}, {{Kind::kAppeared, kA}}},
          {500, {{kA, "1"}}, {{Kind::kSettled, kA}}},
          {3000, {}, {{Kind::kGone, kA}}},
          {3100, {{kA, "2"}}, {{Kind::kBack, kA}}},
          {3200, {}, {{Kind::kGone, kA}}},
          {9000, {}, {}, kA, false},
          {9500, {}, {}}}},
        {"two devices settle each on its own time",
         {{0, {{kA, "1"}}, {{Kind::kAppeared, kA}}},
          {200, {{kA, "1"}, {kB, "7"}}, {{Kind::kAppeared, kB}}},
          {500, {{kA, "1"}, {kB, "7"}}, {{Kind::kSettled, kA}}},
          {700, {{kA, "1"}, {kB, "7"}}, {{Kind::kSettled, kB}}},
          {800, {{kB, "7"}}, {{Kind::kGone, kA}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh watch for each case, so no state carries from one case to the next.
        DeviceWatch watch(kSettle);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at);
            // RunEnded is called before the look at the same moment, so its effect can show in
            // that very look's decisions.
            if (!step.run_ended.empty()) {
                EXPECT_EQ(watch.RunEnded(step.run_ended), step.remove);
            }
            // The lambda stands for the number check: every path has a number except kNoNumber.
            // That path gets a NoNumber decision at its settle time in place of Settled, and
            // nothing after it until it is gone.
            const auto decisions =
                watch.Look(step.present, milliseconds(step.at),
                           [&](const std::string& path) { return path != kNoNumber; });
            EXPECT_EQ(decisions, step.expected);
        }
    }
}

// A run that ends for a path the watch never started is no request to remove anything.
TEST(DeviceWatchTest, AnEndNeverStartedAsksForNothing) {
    DeviceWatch watch(kSettle);
    EXPECT_FALSE(watch.RunEnded(kA));
    // This look only makes kA appear. The settle time has not passed, so nothing is being tested,
    // and the end of a run still asks for no removal.
    watch.Look({{kA, "1"}}, milliseconds(0), [](const std::string&) { return true; });
    EXPECT_FALSE(watch.RunEnded(kA));
    EXPECT_FALSE(watch.Testing(kA));
}

}  // namespace
}  // namespace modemdiag
