// The result window's "Why" panel: there only when the run raised codes, below the report.
#include "ui/qt/why_panel.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPlainTextEdit>

#include "tests/qt/qt_test_support.h"
#include "ui/qt/result_window.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;

TEST(WhyPanelTest, ShownBelowTheReportOnlyWhenThereAreCodes) {
    EnsureApplication();
    ResultWindow window(nullptr);
    window.Fill("C:\\LogTst\\Log_20080521143007.txt", "report");
    auto* panel = window.findChild<WhyPanel*>("framWhy");
    auto* report = window.findChild<QPlainTextEdit*>("txtResult");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(report, nullptr);

    window.ShowWhy({});
    EXPECT_TRUE(panel->isHidden());

    window.ShowWhy({{"0031", "The last registration state was 5.", "Use a home SIM card."},
                    {"0070", "Caller-number presentation is off.", "Switch it on."}});
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->title(), "Why");
    EXPECT_LE(report->geometry().bottom(), panel->geometry().top());
    const QString text = panel->text();
    EXPECT_TRUE(text.contains("Error 0031 (Registration): The last registration state was 5."));
    EXPECT_TRUE(text.contains("Try: Use a home SIM card."));
    EXPECT_TRUE(text.indexOf("0031") < text.indexOf("0070"));

    window.ShowWhy({});  // a later passing run shown in the same window
    EXPECT_TRUE(panel->isHidden());
}

}  // namespace
}  // namespace modemdiag
