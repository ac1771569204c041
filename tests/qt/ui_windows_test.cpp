// The small windows: the log browser in a temporary home, the result window's mail link, the
// About box, the user guide window, the notification window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "tests/qt/qt_test_support.h"
#include "tests/support/engine_fixture.h"
#include "ui/qt/about_box.h"
#include "ui/qt/log_browser.h"
#include "ui/qt/ntf_window.h"
#include "ui/qt/result_window.h"
#include "ui/qt/user_guide_window.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;
using testing_support::SpinUntil;

using testing_support::EngineTest;

// Seeds the log folder with two logs, a file with another extension, and a directory whose name
// ends in .txt, so the listing has to skip both by kind and not only by name.
class LogBrowserTest : public EngineTest {
protected:
    LogBrowserTest() {
        EnsureApplication();
        home.WriteLines("LogTst/Log_20080521143007.txt", {"second", "run"});
        home.WriteLines("LogTst/Log_20080520090000.txt", {"first run"});
        home.WriteLines("LogTst/notes.log", {"not a log"});
        std::filesystem::create_directory(home.path() + "/LogTst/old.txt");
        // Built after the files exist, so its first listing already sees them.
        browser = std::make_unique<LogBrowser>(*engine, nullptr);
        // Showing a log is replaced by a recorder of the path and content it would have shown.
        browser->show_log = [this](const std::string& path, const std::string& content) {
            shown.emplace_back(path, content);
        };
    }
    std::unique_ptr<LogBrowser> browser;
    std::vector<std::pair<std::string, std::string>> shown;
};

TEST_F(LogBrowserTest, ListsOnlyTheTextFilesOfTheLogFolderInNameOrder) {
    EXPECT_EQ(browser->Entries(),
              QStringList({"Log_20080520090000.txt", "Log_20080521143007.txt"}));
}

// The logs a line of DUTs writes carry their port; they are listed and opened as any other.
TEST_F(LogBrowserTest, ALinesLogsNamedByTheirPortsAreListedAndOpened) {
    // These files come after the fixture's browser has listed the folder, so a new browser is
    // built to see them.
    home.WriteLines("LogTst/Log_20080521143007_COM3.txt", {"COM3's run"});
    home.WriteLines("LogTst/Log_20080521143007_COM12.txt", {"COM12's run"});
    browser = std::make_unique<LogBrowser>(*engine, nullptr);
    browser->show_log = [this](const std::string& path, const std::string& content) {
        shown.emplace_back(path, content);
    };
    // Plain string order: '.' sorts before '_', and "COM12" before "COM3" because '1' comes before
    // '3'.
    EXPECT_EQ(browser->Entries(),
              QStringList({"Log_20080520090000.txt", "Log_20080521143007.txt",
                           "Log_20080521143007_COM12.txt", "Log_20080521143007_COM3.txt"}));
    browser->Select("Log_20080521143007_COM3.txt");
    auto* list = browser->findChild<QListWidget*>("fLstLogs");
    ASSERT_NE(list, nullptr);
    // A Return key press sent straight to the list opens whatever entry is selected.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(list, &enter);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, home.path() + "/LogTst/Log_20080521143007_COM3.txt");
    EXPECT_NE(shown[0].second.find("COM3's run"), std::string::npos);
}

// The first log is shown as the current one: it is selected, and Open, Delete and Enter take it.
TEST_F(LogBrowserTest, TheFirstLogIsSelectedAndEnterOpensTheSelectedLog) {
    // The first entry is both current and selected as soon as the browser is built.
    auto* list = browser->findChild<QListWidget*>("fLstLogs");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_TRUE(list->currentItem()->isSelected());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(list, &enter);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, home.path() + "/LogTst/Log_20080520090000.txt");
    browser->Select("Log_20080521143007.txt");
    QApplication::sendEvent(list, &enter);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].first, home.path() + "/LogTst/Log_20080521143007.txt");

    // An empty folder has nothing to select, and nothing happens.
    for (const char* name : {"Log_20080520090000.txt", "Log_20080521143007.txt"}) {
        // Leaves only the .log file and the folder, so the reloaded list is empty.
        std::filesystem::remove(home.path() + "/LogTst/" + name);
    }
    browser->Reload();
    // With nothing selected, Enter opens nothing and Delete asks nothing.
    QApplication::sendEvent(list, &enter);
    browser->DeleteSelected();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(LogBrowserTest, OpensTheSelectedLogWithItsCrLfLines) {
    browser->Select("Log_20080521143007.txt");
    browser->OpenSelected();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, home.path() + "/LogTst/Log_20080521143007.txt");
    // Each stored line comes back followed by \r\n, so {"second", "run"} becomes
    // "second\r\nrun\r\n".
    EXPECT_EQ(shown[0].second, "second\r\nrun\r\n");
    std::filesystem::remove(home.path() + "/LogTst/Log_20080521143007.txt");
    browser->OpenSelected();  // gone meanwhile: nothing happens
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(LogBrowserTest, DeletesOnlyAfterYesAndOnlyTheSelectedFile) {
    browser->Select("Log_20080520090000.txt");
    // A No answer still records the question box but deletes nothing.
    dialogs.answer_yes = false;
    browser->DeleteSelected();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Are you sure you want to delete the selected file?");
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kQuestion);
    // The count includes the notes file and the directory, which the browser never lists.
    EXPECT_EQ(home.LogFiles().size(), 4u);  // both logs, the notes, the folder
    dialogs.answer_yes = true;
    browser->DeleteSelected();
    // After a Yes the list is reread and the remaining log is the only entry.
    EXPECT_EQ(browser->Entries(), QStringList({"Log_20080521143007.txt"}));
    EXPECT_EQ(home.LogFiles().size(), 3u);  // the rest stays
}

// The folder's delete treats * and ? as wildcards: a log named with one takes only itself.
TEST_F(LogBrowserTest, AWildcardInANameDeletesThatFileAlone) {
    // A file whose name literally holds '*' must not pull in the other Log_ files when it is
    // deleted.
    home.WriteLines("LogTst/Log_*.txt", {"odd name"});
    browser->Reload();
    browser->Select("Log_*.txt");
    browser->DeleteSelected();
    EXPECT_EQ(browser->Entries(),
              QStringList({"Log_20080520090000.txt", "Log_20080521143007.txt"}));
}

TEST(ResultWindowTest, ShowsWhatItIsGivenAndMailsSupportWithDevelopersInCopy) {
    EnsureApplication();
    ResultWindow window(nullptr);
    window.Fill("Not saved: disk full", "line one\r\nline two\r\n");
    EXPECT_EQ(window.path_text(), "Not saved: disk full");
    // The report's \r\n line ends are shown as \n.
    EXPECT_EQ(window.report_text(), "line one\nline two\n");

    EXPECT_EQ(MailLink("s@x", "d@y"), "mailto:s@x?SUBJECT=Tavrel - Modem Diagnostic Log&CC=d@y");
    ::unsetenv("MODEMDIAG_SUPPORT_MAIL");
    ::setenv("MODEMDIAG_DEVELOPERS_MAIL", "dev@example.org", 1);
    QUrl opened;
    // Records the URL and reports success in place of starting a real mail program.
    window.open_url = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    auto* link = window.findChild<QLabel*>("lblTS");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "Write e-mail to Zolv Technical Support");
    // A left-button release on the label is what triggers the link.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &release);
    ::unsetenv("MODEMDIAG_DEVELOPERS_MAIL");
    EXPECT_EQ(opened.scheme(), "mailto");
    EXPECT_EQ(opened.path(), "support@zolv.com");
    // FullyDecoded lets the spaces in the subject compare as written rather than percent-encoded.
    EXPECT_EQ(opened.query(QUrl::FullyDecoded),
              "SUBJECT=Tavrel - Modem Diagnostic Log&CC=dev@example.org");
}

// Without a mail program the link opens nothing: a box says so and gives the addresses.
TEST(ResultWindowTest, WithoutAMailProgramABoxGivesTheAddresses) {
    EnsureApplication();
    ::setenv("MODEMDIAG_SUPPORT_MAIL", "help@example.org", 1);
    ::setenv("MODEMDIAG_DEVELOPERS_MAIL", "dev@example.org", 1);
    ResultWindow window(nullptr);
    // Reports that the URL could not be opened, which is how a missing mail program shows up.
    window.open_url = [](const QUrl&) { return false; };
    QString told;
    // A zero-delay timer fires inside the message box's own modal loop: it reads the text and
    // accepts the box, so OpenMailLink can return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        told = box->text();
        box->accept();
    });
    window.OpenMailLink();
    ::unsetenv("MODEMDIAG_SUPPORT_MAIL");
    ::unsetenv("MODEMDIAG_DEVELOPERS_MAIL");
    EXPECT_EQ(told.toStdString(), NoMailProgramText("help@example.org", "dev@example.org"));
    EXPECT_TRUE(told.startsWith("No mail program was found"));
    EXPECT_TRUE(told.contains("help@example.org") && told.contains("dev@example.org"));
}

// The desktop's own answer decides: where it names no mail program, nothing is started.
TEST(ResultWindowTest, ADesktopWithoutAMailProgramIsToldApart) {
    EnsureApplication();
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    QFile query(tools.filePath("xdg-mime"));
    ASSERT_TRUE(query.open(QIODevice::WriteOnly));
    query.write("#!/bin/sh\n# no default program for mail links\nexit 0\n");
    query.close();
    // Owner execute permission is needed for the shell to run the script from PATH.
    query.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.path().toLocal8Bit() + ":" + path);
    const bool opened = OpenMailProgram(QUrl("mailto:support@zolv.com"));
    // PATH is restored before the check, so a failure cannot leave the fake tool on PATH for later
    // tests.
    qputenv("PATH", path);
    EXPECT_FALSE(opened);
}

TEST(AboutBoxTest, NamesTheToolAndItsVersionWithoutLeadingZeros) {
    EnsureApplication();
    AboutBox about(nullptr);
    EXPECT_EQ(about.windowTitle(), "About Tavrel Modem Diagnostic Tool");
    EXPECT_EQ(about.findChild<QLabel*>("lblVersion")->text(), "Version 1.0.1");
    // Each number is printed as a plain integer, so {2, 10, 0} gives "Version 2.10.0".
    EXPECT_EQ(VersionLine({2, 10, 0}), "Version 2.10.0");
    EXPECT_TRUE(about.findChild<QLabel*>("lblDescription")->text().startsWith("Description:\n\n"));
}

TEST(UserGuideWindowTest, ShowsTheGuideOrSaysWhyNot) {
    EnsureApplication();
    const QString missing = "/nonexistent/User Guide.pdf";
    UserGuideWindow without(missing);
    EXPECT_FALSE(without.Loaded());
    // A missing guide does not load, and the reason given names the missing path.
    EXPECT_TRUE(without.Problem().contains(missing));

    const QString path = QDir::temp().filePath("modemdiag-ui-test-guide.pdf");
    {
        // The writer and painter live in an inner scope, so the PDF is finished and closed before
        // the window opens it.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(100, 100, "User Guide");
    }
    UserGuideWindow with(path);
    EXPECT_TRUE(with.Loaded());
    EXPECT_TRUE(with.Problem().isEmpty());
    QFile::remove(path);
}

// A guide of four pages: every page can be reached, by the keys as by scrolling on.
TEST(UserGuideWindowTest, EveryPageCanBeReachedAndFitsTheWidth) {
    EnsureApplication();
    const QString path = QDir::temp().filePath("modemdiag-ui-test-pages.pdf");
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        for (int page = 1; page <= 4; ++page) {
            // newPage comes only between pages, giving exactly four.
            if (page > 1) writer.newPage();
            painter.drawText(100, 100, QString("Page %1").arg(page));
        }
    }
    UserGuideWindow window(path);
    window.show();
    ASSERT_TRUE(window.Loaded());
    // Pages are counted from zero, so 3 in the checks below is the fourth and last page.
    ASSERT_EQ(window.PageCount(), 4);
    QWidget* view = window.findChild<QWidget*>("PDF");
    ASSERT_NE(view, nullptr);
    // Keys go to the "PDF" child view, which handles the scrolling.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(view, &event);
    };
    EXPECT_LT(window.LastPageInView(), 3);
    EXPECT_TRUE(window.PageFitsWidth());

    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(window.LastPageInView(), 3);
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_LT(window.LastPageInView(), 3);

    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        press(Qt::Key_Home, Qt::ControlModifier);
        // Presses until the last page comes into view; the cap of 40 keeps a broken key from
        // looping forever.
        for (int i = 0; i < 40 && window.LastPageInView() < 3; ++i) press(key);
        EXPECT_EQ(window.LastPageInView(), 3);
    }

    // Wider or narrower, the page stays as wide as the window.
    window.resize(window.width() / 2, window.height());
    // After the window's width is halved, the page is rescaled to the new width.
    EXPECT_TRUE(window.PageFitsWidth());
    QFile::remove(path);
}

TEST(NtfWindowTest, ShowsWhileVisibleAndBlinksItsMessage) {
    EnsureApplication();
    frmNtf model;
    NtfWindow window(model, nullptr);
    // Render copies the model's state to the window; a model never shown leaves the window hidden.
    window.Render();
    EXPECT_FALSE(window.isVisible());
    model.SetMessage("Connecting GPRS ...");
    model.Show();
    window.Render();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.ShownText(), "Connecting GPRS ...");
    // Each blink toggles the shown text between empty and the message.
    window.Blink();
    EXPECT_EQ(window.ShownText(), "");
    window.Blink();
    EXPECT_EQ(window.ShownText(), "Connecting GPRS ...");
    // Only a message: clicks and the focus go to the window beneath it.
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // A Show that loads the model while a modal window is open leaves it hidden, so Render keeps
    // the window hidden too.
    model.modal_window_open = true;  // loaded while a modal window is open: hidden
    model.Unload();
    model.Show();
    window.Render();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace modemdiag
