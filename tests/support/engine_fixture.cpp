/*
 * Builds the EngineTest fixture. It writes two command-list files into the home folder, records
 * every write the program makes on both in-memory links along with its virtual time, and creates
 * the engine on those links. Tests drive it through StartRun, ModemSends, CdSends and IssueStep.
 * Each of these drains the virtual loop's pending work, so the engine's whole reaction is done
 * before the test reads dut_writes, cd_writes or results. A failed test prints a transcript of
 * both links.
 */
#include "tests/support/engine_fixture.h"

#include "runs/log_format.h"

namespace modemdiag::testing_support {

EngineTest::EngineTest() {
    home.WriteLines("LogSet/Set0.txt", {"ATI", "AT+CSQ"});
    home.WriteLines("UDSet/UDSet.txt", {"ATE1", "AT+IPR=9600", "AT+CLIP=1"});
    dut_line.on_program_write = [this](std::string_view text, Millis at) {
        dut_writes.push_back({at, std::string(text)});
    };
    cd_line.on_program_write = [this](std::string_view text, Millis at) {
        cd_writes.push_back({at, std::string(text)});
    };
    // nullptr: the first engine gets no ProcessRunner; tests that need one call MakeEngine again.
    MakeEngine(nullptr);
}

void EngineTest::MakeEngine(ProcessRunner* processes) {
    // The old engine is dropped before the new one is built, so the two never hold the same ports'
    // receive events at once.
    engine.reset();  // its destructor lets go of the ports' receive events
    Environment environment = EngineEnvironment(home.path());
    environment.processes = processes;
    engine = std::make_unique<modTest>(environment);
    engine->AddObserver(log_collector_);
    engine->InitMainForm();
    for (ComboBox& list : engine->form.cmbPort) list.List = {"COM1", "COM2"};
    engine->form.cmbPort[0].ListIndex = 0;
    engine->form.cmbPort[1].ListIndex = 1;
}

void EngineTest::LogCollector::RunEnded(const RunRecord& record,
                                        const std::vector<diagnosis::Diagnosis>& /*diagnoses*/) {
    // Runs whose log was not written add nothing to results.
    if (record.log.written) test_.results.emplace_back(ShownLogPath(record.log), LogText(record));
}

EngineTest::~EngineTest() {
    // HasFailure covers every failed check so far, so the transcript only appears on stderr for
    // tests that failed.
    if (HasFailure()) std::cerr << Transcript();
}

void EngineTest::StartRun(const std::string& number) {
    engine->form.txtCSD.Text = number;
    engine->btnTest_Click();
    loop.RunPending();
}

void EngineTest::ModemSends(const std::string& text) {
    dut_line.ModemWrite(text);
    loop.RunPending();
}

void EngineTest::CdSends(const std::string& text) {
    cd_line.ModemWrite(text);
    loop.RunPending();
}

void EngineTest::IssueStep(const std::string& key) {
    // The DUT port is reset to its defaults and opened only if it is closed. This gives the state
    // a passed hunt leaves without going through the hunt.
    engine->run.DutPort.SetDefault();
    if (!comm0.PortOpen()) engine->ApplyPortSettings(0);
    engine->RunStep(key);
    loop.RunPending();
}

std::vector<std::string> EngineTest::DutCommands() const {
    std::vector<std::string> lines;
    std::string text = DutText();
    // Splits on CR. An unterminated tail is kept as the last line, and a final CR adds no empty
    // line: "AT\rATI\r" gives AT and ATI, while "AT\rATI" gives the same two.
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\r', at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string EngineTest::DutText() const {
    std::string text;
    for (const Write& write : dut_writes) text += write.text;
    return text;
}

std::string EngineTest::Transcript() const {
    std::string text = "--- to the DUT ---\n";
    for (const Write& write : dut_writes) {
        text += std::to_string(write.at.count()) + " ms: " + write.text + "\n";
    }
    text += "--- to the CD ---\n";
    for (const Write& write : cd_writes) {
        text += std::to_string(write.at.count()) + " ms: " + write.text + "\n";
    }
    // The transcript ends with the engine's current step and status caption, which show where a
    // stalled run stopped.
    text += "current step: " + engine->run.sCurStep +
            "; status: " + engine->form.lblStatus.Caption + "\n";
    return text;
}

}  // namespace modemdiag::testing_support
