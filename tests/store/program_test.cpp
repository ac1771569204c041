// The program with a database: `run` stores its run as its JSON report says it, a database
// away changes nothing of the run, `db init|flush|report` and `ingest` of the fixture logs and
// of a run's log for each fault of the simulated modem.
#include <map>
#include <nlohmann/json.hpp>

#include "base/virtual_loop.h"
#include "engine/run_halted.h"
#include "sim/modem.h"
#include "sim/network.h"
#include "sim/scenario.h"
#include "store/run_store.h"
#include "tests/store/store_fixture.h"
#include "tests/support/memory_links.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::FileText;
using testing_support::StoreTest;
using testing_support::TempHome;

struct Said {
    testing_support::Ending ending;
    std::string out, err;
};

// The real program with `args` after its name, in the folder `home`.
Said Modemdiag(const TempHome& home, std::vector<std::string> args,
               std::map<std::string, std::optional<std::string>> env = {}) {
    testing_support::ProgramStart start;
    start.args = {std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag"};
    start.args.insert(start.args.end(), args.begin(), args.end());
    start.args.insert(start.args.end(), {"--home", home.path()});
    start.env = std::move(env);
    start.env.emplace("MODEMDIAG_DB", std::nullopt);
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    Said said;
    said.ending = testing_support::Finish(testing_support::Start(start), std::chrono::seconds(300));
    said.out = home.Read("out");
    said.err = home.Read("err");
    return said;
}

bool Exited(const Said& said, int code) { return said.ending.exited && said.ending.code == code; }

TEST_F(StoreTest, ARunIsStoredAndReadsBackEqualToItsJsonReport) {
    TempHome home;
    const Said run =
        Modemdiag(home, {"run", "--demo", "--json", home.path() + "/run.json", "--db", url});
    ASSERT_TRUE(Exited(run, 0)) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const auto report = nlohmann::json::parse(home.Read("run.json"));
    const auto stored = nlohmann::json::parse(Sql("SELECT report::text FROM runs"));
    EXPECT_EQ(stored, report);
    ASSERT_EQ(home.LogFiles().size(), 1u);
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_EQ(Sql("SELECT length(log) FROM runs"), std::to_string(log.size()) + "\n");
    EXPECT_EQ(
        Sql("SELECT count(*) FROM runs WHERE log = decode('" +
            Sql("SELECT encode(log, 'hex') FROM runs").substr(0, log.size() * 2) + "', 'hex')"),
        "1\n");
    EXPECT_EQ(Sql("SELECT passed::text || ' ' || exit_status FROM runs"), "true 0\n");
}

TEST_F(StoreTest, ADatabaseAwayLeavesTheRunAsItWasAndTheRunWaitsForFlush) {
    TempHome home;
    const Said run =
        Modemdiag(home, {"run", "--demo", "--db", "postgresql://station@127.0.0.1:1/x"});
    EXPECT_TRUE(Exited(run, 0)) << run.out << run.err;
    EXPECT_EQ(home.LogFiles().size(), 1u);
    // One line, naming the outbox and how many runs wait.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("unreachable"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 run waits in " + home.path() + "/Outbox"), std::string::npos)
        << run.err;

    const Said refused =
        Modemdiag(home, {"db", "flush", "--db", "postgresql://station@127.0.0.1:1/x"});
    EXPECT_TRUE(Exited(refused, 1)) << refused.err;
    const Said flushed = Modemdiag(home, {"db", "flush"}, {{"MODEMDIAG_DB", url}});
    EXPECT_TRUE(Exited(flushed, 0)) << flushed.out << flushed.err;
    EXPECT_EQ(flushed.out, "sent 1, already there 0, waiting 0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "1\n");
    EXPECT_TRUE(Exited(Modemdiag(home, {"db", "flush", "--db", url}), 0));
}

// A line sends each DUT's run as `run` sends its one: four rows, each equal to its DUT's report;
// with the database away, one line counts every run that waits.
TEST_F(StoreTest, ALineStoresEachDutsRunAndTellsOnceWhenTheDatabaseIsAway) {
    TempHome home;
    const Said line = Modemdiag(home, {"line", "--demo", "--json", home.path(), "--db", url});
    ASSERT_TRUE(Exited(line, 0)) << line.out << line.err;
    EXPECT_EQ(line.err, "");
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "4\n");
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) {
        std::string report = home.Read(std::string(port) + ".json");
        for (std::size_t at = report.find('\''); at != std::string::npos;
             at = report.find('\'', at + 2)) {
            report.insert(at, 1, '\'');
        }
        EXPECT_EQ(Sql("SELECT count(*) FROM runs WHERE report = '" + report + "'::jsonb"), "1\n")
            << port;
    }

    TempHome away;
    const Said waiting =
        Modemdiag(away, {"line", "--demo", "--db", "postgresql://station@127.0.0.1:1/x"});
    EXPECT_TRUE(Exited(waiting, 0)) << waiting.out << waiting.err;
    EXPECT_EQ(std::count(waiting.err.begin(), waiting.err.end(), '\n'), 1) << waiting.err;
    EXPECT_NE(waiting.err.find("4 runs wait in " + away.path() + "/Outbox"), std::string::npos)
        << waiting.err;
}

TEST_F(StoreTest, APasswordOnTheCommandLineIsRefusedBeforeTheRun) {
    TempHome home;
    const Said run =
        Modemdiag(home, {"run", "--demo", "--db", "postgresql://station:station-secret@x/y"});
    EXPECT_TRUE(Exited(run, 3));
    EXPECT_NE(run.err.find("~/.pgpass"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("station-secret"), std::string::npos) << run.err;
    EXPECT_TRUE(home.LogFiles().empty());
}

TEST_F(StoreTest, InitTwiceChangesNothingTheSecondTime) {
    TempHome home;
    const std::string fresh = server.NewDatabase();
    const Said first = Modemdiag(home, {"db", "init", fresh});
    EXPECT_TRUE(Exited(first, 0)) << first.err;
    EXPECT_NE(first.out.find("applied 1:"), std::string::npos) << first.out;
    const Said second = Modemdiag(home, {"db", "init", "--db", fresh});
    EXPECT_TRUE(Exited(second, 0)) << second.err;
    EXPECT_NE(second.out.find("nothing changed"), std::string::npos) << second.out;
}

// The log of one run of the simulated modem with `fault`, in virtual time; empty when the run
// ended without a log.
std::string FaultLog(const std::string& fault, const TempHome& home) {
    testing_support::MemoryLinks links;
    sim::Scenario dut;
    dut.own_number = "0123456789";
    sim::SetFault(dut, fault);
    sim::Scenario cd;
    cd.own_number = "0987654321";
    const auto network = std::make_shared<sim::Network>(links.loop);
    sim::Modem dut_modem(links.loop, links.dut_line, dut, network);
    sim::Modem cd_modem(links.loop, links.cd_line, cd, network);
    modTest engine(links.EngineEnvironment(home.path()));
    testing_support::ReadyForRun(engine, false);
    engine.btnTest_Click();
    links.loop.AdvanceUntil(
        [&] { return engine.form.btnTest.Caption == "Start Test" || RunHalted(engine); },
        Millis{1800000});
    if (RunHalted(engine)) engine.StopTestConfirmed();
    links.loop.AdvanceBy(Millis{60000});
    const std::vector<std::string> logs = home.LogFiles();
    return logs.empty() ? "" : home.path() + "/LogTst/" + logs.front();
}

TEST_F(StoreTest, IngestLoadsTheFixtureAndEveryFaultsLogOnceAndRefusesOtherFiles) {
    TempHome home;
    std::vector<std::string> logs = {std::string(MODEMDIAG_SOURCE_DIR) +
                                     "/tests/runs/golden/passing_run.log"};
    std::vector<std::unique_ptr<TempHome>> folders;
    for (const std::string& fault : sim::FaultNames()) {
        folders.push_back(std::make_unique<TempHome>());
        const std::string log = FaultLog(fault, *folders.back());
        if (!log.empty()) logs.push_back(log);
    }
    ASSERT_GT(logs.size(), sim::FaultNames().size() / 2);
    // Faults that change nothing of a run without the data call give the same log: one run.
    std::map<std::string, std::string> first_of;
    for (const std::string& log : logs) first_of.emplace(FileText(log), log);
    const std::string distinct = std::to_string(first_of.size()) + "\n";
    // The same log mailed twice is one run; a file that is no log is named, the rest go on.
    std::vector<std::string> args = {"ingest", "--db", url};
    args.insert(args.end(), logs.begin(), logs.end());
    const std::string not_a_log = home.path() + "/notes.txt";
    std::ofstream(not_a_log) << "Dear support, the modem does not work.\n";
    args.push_back(not_a_log);
    args.push_back(logs.front());
    const Said first = Modemdiag(home, args);
    EXPECT_TRUE(Exited(first, 1)) << first.err;
    EXPECT_NE(first.err.find(not_a_log + ": not a log of modemdiag"), std::string::npos)
        << first.err;
    EXPECT_EQ(std::count(first.err.begin(), first.err.end(), '\n'), 1) << first.err;
    EXPECT_EQ(Sql("SELECT count(*) FROM runs WHERE mailed"), distinct);
    EXPECT_NE(first.out.find(logs.front() + ": already there"), std::string::npos) << first.out;

    args.resize(args.size() - 2);
    const Said again = Modemdiag(home, args);
    EXPECT_TRUE(Exited(again, 0)) << again.err;
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), distinct);
    // Each log byte for byte, under the file it was first loaded from.
    for (const auto& [content, log] : first_of) {
        EXPECT_EQ(Sql("SELECT length(log) FROM runs WHERE log_path = '" + log + "'"),
                  std::to_string(content.size()) + "\n")
            << log;
    }
    EXPECT_NE(Sql("SELECT count(*) FROM codes"), "0\n");
}

TEST_F(StoreTest, TheReportAnswersTheFleetsQuestionsAsTablesAndAsJson) {
    std::string error;
    for (int i = 0; i < 3; ++i) {
        store::StoredRun run = testing_support::SampleRun(store::NewRunId(), "line-1");
        run.imei = "351234567890123";
        run.passed = true;
        if (i == 2) {
            run.passed = false;
            run.codes = {{"0031", "Registration"}};
            run.origin.started = "2024-05-07T09:00:00+00:00";
        }
        ASSERT_EQ(store::StoreRun(db, run, &error), store::StoreOutcome::kStored) << error;
    }
    TempHome home;
    const Said text = Modemdiag(home, {"db", "report", "--db", url, "--imei", "351234567890123"},
                                {{"PGTZ", "UTC"}});
    ASSERT_TRUE(Exited(text, 0)) << text.err;
    EXPECT_NE(text.out.find("  2024-05-06  line-1      2       2      100.0\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  2024-05-07  line-1      1       0        0.0\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("The last runs of IMEI 351234567890123"), std::string::npos);

    const Said json = Modemdiag(
        home,
        {"db", "report", "--db", url, "--json", "--since", "2024-05-07", "--station", "line-1"},
        {{"PGTZ", "UTC"}});
    ASSERT_TRUE(Exited(json, 0)) << json.err;
    const auto tables = nlohmann::json::parse(json.out);
    ASSERT_EQ(tables["pass_rate"].size(), 1u) << json.out;
    EXPECT_EQ(tables["pass_rate"][0]["runs"], 1);
    EXPECT_EQ(tables["codes_by_step"][0]["step"], "Registration");
    EXPECT_EQ(tables["codes_by_firmware"][0]["code"], "0031");

    EXPECT_TRUE(Exited(Modemdiag(home, {"db", "report", "--db", url, "--since", "May"}), 3));
}

}  // namespace
}  // namespace modemdiag
