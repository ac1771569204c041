// The real program's display on a real terminal: drawn in place within the terminal's width on a
// pseudo-terminal and in tmux, and plain lines where the terminal cannot move its cursor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::ProgramStart;

const std::string kModemdiag = std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag";

struct Screen {
    std::string output;  // all the program wrote to the terminal
    int status = -1;     // its exit status; -1 when it did not end in time
};

// Runs the program with its standard output on a pseudo-terminal `columns` wide and with `term`
// as TERM.
Screen RunOnTerminal(const std::vector<std::string>& args, const std::string& term, int columns,
                     const std::string& err_file) {
    Screen screen;
    winsize size{};
    size.ws_row = 40;
    size.ws_col = static_cast<unsigned short>(columns);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return screen;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    ProgramStart start{args};
    start.env = {{"TERM", term}};
    start.out_fd = slave;
    start.err_file = err_file;
    const pid_t pid = testing_support::Start(start);
    close(slave);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool exited = pid < 0;
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                screen.output.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (exited) break;  // and nothing more to read
        int wait_status = 0;
        if (waitpid(pid, &wait_status, WNOHANG) == pid) {
            exited = true;
            screen.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        }
    }
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(master);
    return screen;
}

class TerminalDisplayTest : public ::testing::Test {
protected:
    std::vector<std::string> WeakSignalRun() const {
        return {kModemdiag, "run", "--demo", "--fault", "weak-signal", "--home", home.path()};
    }
    testing_support::TempHome home;
};

TEST_F(TerminalDisplayTest, OnATerminalTheStepsAreRedrawnInPlace) {
    const Screen screen = RunOnTerminal(WeakSignalRun(), "xterm", 80, home.path() + "/run.err");
    EXPECT_EQ(screen.status, 1) << screen.output << home.Read("run.err");
    // Nine step lines and the status line, drawn again from the first after each change.
    EXPECT_NE(screen.output.find("\x1b[10F\x1b[2KCheck Modem:"), std::string::npos)
        << screen.output;
    const auto last_frame = screen.output.rfind("\x1b[10F");
    ASSERT_NE(last_frame, std::string::npos) << screen.output;
    const std::string frame = screen.output.substr(last_frame);
    EXPECT_NE(frame.find("Signal Strength:  [####################] Fail"), std::string::npos)
        << frame;
    EXPECT_NE(frame.find("Short Message:    [                    ] \r\n"), std::string::npos)
        << frame;
    EXPECT_NE(frame.find("status: Fail with error: 0032"), std::string::npos) << frame;
    EXPECT_LT(frame.find("status: Fail with error: 0032"), frame.find("why 0032: ")) << frame;
}

// Forty columns: no line of a frame reaches the last column, so none wraps into the rows the
// next frame goes back over.
TEST_F(TerminalDisplayTest, OnANarrowTerminalEveryLineOfTheFrameFits) {
    const Screen screen = RunOnTerminal(WeakSignalRun(), "xterm", 40, home.path() + "/run.err");
    EXPECT_EQ(screen.status, 1) << screen.output << home.Read("run.err");
    int frame_lines = 0;
    for (std::size_t at = screen.output.find("\x1b[2K"); at != std::string::npos;
         at = screen.output.find("\x1b[2K", at + 1)) {
        const std::size_t start = at + 4;
        const std::string line =
            screen.output.substr(start, screen.output.find('\r', start) - start);
        EXPECT_LT(line.size(), 40u) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        ++frame_lines;
    }
    EXPECT_GT(frame_lines, 10);
    const std::string frame = screen.output.substr(screen.output.rfind("\x1b[10F"));
    EXPECT_NE(frame.find("\x1b[2KSignal Strength:  [##############] Fail\r\n"), std::string::npos)
        << frame;
}

TEST_F(TerminalDisplayTest, ADumbTerminalGetsThePlainLines) {
    const Screen screen = RunOnTerminal(WeakSignalRun(), "dumb", 40, home.path() + "/run.err");
    EXPECT_EQ(screen.status, 1) << screen.output << home.Read("run.err");
    EXPECT_EQ(screen.output.find('\x1b'), std::string::npos) << screen.output;
    EXPECT_NE(screen.output.find("Signal Strength: Fail\r\nstatus: Test fail: Error 0032 ...\r\n"),
              std::string::npos)
        << screen.output;
}

// tmux as the operator's terminal; each command answers on standard output.
class Tmux {
public:
    explicit Tmux(const std::string& folder) : folder_(folder) {
        std::ofstream(folder + "/tmux.conf") << "set -g remain-on-exit on\nset -g status off\n";
    }
    ~Tmux() { Command({"kill-server"}); }
    std::string Command(const std::vector<std::string>& words) const {
        ProgramStart start{{"/usr/bin/tmux", "-L", socket_, "-f", folder_ + "/tmux.conf"}};
        start.env = {{"TMUX", std::nullopt}};  // a server of its own, even when run inside tmux
        start.args.insert(start.args.end(), words.begin(), words.end());
        start.out_file = folder_ + "/tmux.out";
        testing_support::Finish(testing_support::Start(start), std::chrono::seconds(30));
        std::ifstream in(start.out_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The pane's rows, trailing blanks cut, as the operator sees them; with {"-S", "-"} the
    // scroll-back's too.
    std::vector<std::string> Rows(const std::vector<std::string>& range = {}) const {
        std::vector<std::string> rows;
        std::vector<std::string> words = {"capture-pane", "-p", "-t", "run"};
        words.insert(words.end(), range.begin(), range.end());
        std::istringstream text(Command(words));
        for (std::string row; std::getline(text, row);) rows.push_back(row);
        return rows;
    }
    // Waits until `done` holds for what the pane shows; false when it did not within `limit`.
    template <typename Condition>
    bool WaitUntil(Condition done, std::chrono::seconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

private:
    std::string folder_;
    std::string socket_ = "modemdiag-test-" + std::to_string(getpid());
};

// A frame drawn at 40 columns on a full screen, then narrowed to 30 by the operator: tmux wraps
// each old line onto two rows, the program draws the frame again over all of them, and the
// terminal, scroll-back included, holds one whole frame below what was there before.
TEST_F(TerminalDisplayTest, InTmuxTheFrameStaysWholeThroughAResize) {
    const Tmux tmux(home.path());
    std::string command = "seq 1 60; ";
    for (const std::string& word : WeakSignalRun()) command += "'" + word + "' ";
    tmux.Command({"new-session", "-d", "-s", "run", "-x", "40", "-y", "40", command});
    const auto shows = [&](const std::string& text) {
        for (const std::string& row : tmux.Rows()) {
            if (row.find(text) != std::string::npos) return true;
        }
        return false;
    };
    ASSERT_TRUE(tmux.WaitUntil([&] { return shows("SIM Detection:    [##############] Pass"); },
                               std::chrono::seconds(60)))
        << tmux.Command({"capture-pane", "-p", "-t", "run"});
    tmux.Command({"resize-window", "-t", "run", "-x", "30"});
    ASSERT_TRUE(tmux.WaitUntil(
        [&] {
            return tmux.Command({"display-message", "-p", "-t", "run", "#{pane_dead}"}) == "1\n";
        },
        std::chrono::seconds(120)));
    const std::vector<std::string> rows = tmux.Rows({"-S", "-"});
    const std::vector<std::string> expected = {
        "60",
        "DUT port: COM1 (sim:dut)",
        "Check Modem:      [####] Pass",
        "SIM Detection:    [####] Pass",
        "Registration:     [####] Pass",
        "Signal Strength:  [####] Fail",
        "Short Message:    [    ]",
        "CSD:              [    ]",
        "Data transfer:    [    ]",
        "GPRS:             [    ]",
        "Modem Settings:   [    ]",
        "status: Fail with error: 0032",
    };
    const auto first = std::find(rows.begin(), rows.end(), "60");
    ASSERT_GT(rows.end() - first, static_cast<std::ptrdiff_t>(expected.size()))
        << tmux.Command({"capture-pane", "-p", "-S", "-", "-t", "run"});
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())),
              expected)
        << tmux.Command({"capture-pane", "-p", "-S", "-", "-t", "run"});
    EXPECT_TRUE(first[static_cast<std::ptrdiff_t>(expected.size())].starts_with("why 0032: "));
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const std::string& row) { return row.starts_with("Check Modem"); }),
              1);
}

}  // namespace
}  // namespace modemdiag
