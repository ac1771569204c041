// The settings held against a profile in the windows: the result window's "Settings" panel
// beside "Why", and the log browser's comparison of two logs.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <fstream>

#include "runs/log_format.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/engine_fixture.h"
#include "ui/qt/log_browser.h"
#include "ui/qt/result_window.h"
#include "ui/qt/settings_panel.h"
#include "ui/qt/why_panel.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;

// An empty Why list and no settings check leave the panel hidden; a check with one difference
// shows it below the report across the whole width, and a Why entry then puts Why on the left and
// Settings on the right with their tops level.
TEST(SettingsPanelTest, ShownOnlyWhenAProfileAppliedAndBesideWhy) {
    EnsureApplication();
    ResultWindow window(nullptr);
    auto* settings = window.findChild<SettingsPanel*>("framSettings");
    auto* why = window.findChild<WhyPanel*>("framWhy");
    auto* report = window.findChild<QPlainTextEdit*>("txtResult");
    ASSERT_NE(settings, nullptr);
    window.ShowWhy({});
    window.ShowSettings(std::nullopt);
    EXPECT_TRUE(settings->isHidden());

    profile::SettingsCheck check{
        "sim800l",
        2,
        {{profile::DifferenceKind::kDiffers, "ATE?", "1", "0", "echo (E): with E0 ..."}}};
    window.ShowSettings(check);
    EXPECT_FALSE(settings->isHidden());
    EXPECT_EQ(settings->title(), "Settings");
    // Traced from the one row: the profile line, then the command ATE?, two spaces, "expected 1,
    // got 0: " and the row's note, each line ending in a newline.
    EXPECT_EQ(settings->text(),
              "Profile sim800l: 1 difference\nATE?  expected 1, got 0: echo (E): with E0 ...\n");
    EXPECT_LE(report->geometry().bottom(), settings->geometry().top());
    EXPECT_EQ(settings->geometry().width(), why->geometry().width());  // the whole width

    window.ShowWhy({{"0031", "The last registration state was 5.", "Use a home SIM card."}});
    EXPECT_LE(why->geometry().right(), settings->geometry().left());  // side by side
    EXPECT_EQ(why->geometry().top(), settings->geometry().top());
}

// Makes the application object in the constructor, before any test body builds a LogBrowser on the
// fixture's engine.
class CompareSettingsTest : public testing_support::EngineTest {
protected:
    CompareSettingsTest() { EnsureApplication(); }
    // A log of a SIM800L whose SMS centre is `centre`, written as a run writes it.
    void WriteLog(const std::string& name, const std::string& centre) {
        // The settings log holds the raw exchange: each command echoed with "\r\r\n", each reply
        // followed by a blank line and OK. The comparison below shows these lines without the
        // carriage returns and blank lines.
        RunRecord record;
        record.settings_log = "AT+CSCA?\r\r\n+CSCA: \"" + centre +
                              "\",145\r\n\r\nOK\r\nAT+IPR?\r\r\n+IPR: 0\r\n\r\nOK\r\n";
        record.steps[kResultRows - 1].verdict = Verdict::kPass;
        record.log.time = {2024, 5, 21, 14, 3, 7};
        // Binary mode writes LogText's bytes as they are, \r included.
        std::ofstream(home.path() + "/LogTst/" + name, std::ios::binary) << LogText(record);
    }
};

TEST_F(CompareSettingsTest, TwoSelectedLogsAreAlignedCommandByCommand) {
    WriteLog("Log_20240521140307.txt", "+447785016005");
    WriteLog("Log_20240522090000.txt", "+447958879879");
    LogBrowser browser(*engine, nullptr);
    std::vector<std::pair<std::string, std::string>> shown;
    browser.show_comparison = [&](const std::string& title, const std::string& aligned) {
        shown.emplace_back(title, aligned);
    };
    // With nothing else chosen, the call raises one dialog box and hands nothing to
    // show_comparison.
    browser.CompareSelected();  // one log selected: the operator is told to pick two
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(shown.empty());

    auto* list = browser.findChild<QListWidget*>("fLstLogs");
    // Selecting every row of the list selects both written logs, the pair the comparison needs.
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(true);
    browser.CompareSelected();
    ASSERT_EQ(shown.size(), 1u);
    // The title puts "< " before the first log's name and "> " before the second's. A command line
    // starts with "* " when the two logs' replies to it differ and with two spaces when they
    // match. A reply line that differs is indented four spaces plus "< " or "> "; a line both logs
    // share is indented six spaces and appears once.
    EXPECT_EQ(shown[0].first, "< Log_20240521140307.txt   > Log_20240522090000.txt");
    EXPECT_EQ(shown[0].second,
              "* AT+CSCA?\n"
              "    < +CSCA: \"+447785016005\",145\n"
              "    > +CSCA: \"+447958879879\",145\n"
              "      OK\n"
              "  AT+IPR?\n"
              "      +IPR: 0\n"
              "      OK\n");
}

}  // namespace
}  // namespace modemdiag
