// The DUT's and the CD's receive paths: a whole run on virtual time in which the input is
// everything both modems answer, cut into receive events where the input says.
//
// Input: a mode byte, then records (fuzz_input.h). The mode's bit 0 ticks "CSD Test"; bit 1
// runs the operator's configuration instead of a test. A record is an action byte and the bytes
// of one receive event; an empty record toggles that link's carrier instead. The action byte:
//   bit 0     the link: 0 the DUT, 1 the CD
//   bit 1     first wait for the program's next write to that link that no record waited for
//   bits 2-4  then let this much time pass: 0, 20, 100, 500, 1500, 4000, 10000, 30000 ms
//   bits 5-6  the bytes go 1, 16, 256 or 2048 times (a flood of one line)
//   bit 7     a flood comes as one receive event rather than one event per copy
// Once the records are spent the modems fall silent; the run must then end (or halt, waiting
// only for the operator) within an hour of virtual time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/frm_ud_set.h"
#include "engine/mod_test.h"
#include "base/virtual_loop.h"
#include "fuzz/fuzz_home.h"
#include "fuzz/fuzz_input.h"
#include "serial/comm_control.h"
#include "serial/memory_port_pair.h"
#include "serial/port_map.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"

namespace modemdiag::fuzz {
namespace {

constexpr Millis kDelays[8] = {Millis{0},    Millis{20},   Millis{100},   Millis{500},
                               Millis{1500}, Millis{4000}, Millis{10000}, Millis{30000}};
constexpr int kCopies[4] = {1, 16, 256, 2048};
constexpr Millis kWriteWait{120000};  // long enough for any step's time-out
constexpr Millis kSilenceLimit{3600000};

// Whether anything that moves or judges a step still runs; the blinker and the progress
// timer only animate.
bool Busy(modTest& engine) {
    for (FormTimer* timer : engine.form.Timers()) {
        if (timer == &engine.form.tmrStatus || timer == &engine.form.tmrPrg) continue;
        if (timer->Enabled()) return true;
    }
    return false;
}

class Bench {
public:
    explicit Bench(std::uint8_t mode) : mode_(mode) {
        driver_.Register("sim:dut", &dut_line_);
        driver_.Register("sim:cd", &cd_line_);
        drivers_.SetSimulator(&driver_);
        ports_.Set(1, "sim:dut");
        ports_.Set(2, "sim:cd");
        dut_line_.on_program_write = [this](std::string_view, Millis) { ++writes_[0]; };
        cd_line_.on_program_write = [this](std::string_view, Millis) { ++writes_[1]; };
        engine_ = std::make_unique<modTest>(
            Environment{loop_, comm0_, comm1_, dialogs_, clock_, FuzzHome(), nullptr});
        engine_->InitMainForm();
        for (ComboBox& list : engine_->form.cmbPort) list.List = {"COM1", "COM2"};
        engine_->form.cmbPort[0].ListIndex = 0;
        engine_->form.cmbPort[1].ListIndex = 1;
        engine_->form.txtCSD.Text = "0123456789";
        engine_->form.chkCSD.Value = (mode_ & 1) != 0 ? 1 : 0;
    }

    void Start() {
        if ((mode_ & 2) != 0) {
            AttachUDSet(*engine_, ud_);
            ud_.Activate(*engine_);
            ud_.btnConfigMdm_Click(*engine_);
        } else {
            engine_->btnTest_Click();
        }
        loop_.RunPending();
    }

    void Play(std::string_view record) {
        const auto action = static_cast<std::uint8_t>(record.front());
        const int link = action & 1;
        MemoryPortPair& line = link == 0 ? dut_line_ : cd_line_;
        if ((action & 2) != 0) {
            loop_.AdvanceUntil([&] { return writes_[link] > answered_[link]; }, kWriteWait);
            if (writes_[link] > answered_[link]) ++answered_[link];
        }
        loop_.AdvanceBy(kDelays[(action >> 2) & 7]);
        const std::string_view bytes = record.substr(1);
        if (bytes.empty()) {
            line.SetCarrier(!line.Carrier());
            return;
        }
        const int copies = kCopies[(action >> 5) & 3];
        if ((action & 0x80) != 0) {
            std::string flood;
            flood.reserve(bytes.size() * copies);
            for (int i = 0; i < copies; ++i) flood += bytes;
            line.ModemWrite(flood);
            loop_.RunPending();
        } else {
            for (int i = 0; i < copies; ++i) {
                line.ModemWrite(bytes);
                loop_.RunPending();
            }
        }
    }

    void FallSilent() {
        if (!loop_.AdvanceUntil([&] { return !Busy(*engine_); }, kSilenceLimit)) {
            Fault("the run still waits an hour after the modems fell silent; step " +
                  engine_->run.sCurStep + ", status \"" + engine_->form.lblStatus.Caption + "\"");
        }
        // For a person looking at what one input does: where the run ended.
        if (std::getenv("MODEMDIAG_FUZZ_SHOW") != nullptr) {
            std::fprintf(stderr, "status \"%s\", step %s, at %lld ms, %zu boxes\n",
                         engine_->form.lblStatus.Caption.c_str(), engine_->run.sCurStep.c_str(),
                         static_cast<long long>(loop_.Now().count()), dialogs_.boxes.size());
        }
    }

private:
    std::uint8_t mode_;
    VirtualLoop loop_;
    MemoryPortPair dut_line_{loop_};
    MemoryPortPair cd_line_{loop_};
    MemoryDriver driver_;
    DriverSet drivers_;
    PortMap ports_;
    CommControl comm0_{ports_, drivers_};
    CommControl comm1_{ports_, drivers_};
    testing_support::RecordingDialogs dialogs_;
    testing_support::FixedClock clock_;
    frmUDSet ud_;
    std::unique_ptr<modTest> engine_;
    long writes_[2] = {0, 0};
    long answered_[2] = {0, 0};  // writes of the program that a record has waited for
};

}  // namespace
}  // namespace modemdiag::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace modemdiag::fuzz;
    if (size == 0) return 0;
    static const bool files_written = [] {
        WriteHomeFile("LogSet/Set0.txt", "ATI\r\nAT+CSQ\r\nAT&V\r\n");
        WriteHomeFile("UDSet/UDSet.txt", "ATE1\r\nAT+IPR=9600\r\nAT+CLIP=1\r\n");
        return true;
    }();
    (void)files_written;
    Bench bench(data[0]);
    bench.Start();
    for (std::string_view record : Records(data + 1, size - 1)) {
        if (!record.empty()) bench.Play(record);
    }
    bench.FallSilent();
    ClearLogs();
    return 0;
}
