// `modemdiag line --watch` against simulated modems on pseudo-terminals plugged and unplugged
// through modemsim's control FIFO: each plug is tested once, a modem pulled mid-run fails that
// run alone, and the station keeps no descriptor or process of a run once it is over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::TempHome;

const std::string kModemdiag = std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag";
const std::string kModemsim = std::string(MODEMDIAG_BINARY_DIR) + "/modemsim";
constexpr int kModems = 10;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int OpenDescriptors(pid_t pid) {
    int count = 0;
    std::error_code ignored;
    for (auto it =
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored);
         it != std::filesystem::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

// What the station's plain output says of each modem so far: its plugs seen, its runs started
// and ended, and the COM name each link got.
struct Seen {
    std::map<int, int> plugged, removed, testing, ended;  // by modem
    int ended_total = 0;
    int not_reached = 0;  // runs that found no modem: no log
};

Seen Look(const std::string& output) {
    static const std::regex event(R"((COM\d+) \(.*/modem-(\d+)\): (plugged in|removed|testing))");
    static const std::regex end(R"(^(COM\d+): (PASS|FAIL|STOPPED|NO MODEM)(,|:|$))");
    Seen seen;
    std::map<std::string, int> modem_of;
    std::istringstream lines(output);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        // Most lines are a run's events ("COM3: Check Modem: Pass"): passed over cheaply.
        if (line.find("/modem-") != std::string::npos && std::regex_search(line, match, event)) {
            const int k = std::stoi(match[2]);
            modem_of[match[1]] = k;
            const std::string what = match[3];
            ++(what == "plugged in" ? seen.plugged
               : what == "removed"  ? seen.removed
                                    : seen.testing)[k];
        } else if (line.find(": ", 3) < 7 && std::regex_search(line, match, end)) {
            ++seen.ended[modem_of[match[1]]];
            ++seen.ended_total;
            if (match[2] == "NO MODEM") ++seen.not_reached;
        }
    }
    return seen;
}

// Waits, a bounded while, until the station's output satisfies `ready`; read again only once
// it has grown.
bool AwaitOutput(const std::string& path, const std::function<bool(const Seen&)>& ready) {
    std::uintmax_t read = static_cast<std::uintmax_t>(-1);
    for (int i = 0; i < 3000; ++i) {
        std::error_code ignored;
        const std::uintmax_t size = std::filesystem::file_size(path, ignored);
        if (size != read) {
            read = size;
            if (ready(Look(ReadFile(path)))) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Fifty plug cycles at random moments of the runs: every plug tested exactly once, every run
// ended, and once every modem is out again, the station holds as many descriptors as it did
// the first time they were all out, and no process.
TEST(StationTest, EachPlugIsTestedOnceAndNothingOfARunIsLeft) {
    TempHome home;
    const std::string dir = home.path() + "/line";
    const pid_t modems = testing_support::Spawn(
        {kModemsim, "--line", std::to_string(kModems), "--dir", dir, "--fault", "sms-lost"},
        home.path() + "/modemsim.out");
    ASSERT_GT(modems, 0);
    for (int i = 0; i < 200 && !std::filesystem::exists(dir + "/control"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const int control = ::open((dir + "/control").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(control, 0) << home.Read("modemsim.out");
    const auto say = [&](const std::string& verb, int k) {
        const std::string line = verb + " " + std::to_string(k) + "\n";
        ASSERT_EQ(::write(control, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    };
    std::filesystem::create_directory(home.path() + "/json");
    const std::string out = home.path() + "/station.out";
    const pid_t station = testing_support::Spawn(
        {kModemdiag, "line", "--watch", "--numbers", dir + "/numbers.csv", "--watch-dir", dir,
         "--home", home.path(), "--json", home.path() + "/json"},
        out);
    ASSERT_GT(station, 0);

    std::map<int, int> plugs;  // by modem: plugs made
    for (int k = 1; k <= kModems; ++k) plugs[k] = 1;
    const auto all_tested = [&](const Seen& seen) {
        for (const auto& [k, n] : plugs)
            if (seen.testing.count(k) == 0 || seen.testing.at(k) < n) return false;
        return true;
    };
    const auto all_out = [&] {
        for (int k = 1; k <= kModems; ++k) say("unplug", k);
        int total = 0;
        for (const auto& [k, n] : plugs) total += n;
        return AwaitOutput(out, [&](const Seen& seen) { return seen.ended_total == total; });
    };
    ASSERT_TRUE(AwaitOutput(out, all_tested)) << ReadFile(out);
    ASSERT_TRUE(all_out()) << ReadFile(out);
    const int descriptors = OpenDescriptors(station);

    // Rounds of plugs: every modem of a round pulled at its own random moment of its run, all
    // of them under way at once, as on a hub; fifty plug cycles in all.
    std::mt19937 random(21);
    std::uniform_int_distribution<int> moment(0, 2000);
    int cycles = 0;
    while (cycles < 50) {
        SCOPED_TRACE(cycles);
        const int round = std::min(kModems, 50 - cycles);
        for (int k = 1; k <= round; ++k) say("plug", k), ++plugs[k];
        ASSERT_TRUE(AwaitOutput(out, all_tested)) << ReadFile(out);
        std::vector<std::pair<int, int>> pulls;  // moment in ms, modem
        for (int k = 1; k <= round; ++k) pulls.emplace_back(moment(random), k);
        std::sort(pulls.begin(), pulls.end());
        int waited = 0;
        for (const auto& [at, k] : pulls) {
            std::this_thread::sleep_for(std::chrono::milliseconds(at - waited));
            waited = at;
            say("unplug", k);
        }
        ASSERT_TRUE(AwaitOutput(out, [&](const Seen& seen) {
            for (int k = 1; k <= round; ++k) {
                if (seen.removed.count(k) == 0 || seen.removed.at(k) != plugs[k]) return false;
            }
            return true;
        })) << ReadFile(out);
        cycles += round;
    }
    for (int k = 1; k <= kModems; ++k) say("plug", k), ++plugs[k];
    ASSERT_TRUE(AwaitOutput(out, all_tested)) << ReadFile(out);
    ASSERT_TRUE(all_out()) << ReadFile(out);
    EXPECT_EQ(OpenDescriptors(station), descriptors);
    EXPECT_TRUE(testing_support::ChildrenOf(station).empty());

    kill(station, SIGTERM);
    const int status = testing_support::WaitFor(station, std::chrono::seconds(20));
    ::close(control);
    kill(modems, SIGTERM);
    testing_support::WaitFor(modems, std::chrono::seconds(10));
    const std::string output = ReadFile(out);
    EXPECT_EQ(status, 1) << output;  // runs cut short by a modem pulled out failed

    // Each plug tested exactly once: as many runs begun and ended as plugs, per modem.
    const Seen seen = Look(output);
    int total = 0;
    for (const auto& [k, n] : plugs) {
        SCOPED_TRACE(k);
        total += n;
        EXPECT_EQ(seen.testing.at(k), n);
        EXPECT_EQ(seen.ended.at(k), n);
        EXPECT_EQ(seen.plugged.at(k), n);
    }
    // The summary counts every run; each run that reached its modem left its own log, and
    // each run its own report.
    EXPECT_NE(output.find("\n" + std::to_string(total) + " runs\n"), std::string::npos) << output;
    std::size_t reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/json")) {
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(),
                                     std::regex(R"(COM\d+_\d{14}(_\d+)?\.json)")))
            << entry.path();
        ++reports;
    }
    EXPECT_EQ(reports, static_cast<std::size_t>(total));
    EXPECT_EQ(home.LogFiles().size(), static_cast<std::size_t>(total - seen.not_reached));
}

}  // namespace
}  // namespace modemdiag
