// The test log both ways: a log read back into a record writes the same log again, and what a
// record says survives its log.
#include "runs/log_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/logged_record.h"

namespace modemdiag {
namespace {

using testing_support::LoggedPart;

// A log whose CR LFs came back as LFs, with them again.
std::string WithCrLf(const std::string& text) {
    if (text.find("\r\n") != std::string::npos || text.find('\n') == std::string::npos) {
        return text;
    }
    std::string restored;
    for (char c : text) {
        if (c == '\n') restored += '\r';
        restored += c;
    }
    return restored;
}

// The logs we keep: the golden log of a passing run and the log reader's corpus, logs of real
// runs against the simulated modems (SIM800L-like replies, split replies and noise among them).
std::vector<std::filesystem::path> FixtureLogs() {
    const std::string source = MODEMDIAG_SOURCE_DIR;
    std::vector<std::filesystem::path> logs = {source + "/tests/runs/golden/passing_run.log"};
    for (const auto& entry :
         std::filesystem::directory_iterator(source + "/fuzz/corpus/log_reader")) {
        logs.push_back(entry.path());
    }
    return logs;
}

TEST(LogFormatTest, EveryFixtureLogReadBackWritesItselfAgain) {
    int logs = 0;
    for (const std::filesystem::path& path : FixtureLogs()) {
        SCOPED_TRACE(path.filename().string());
        const std::string text = testing_support::FileText(path.string());
        RunRecord record;
        std::string error;
        if (!ReadLog(text, &record, &error)) continue;  // the corpus holds non-logs too
        ++logs;
        const std::string written = LogText(record);
        EXPECT_TRUE(WithCrLf(text).starts_with(written)) << written;
        RunRecord again;
        ASSERT_TRUE(ReadLog(written, &again, &error)) << error;
        EXPECT_EQ(LoggedPart(again), LoggedPart(record));
    }
    EXPECT_GE(logs, 14);
}

// What the writer does with the values a record can hold.
TEST(LogFormatTest, ARecordSurvivesItsLog) {
    struct Case {
        const char* name;
        RunRecord record;
        std::vector<std::string> log_holds;
    };
    RunRecord passed;
    passed.imei = "356938035643809";
    passed.firmware = "1418B03SIM800L24";
    passed.operator_name = "Vodafone.de";
    passed.signal = "17";
    passed.sim_number = "0123456789";
    passed.apn = "internet";
    passed.user_name = "guest";
    passed.password_given = true;
    for (std::size_t row = 0; row < kResultRows; ++row) passed.steps[row].verdict = Verdict::kPass;
    passed.log.time = {2008, 5, 21, 14, 30, 7};
    RunRecord failed;
    failed.steps[0].verdict = Verdict::kPass;
    failed.steps[1].verdict = Verdict::kFail;
    failed.codes = {"0020"};
    failed.dut_log = "AT+CPIN?\r\r\n+CME ERROR: 10\r\n";
    failed.gprs_log = "\r\n[... 12 more bytes of command output not kept]\r\n";
    failed.settings_log = "ATI\r\r\nSIM800 R14.18\r\n\r\nOK\r\n";
    const Case cases[] = {
        {"EveryRowPassed_SIM800L",
         passed,
         {"2008-05-21 14:30:07\r\n", "Password: ********\r\n", "GPRS: Pass\r\n",
          "Signal: 17\r\n\rSIM No.: 0123456789\r\n"}},
        {"NoSimCard_Quectel_M95",
         failed,
         {"SIM Detection: Fail\r\n", "Registration: Not tested\r\n", "Password: \r\n",
          "     Error code\r\n" + std::string(50, '-') + "\r\n0020\r\n\r\n\r\n---------- End"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = LogText(c.record);
        for (const std::string& part : c.log_holds) {
            EXPECT_NE(log.find(part), std::string::npos) << part << "\nin:\n" << log;
        }
        RunRecord read;
        std::string error;
        ASSERT_TRUE(ReadLog(log, &read, &error)) << error;
        EXPECT_EQ(LoggedPart(read), LoggedPart(c.record));
        EXPECT_TRUE(read.log.written && read.log.saved);
    }
}

}  // namespace
}  // namespace modemdiag
