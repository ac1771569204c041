#include "app/headless/run_report.h"

#include <array>

namespace modemdiag::app {

namespace {

std::array<Label*, 9> RowCaptions(frmMain& form) {
    return {&form.lbl1, &form.lbl2, &form.lbl3, &form.lbl4, &form.lbl5,
            &form.lbl6, &form.lbl7, &form.lbl8, &form.lbl20};
}

constexpr const char* kNotTested = "...";

}  // namespace

RunWatch::RunWatch(frmMain& form, std::function<void(const RunEvent&)> on_event)
    : form_(form), on_event_(std::move(on_event)) {
    form_.lblStatus.Caption.OnChange = [this](const std::string& text) { StatusSet(text); };
    const auto results = form_.ResultLabels();
    for (std::size_t row = 0; row < results.size(); ++row) {
        verdicts_.push_back(results[row]->Caption);
        results[row]->Caption.OnChange = [this, row](const std::string& text) {
            VerdictSet(row, text);
        };
    }
}

RunWatch::~RunWatch() {
    form_.lblStatus.Caption.OnChange = nullptr;
    for (Label* label : form_.ResultLabels()) label->Caption.OnChange = nullptr;
}

void RunWatch::StatusSet(const std::string& text) {
    if (text.empty() || text == last_status_) return;
    last_status_ = text;
    on_event_({RunEvent::Kind::kStatus, {}, text});
}

void RunWatch::VerdictSet(std::size_t row, const std::string& text) {
    if (text == verdicts_[row]) return;
    verdicts_[row] = text;
    if (text == kNotTested) return;
    on_event_({RunEvent::Kind::kVerdict, RowCaptions(form_)[row]->Caption, text});
}

void PrintRunEvent(std::FILE* out, const RunEvent& event) {
    if (event.kind == RunEvent::Kind::kStatus) {
        std::fprintf(out, "status: %s\n", event.text.c_str());
    } else {
        std::fprintf(out, "%s %s\n", event.row.c_str(), event.text.c_str());
    }
    std::fflush(out);
}

int RunExitStatus(const RunEnd& end) {
    if (!end.log_written) return 2;
    const bool passed = end.status == "Completed" && !end.any_fail && end.error_codes.empty();
    return passed && end.log_saved && !end.stopped ? 0 : 1;
}

RunEnd RunEndOf(frmMain& form, const std::string& error_codes) {
    RunEnd end;
    end.status = form.lblStatus.Caption;
    for (const Label* label : form.ResultLabels()) end.any_fail |= label->Caption == "Fail";
    // Once the log is written the list also carries the report's closing lines: only the
    // four-digit codes count.
    for (std::size_t at = 0; at < error_codes.size();) {
        std::size_t end_of_line = error_codes.find("\r\n", at);
        if (end_of_line == std::string::npos) end_of_line = error_codes.size();
        const std::string line = error_codes.substr(at, end_of_line - at);
        if (line.size() == 4 && line.find_first_not_of("0123456789") == std::string::npos) {
            end.error_codes += line + "\r\n";
        }
        at = end_of_line + 2;
    }
    return end;
}

}  // namespace modemdiag::app
