// The simulated modem on a pseudo-terminal, opened like a serial port by a program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sim/modem.h"
#include "sim/pty/poll_loop.h"
#include "sim/pty/pty_port.h"

namespace modemdiag::sim {
namespace {

namespace fs = std::filesystem;

// Makes a uniquely named folder under /tmp and deletes it, with everything in it, when the object
// goes.
class TempDir {
public:
    TempDir() {
        // Must be a writable array, because mkdtemp overwrites the trailing XXXXXX in place.
        char pattern[] = "/tmp/modemsim-test.XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A program's side of the port: raw, at a rate, non-blocking.
int OpenLikeAProgram(const std::string& path, speed_t speed) {
    // O_NOCTTY stops the pseudo-terminal from becoming the test's controlling terminal. O_NONBLOCK
    // lets ReadUntil's read return at once when nothing is waiting.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // A failed open returns its negative value, and each caller asserts on it.
    if (fd < 0) return fd;
    // Raw mode turns off line editing and CR/LF translation, so bytes pass unchanged. The speed
    // set on both directions is what the port later reports as the program's rate.
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    ::tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// Serves the loop until `wanted` has arrived on `fd` or a generous deadline passes.
std::string ReadUntil(PollLoop& loop, int fd, const std::string& wanted) {
    std::string got;
    // At most 500 rounds of 10 ms, about 5 s. The modem answers only while the loop runs, so the
    // loop is served between reads on this same thread.
    for (int round = 0; round < 500 && got.find(wanted) == std::string::npos; ++round) {
        loop.RunFor(Millis{10});
        char buffer[256];
        // On a non-blocking descriptor, an empty read returns -1. Only positive counts are
        // appended.
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
    }
    return got;
}

// Members are built in declaration order: the folder before the port that uses its path, and the
// loop before the port and the modem. They are destroyed in reverse, so the folder is removed
// last.
class PtyTest : public testing::Test {
protected:
    TempDir dir;
    PollLoop loop;
    PtyPort port{loop, dir.Path("dut")};
    Modem modem{loop, port};
    // The transcript is kept so that failures can print it.
    void SetUp() override { modem.KeepTranscript(); }
};

TEST_F(PtyTest, AnswersThroughTheLinkAndReadsTheProgramsRate) {
    const int fd = OpenLikeAProgram(dir.Path("dut"), B57600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "AT+CGMI\r", 8), 8);
    EXPECT_EQ(ReadUntil(loop, fd, "OK\r\n"), "AT+CGMI\r\r\nZolv\r\n\r\nOK\r\n")
        << modem.Transcript();
    // The port reports the rate the program set with its termios settings.
    EXPECT_EQ(port.ProgramRate(), 57600);
    ::close(fd);
    // Gives the loop time to notice that the program's end has closed.
    loop.RunFor(Millis{50});
    EXPECT_EQ(port.ProgramRate(), 0);  // the next program starts from no rate at all
}

TEST_F(PtyTest, AnswersLeftBehindByOneProgramDoNotReachTheNext) {
    int fd = OpenLikeAProgram(dir.Path("dut"), B115200);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "AT+CSQ\r", 7), 7);
    ::close(fd);  // gone before the answer
    // 300 ms for the first command's answer to be produced while no program is open.
    loop.RunFor(Millis{300});
    fd = OpenLikeAProgram(dir.Path("dut"), B115200);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "AT\r", 3), 3);
    // Only the new command and its answer may arrive, with nothing from the CSQ that was left
    // behind.
    EXPECT_EQ(ReadUntil(loop, fd, "OK\r\n"), "AT\r\r\nOK\r\n") << modem.Transcript();
    ::close(fd);
}

TEST(PtyLinkTest, ReplacesAStaleLinkAndRemovesItsOwn) {
    TempDir dir;
    // A dangling link already sits at the path the port will use.
    fs::create_symlink("/dev/null-gone", dir.Path("dut"));
    {
        PollLoop loop;
        PtyPort port(loop, dir.Path("dut"));
        // The port has replaced the dangling link with one that points at its slave device.
        EXPECT_EQ(fs::read_symlink(dir.Path("dut")), port.SlaveName());
    }
    // symlink_status looks at the link itself rather than its target, so a dangling link would
    // still count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path("dut"))));
}

// Real AT clients against the modemsim program; the checking script is named by the
// environment, so that this test runs wherever the clients are installed.
TEST(RealClientTest, GammuAndComgtSeeTheMakersModem) {
    const char* check = std::getenv("MODEMDIAG_REALCLIENT_CHECK");
    if (check == nullptr || *check == '\0') GTEST_SKIP() << "MODEMDIAG_REALCLIENT_CHECK unset";
    // std::system runs the shell check and returns nonzero if either command is missing.
    if (std::system("command -v gammu >/dev/null && command -v comgt >/dev/null") != 0)
        GTEST_SKIP() << "gammu or comgt not installed";
    TempDir dir;
    const std::string link = dir.Path("dut");
    // The child runs modemsim. If exec fails, _exit(127) leaves without running the parent's
    // atexit or test teardown in the child.
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        ::execl(MODEMDIAG_BINARY_DIR "/modemsim", "modemsim", "--dut", link.c_str(), nullptr);
        ::_exit(127);
    }
    // Polls up to 500 × 10 ms, about 5 s, for modemsim to create its link.
    for (int i = 0; i < 500 && !fs::exists(fs::symlink_status(link)); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(fs::symlink_status(link))) << "modemsim made no link";
    // The script receives the link path as its only argument. Its exit status decides the result.
    const int status = std::system((std::string(check) + " " + link).c_str());
    ::kill(server, SIGTERM);
    int server_status = 0;
    ::waitpid(server, &server_status, 0);
    EXPECT_EQ(status, 0) << "see the PASS/FAIL lines above";
    // After SIGTERM, modemsim must exit normally with status 0.
    EXPECT_TRUE(WIFEXITED(server_status) && WEXITSTATUS(server_status) == 0);
    // The link must be gone once modemsim has exited.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

}  // namespace
}  // namespace modemdiag::sim
