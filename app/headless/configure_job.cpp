#include "app/headless/configure_job.h"

#include <algorithm>

namespace modemdiag::app {

namespace {

// How long the modem may take to answer "ATE1&W" at its new rate before we say it did not.
constexpr Millis kAnswerWait{2000};
// The most of the DUT's bytes printed, as the window's traffic box shows them: a flooding modem's
// bytes past it are counted, and the count is printed at the end.
constexpr std::uint64_t kShownMost = 64 * 1024;

bool Idle(modTest& engine) {
    for (FormTimer* timer : engine.form.Timers()) {
        if (timer->Enabled()) return false;
    }
    return true;
}

// The DUT's bytes for a terminal: line ends as newlines, other control bytes and line noise
// as \xNN, so that nothing the modem sends can move the cursor or change the terminal.
std::string Printable(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') continue;  // a CR alone ends an echoed command; the LF that follows shows it
        if (c == '\n' || (byte >= 0x20 && byte < 0x7f)) {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

}  // namespace

ConfigureJob::ConfigureJob(modTest& engine, std::function<bool()> box_shown, std::string port,
                           std::FILE* out, std::FILE* err)
    : engine_(engine),
      box_shown_(std::move(box_shown)),
      port_(std::move(port)),
      out_(out),
      err_(err) {
    engine_.AddObserver(*this);
}

ConfigureJob::~ConfigureJob() {
    engine_.RemoveObserver(*this);
    engine_.hooks.command_traffic = nullptr;
}

void ConfigureJob::Start() {
    engine_.hooks.command_traffic = [this](std::string_view text) { Traffic(text); };
    auto reopen = engine_.form.tmrOpenPort.OnTick;
    engine_.form.tmrOpenPort.OnTick = [this, reopen = std::move(reopen)] {
        reopen();
        reopened_ = true;
    };
    settings_.btnConfigMdm_Click(engine_);
}

void ConfigureJob::Traffic(std::string_view text) {
    if (reopened_ && !answered_) {
        answer_tail_ += text;
        answered_ = answer_tail_.find("OK") != std::string::npos;
        answer_tail_.erase(0, answer_tail_.size() - 1);
    }
    const std::string_view part = text.substr(0, kShownMost - std::min(shown_, kShownMost));
    shown_ += part.size();
    not_shown_ += text.size() - part.size();
    if (part.empty()) return;
    std::fputs(Printable(part).c_str(), out_);
    std::fflush(out_);
}

void ConfigureJob::LinkUnreachable(RunLink /*link*/) { unreachable_ = true; }

bool ConfigureJob::Look() {
    if (status_) return true;
    if (interrupted_) {
        std::fputs("\nmodemdiag configure: interrupted\n", err_);
        status_ = 1;
    } else if (unreachable_) {
        status_ = 2;  // the box is already on standard error
    } else if (box_shown_()) {
        status_ = 1;
    } else if (reopened_ && engine_.MSComm0().PortOpen()) {
        // The flow is done; give the modem a moment to answer at its new rate, for the record.
        if (!answer_wait_) {
            answer_wait_ = engine_.environment().loop.CreateTimer([this] {
                answer_wait_->SetEnabled(false);
                answer_wait_over_ = true;
            });
            answer_wait_->SetInterval(kAnswerWait);
            answer_wait_->SetEnabled(true);
        }
        if (!answered_ && !answer_wait_over_) return false;
        if (!answered_) std::fputs("\nmodemdiag configure: no answer at the new rate\n", err_);
        status_ = 0;
    } else if (reopened_ || Idle(engine_)) {
        std::fputs("\nmodemdiag configure: the configuration stopped unfinished\n", err_);
        status_ = 1;
    } else {
        return false;
    }
    return true;
}

int ConfigureJob::Finish() {
    if (answer_wait_) answer_wait_->SetEnabled(false);
    if (not_shown_ > 0) {
        std::fprintf(out_, "\n[... %llu more bytes from the modem not shown]\n",
                     static_cast<unsigned long long>(not_shown_));
    }
    if (status_ == 0) {
        std::fprintf(out_, "\nDUT link: %s at %s\n", port_.c_str(),
                     engine_.MSComm0().Settings().c_str());
    }
    std::fflush(out_);
    // Interrupted or done, nothing is left running and both ports are let go.
    engine_.ResetTestState();
    Attempt([&] { engine_.ClosePorts(); });
    engine_.hooks.command_traffic = nullptr;
    return status_.value_or(1);
}

}  // namespace modemdiag::app
