// The test log: the report of a run, shown in the result window and written to LogTst.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/mod_test.h"
#include "engine/operator_text.h"

namespace modemdiag {

namespace {

const std::string kDashes(50, '-');
constexpr std::string_view kCrLf = "\r\n";

void AppendSectionHeader(std::string& text, std::string_view title) {
    text.append(kDashes).append("\r\n     ").append(title).append("\r\n");
    text.append(kDashes).append("\r\n");
}

// "%02d" of a clock field, without a format string to parse on every call.
void AppendTwoDigits(std::string& text, int value) {
    if (value < 0 || value > 99) {
        text += std::to_string(value);
        return;
    }
    text += static_cast<char>('0' + value / 10);
    text += static_cast<char>('0' + value % 10);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

void modTest::WriteTestLog() {
    Attempt([&] { ClosePorts(); });
    form.btnTest.Caption = "Start Test";

    const LocalTime header_time = env_.clock.Now();
    std::string& report = run.sReport;
    // Room for the whole report at once; the logs it ends with are the bulk of it.
    report.reserve(report.size() + run.sCmdLog[0].size() + run.sGprsLog.size() +
                   run.sCmdLog[1].size() + run.sErrorCodes.size() + 2048);
    report += std::to_string(header_time.year);
    for (const auto& [separator, value] : {std::pair{'-', header_time.month},
                                           {'-', header_time.day},
                                           {' ', header_time.hour},
                                           {':', header_time.minute},
                                           {':', header_time.second}}) {
        report += separator;
        AppendTwoDigits(report, value);
    }
    report += "\r\n\r\n";
    AppendSectionHeader(report, "Device Information");
    const auto field = [&](const Label& label, std::string_view value) {
        report.append(label.Caption).append(" ").append(value).append("\r\n");
    };
    field(form.lbl15, form.txtIMEI.Text);
    field(form.lbl16, form.txtFW.Text);
    field(form.lbl17, form.txtOP.Text);
    report.append("Signal: ").append(run.sCsqText).append("\r\n\r");
    field(form.lbl9, TrimSpaces(form.txtCSD.Text));
    field(form.lbl10, TrimSpaces(form.txtAPN.Text));
    field(form.lbl11, TrimSpaces(form.txtUN.Text));
    // The log is mailed around: a password given shows only that there was one.
    field(form.lbl12, TrimSpaces(form.txtPW.Text).empty() ? "" : "********");
    report += "\r\n\r\n";

    AppendSectionHeader(report, "Test Result");
    const Label* captions[] = {&form.lbl1, &form.lbl2, &form.lbl3, &form.lbl4,
                               &form.lbl5, &form.lbl6, &form.lbl7, &form.lbl8};
    const Label* results[] = {&form.lblAT,  &form.lblSIM, &form.lblReg,  &form.lblCSQ,
                              &form.lblSMS, &form.lblCSD, &form.lblData, &form.lblGPRS};
    for (std::size_t i = 0; i < std::size(captions); ++i) field(*captions[i], results[i]->Caption);
    report += "\r\n\r\n";
    ReplaceAll(report, ": ...", ": Not tested");

    AppendSectionHeader(report, "AT Commands Log");
    // A section that reached its bound says, once, how much of what came in it left out.
    AppendNotKeptLine(run.sCmdLog[0], run.iCmdLogNotKept[0]);
    AppendNotKeptLine(run.sGprsLog, run.iGprsLogNotKept, "of command output");
    AppendNotKeptLine(run.sCmdLog[1], run.iCmdLogNotKept[1]);
    AppendSectionHeader(run.sCmdLog[0].append("\r\n\r\n"), "GPRS Test Result");
    AppendSectionHeader(run.sGprsLog.append("\r\n\r\n"), "Modem Settings");
    AppendSectionHeader(run.sCmdLog[1].append("\r\n\r\n"), "Error code");
    const std::string codes = run.sErrorCodes;
    run.sErrorCodes += "\r\n\r\n---------- End ----------";
    report.append(run.sCmdLog[0])
        .append(run.sGprsLog)
        .append(run.sCmdLog[1])
        .append(run.sErrorCodes);

    const LocalTime name_time = env_.clock.Now();
    std::string path = run.sLogDir + "Log_" + std::to_string(name_time.year);
    for (const int value :
         {name_time.month, name_time.day, name_time.hour, name_time.minute, name_time.second}) {
        AppendTwoDigits(path, value);
    }
    path += ".txt";
    std::string shown_path = path;
    bool opened = false;
    try {
        run.FileCtl.FilePath = path;
        run.FileCtl.OpenFileForAppend();
        opened = true;
        run.FileCtl.WriteFile(report);
        run.FileCtl.CloseFile();
    } catch (const ComponentError& error) {
        // A log that could not be written must not look written.
        Attempt([&] { run.FileCtl.CloseFile(); });
        // A cut log must never be offered as a result: the part this run wrote goes again, and
        // an earlier log of the same second that it was appended to stays as it was.
        // Only a plain file is cut back: a link or a device in the log's place is not ours.
        std::error_code ignored;
        if (opened &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
            if (const std::uint64_t kept = run.FileCtl.SizeBeforeWrites(); kept == 0) {
                std::filesystem::remove(path, ignored);
            } else {
                std::filesystem::resize_file(path, kept, ignored);
            }
        }
        dialogs().Warning(ErrorBoxText(error));
        shown_path = "Not saved: " + path;
    }

    if (!codes.empty()) {
        std::string listed;
        for (std::size_t at = 0; at < codes.size();) {
            const auto end = codes.find(kCrLf, at);
            const std::string code = codes.substr(at, end - at);
            if (!code.empty()) listed += (listed.empty() ? "" : "; ") + code;
            if (end == std::string::npos) break;
            at = end + kCrLf.size();
        }
        form.lblStatus.Caption = "Fail with error: " + listed;
    }
    if (hooks.show_result) hooks.show_result(shown_path, report);
    // Written and shown, the report is not read again; a flooded run's report is as large as its
    // logs, and the diagnosis that follows copies those.
    std::string().swap(report);
}

}  // namespace modemdiag
