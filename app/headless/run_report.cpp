#include "app/headless/run_report.h"

#include <array>

namespace modemdiag::app {

namespace {

std::array<Label*, 9> RowCaptions(frmMain& form) {
    return {&form.lbl1, &form.lbl2, &form.lbl3, &form.lbl4, &form.lbl5,
            &form.lbl6, &form.lbl7, &form.lbl8, &form.lbl20};
}

constexpr const char* kNotTested = "...";
constexpr std::string_view kCodeRaised = "Test fail: Error ";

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
    if (text.starts_with(kCodeRaised)) {
        const std::string rest = text.substr(kCodeRaised.size());
        codes_.push_back(rest.substr(0, rest.find(' ')));
    }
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

RunEnd RunEndOf(frmMain& form, const RunWatch& watch) {
    RunEnd end;
    end.status = watch.LastStatus();
    for (const Label* label : form.ResultLabels()) end.any_fail |= label->Caption == "Fail";
    end.error_codes = watch.RaisedCodes();
    return end;
}

}  // namespace modemdiag::app
