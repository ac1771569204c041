// The headless driver on virtual time: `configure` against the simulated modem to its exit
// status, a stop signal in the middle of it, and a job that is over before the loop runs.
#include "app/headless/headless_driver.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "app/headless/configure_job.h"
#include "sim/modem.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// The driver's loop on the virtual clock: each burst of events is followed by a look, and the
// clock jumps to the next event. A loop with nothing left to happen returns, where the program's
// would wait for ever.
class VirtualJobLoop : public app::JobLoop {
public:
    explicit VirtualJobLoop(VirtualLoop& loop) : loop_(loop) {}
    void Exec(const std::function<void()>& look, int fd,
              const std::function<void()>& on_readable) override {
        quit_ = false;
        for (;;) {
            loop_.RunPending();
            pollfd watched{fd, POLLIN, 0};
            if (::poll(&watched, 1, 0) > 0) on_readable();
            if (!quit_) look();
            Millis due{};
            if (quit_ || !loop_.NextDue(&due)) return;
            loop_.AdvanceBy(due - loop_.Now());
        }
    }
    void Quit() override { quit_ = true; }

private:
    VirtualLoop& loop_;
    bool quit_ = false;
};

std::string Contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

class HeadlessDriverTest : public EngineTest {
protected:
    // `modemdiag configure` through the driver; its exit status, and what it printed.
    int Configure() {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        int status = -1;
        {
            app::ConfigureJob job(
                *engine, [&] { return !dialogs.boxes.empty(); }, "COM1", out, err);
            job.Start();
            VirtualJobLoop job_loop(loop);
            status = driver.Drive(job_loop, job);
        }
        printed = Contents(out);
        complaints = Contents(err);
        return status;
    }
    ~HeadlessDriverTest() override {
        if (HasFailure()) std::cerr << printed << "\n--- complaints ---\n" << complaints;
    }

    app::HeadlessDriver driver;
    std::unique_ptr<sim::Modem> modem;
    std::string printed, complaints;
};

TEST_F(HeadlessDriverTest, ConfigureEndsOnceTheLinkFollowedTheModemToItsNewRate) {
    home.WriteLines("UDSet/UDSet.txt", {"ATE1", "AT+IPR=9600", "AT+CMEE=1"});
    modem = std::make_unique<sim::Modem>(loop, dut_line, sim::Scenario{});
    EXPECT_EQ(Configure(), 0);
    EXPECT_NE(printed.find("AT+IPR=9600\nOK\n"), std::string::npos);
    EXPECT_NE(printed.find("ATE1&W\nOK\n"), std::string::npos);
    EXPECT_TRUE(printed.ends_with("\nDUT link: COM1 at 9600,N,8,1\n"));
    EXPECT_EQ(complaints, "");
    EXPECT_FALSE(comm0.PortOpen());  // let go at the end
    EXPECT_FALSE(driver.stopped());
}

TEST_F(HeadlessDriverTest, ConfigureWithoutAModemEndsUnreachedAfterTheHunt) {
    EXPECT_EQ(Configure(), 2);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(
        dialogs.boxes[0].text.starts_with("Can not communicate with the device under test"));
    EXPECT_EQ(printed.find("DUT link"), std::string::npos);
}

TEST_F(HeadlessDriverTest, AStopSignalInterruptsConfigureBetweenTwoEvents) {
    home.WriteLines("UDSet/UDSet.txt", {"ATE1", "AT+CMEE=1", "AT+CLIP=1", "AT+IPR=9600"});
    modem = std::make_unique<sim::Modem>(loop, dut_line, sim::Scenario{});
    // While the list goes out, as from another terminal.
    auto signal = loop.CreateTimer([&] { std::raise(SIGTERM); });
    signal->SetInterval(Millis{1200});
    signal->SetEnabled(true);
    EXPECT_EQ(Configure(), 1);
    signal->SetEnabled(false);
    EXPECT_TRUE(driver.stopped());
    EXPECT_EQ(complaints, "\nmodemdiag configure: interrupted\n");
    EXPECT_EQ(printed.find("DUT link"), std::string::npos);
    EXPECT_FALSE(form().tmrUDSet.Enabled());  // nothing of it goes on
    EXPECT_FALSE(comm0.PortOpen());
}

// A job over before the loop runs is finished without it.
TEST_F(HeadlessDriverTest, AJobOverAtOnceIsFinishedWithoutTheLoop) {
    struct Done : app::HeadlessJob {
        bool Look() override { return true; }
        void Stop() override { ADD_FAILURE() << "stopped"; }
        int Finish() override { return 7; }
    } job;
    struct NoLoop : app::JobLoop {
        void Exec(const std::function<void()>&, int, const std::function<void()>&) override {
            ADD_FAILURE() << "the loop ran";
        }
        void Quit() override {}
    } no_loop;
    EXPECT_EQ(driver.Drive(no_loop, job), 7);
}

}  // namespace
}  // namespace modemdiag
