// The part of a run's record that its log holds, as text: two records that a log cannot tell
// apart read the same, and a failed check shows where they differ.
#pragma once

#include <string>

#include "runs/run_record.h"

namespace modemdiag::testing_support {

inline std::string LoggedPart(const RunRecord& record) {
    std::string text;
    const auto line = [&](const char* name, const std::string& value) {
        text.append(name).append(": ").append(value).append("\n");
    };
    const LocalTime& t = record.log.time;
    line("time", std::to_string(t.year) + "-" + std::to_string(t.month) + "-" +
                     std::to_string(t.day) + " " + std::to_string(t.hour) + ":" +
                     std::to_string(t.minute) + ":" + std::to_string(t.second));
    line("imei", record.imei);
    line("firmware", record.firmware);
    line("operator", record.operator_name);
    line("signal", record.signal);
    line("sim number", record.sim_number);
    line("apn", record.apn);
    line("user name", record.user_name);
    line("password given", record.password_given ? "yes" : "no");
    for (std::size_t row = 0; row < kLoggedResultRows; ++row) {
        const Verdict verdict = record.steps[row].verdict;
        line(std::string(kResultRowNames[row]).c_str(), verdict == Verdict::kPass   ? "pass"
                                                        : verdict == Verdict::kFail ? "fail"
                                                                                    : "-");
    }
    std::string codes;
    for (const std::string& code : record.codes) codes += code + " ";
    line("codes", codes);
    line("dut log", record.dut_log);
    line("gprs log", record.gprs_log);
    line("settings log", record.settings_log);
    return text;
}

}  // namespace modemdiag::testing_support
