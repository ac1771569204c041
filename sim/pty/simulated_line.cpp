/*
 * Runs a row of simulated modems, each slot holding its scenario, a pseudo-terminal port and the
 * modem speaking on it. The constructor plugs every slot in order and publishes each link with its
 * SIM number in numbers.csv. Afterwards Plug and Unplug make or drop a slot's port and modem,
 * driven by PlugEvery's seeded timer or by lines read from the control FIFO; slots count from 1.
 */
#include "sim/pty/simulated_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace modemdiag::sim {

// Keeps the last three digits of 1000+k: k=5 gives 1005, then 005, so 0700000005; k=1234 gives
// 2234, so 0700000234.
std::string LineNumber(int k) {
    const std::string serial = std::to_string(1000 + k);
    return "0700000" + serial.substr(serial.size() - 3);
}

SimulatedLine::SimulatedLine(PollLoop& loop, std::string dir, std::vector<Scenario> scenarios)
    : loop_(loop), dir_(std::move(dir)) {
    std::error_code made;
    std::filesystem::create_directories(dir_, made);
    std::string numbers = "port,number\n";
    for (Scenario& scenario : scenarios) {
        // The slot goes in before Plug, which finds it by its number.
        slots_.push_back({std::move(scenario), nullptr, nullptr});
        const int k = static_cast<int>(slots_.size());
        Plug(k);
        numbers += LinkOf(k) + "," + slots_.back().scenario.own_number + "\n";
    }
    // Written whole under another name first: a reader never sees half a file.
    const std::string path = dir_ + "/numbers.csv";
    {
        std::ofstream file(path + ".new", std::ios::binary | std::ios::trunc);
        file << numbers;
        if (!file.flush()) throw std::runtime_error("cannot write " + path);
    }
    std::filesystem::rename(path + ".new", path);
}

SimulatedLine::~SimulatedLine() {
    if (control_fd_ >= 0) {
        loop_.Unwatch(control_fd_);
        ::close(control_fd_);
        ::unlink((dir_ + "/control").c_str());
    }
    for (Slot& slot : slots_) slot.modem.reset();  // before the terminals they speak on
}

bool SimulatedLine::Plugged(int k) const {
    return k >= 1 && k <= static_cast<int>(slots_.size()) &&
           slots_[static_cast<std::size_t>(k - 1)].port != nullptr;
}

bool SimulatedLine::Plug(int k) {
    if (k < 1 || k > static_cast<int>(slots_.size())) return false;
    Slot& slot = slots_[static_cast<std::size_t>(k - 1)];
    // Plugging a modem already plugged succeeds without making a new terminal.
    if (slot.port != nullptr) return true;
    slot.port = std::make_unique<PtyPort>(loop_, LinkOf(k));
    slot.modem = std::make_unique<Modem>(loop_, *slot.port, slot.scenario);
    return true;
}

bool SimulatedLine::Unplug(int k) {
    if (k < 1 || k > static_cast<int>(slots_.size())) return false;
    Slot& slot = slots_[static_cast<std::size_t>(k - 1)];
    // The modem goes before its port; unplugging one already unplugged still returns true.
    slot.modem.reset();
    slot.port.reset();
    return true;
}

void SimulatedLine::PlugEvery(Millis every, std::uint32_t seed) {
    random_.seed(seed);
    plugger_ = loop_.CreateTimer([this] {
        // Any slot may be picked, plugged or not, so each tick toggles exactly one modem; the same
        // seed repeats the same picks.
        std::uniform_int_distribution<int> pick(1, static_cast<int>(slots_.size()));
        const int k = pick(random_);
        if (Plugged(k)) {
            Unplug(k);
        } else {
            Plug(k);
        }
    });
    plugger_->SetInterval(every);
    plugger_->SetEnabled(true);
}

void SimulatedLine::OpenControl() {
    const std::string path = dir_ + "/control";
    ::unlink(path.c_str());
    // The unlink before it clears any leftover at the path, so mkfifo does not fail on an existing
    // name.
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make the control FIFO " + path);
    }
    // Open for writing too, so that a writer closing it never reads as its end.
    control_fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (control_fd_ < 0) throw std::runtime_error("cannot open the control FIFO " + path);
    loop_.Watch(control_fd_, [this] { OnControl(); });
}

void SimulatedLine::OnControl() {
    char bytes[256];
    ssize_t n = 0;
    // Reads until the non-blocking FIFO is empty; a partial line stays in control_text_ for the
    // next call.
    while ((n = ::read(control_fd_, bytes, sizeof bytes)) > 0) {
        control_text_.append(bytes, static_cast<std::size_t>(n));
    }
    for (auto end = control_text_.find('\n'); end != std::string::npos;
         end = control_text_.find('\n')) {
        const std::string line = control_text_.substr(0, end);
        control_text_.erase(0, end + 1);
        const auto blank = line.find(' ');
        const std::string verb = line.substr(0, blank);
        int k = 0;
        try {
            // A missing or unreadable number leaves k at 0, which Plug and Unplug reject so the
            // line is reported; "plug 3x" still gives 3, as stoi stops at the x.
            k = blank == std::string::npos ? 0 : std::stoi(line.substr(blank + 1));
        } catch (const std::exception&) {
            k = 0;
        }
        // Any verb other than plug or unplug is reported too.
        const bool done = verb == "plug" ? Plug(k) : verb == "unplug" ? Unplug(k) : false;
        if (!done) std::fprintf(stderr, "modemsim: control: not understood: %s\n", line.c_str());
    }
}

}  // namespace modemdiag::sim
