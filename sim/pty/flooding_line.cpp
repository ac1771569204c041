#include "sim/pty/flooding_line.h"

#include <algorithm>
#include <utility>

namespace modemdiag::sim {

namespace {
constexpr std::size_t kPatternRoom = 64 * 1024;
// The terminal's buffer empties as the program reads; it is filled again at this pace.
constexpr Millis kPumpInterval{1};
}  // namespace

bool FloodUnit(std::string_view name, std::string* unit) {
    if (name == "creg") {
        *unit = "\r\n+CREG: 2\r\n";
    } else if (name == "ring") {
        *unit = "\r\nRING\r\n";
    } else if (name == "nul") {
        *unit = std::string(1, '\0');
    } else {
        return false;
    }
    return true;
}

FloodingLine::FloodingLine(PollLoop& loop, PtyPort& port, FloodPlan plan)
    : port_(port), plan_(std::move(plan)) {
    while (pattern_.size() < kPatternRoom) pattern_ += plan_.unit;
    pump_ = loop.CreateTimer([this] { Pump(); });
    pump_->SetInterval(kPumpInterval);
}

void FloodingLine::Write(std::string_view bytes) {
    if (!Flooding() && held_.empty()) {
        port_.Write(bytes);
        return;
    }
    held_ += bytes;
    Pump();
}

void FloodingLine::SetReceiver(std::function<void(std::string)> on_receive) {
    if (!on_receive) {
        port_.SetReceiver(nullptr);
        return;
    }
    port_.SetReceiver([this, on_receive = std::move(on_receive)](std::string bytes) {
        if (!started_) {
            seen_ += bytes;
            if (seen_.find(plan_.trigger) != std::string::npos) {
                started_ = true;
                pump_->SetEnabled(true);
            } else if (seen_.size() >= plan_.trigger.size()) {
                seen_.erase(0, seen_.size() - plan_.trigger.size() + 1);
            }
        }
        on_receive(std::move(bytes));
    });
}

void FloodingLine::Pump() {
    bool full = false;
    while (!held_.empty() && !full) {
        const std::size_t taken = port_.Offer(held_);
        held_.erase(0, taken);
        full = taken == 0;
    }
    // A pattern's worth at most each time: with nobody holding the port every byte is taken at
    // once, and a flood without end must not keep the loop from its other work.
    for (std::size_t offered = 0; Flooding() && !full && offered < pattern_.size();) {
        const auto at = static_cast<std::size_t>(sent_ % pattern_.size());
        std::string_view next = std::string_view(pattern_).substr(at);
        if (plan_.bytes != 0) {
            next = next.substr(0, static_cast<std::size_t>(
                                      std::min<std::uint64_t>(next.size(), plan_.bytes - sent_)));
        }
        const std::size_t taken = port_.Offer(next);
        sent_ += taken;
        offered += taken;
        full = taken == 0;
    }
    pump_->SetEnabled(Flooding() || !held_.empty());
}

}  // namespace modemdiag::sim
