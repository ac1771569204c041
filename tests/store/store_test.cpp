// Storing runs in a real PostgreSQL server: one transaction per run, a run sent twice kept once,
// the outbox while the server is away or dies halfway, four stations at once, and the schema's
// versions.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "store/run_store.h"
#include "tests/store/store_fixture.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::SampleRun;
using testing_support::StoreTest;

// Stores one sample run through StoreRun, then reads each table it touched straight from the
// server. The Sql helper returns one line per row.
TEST_F(StoreTest, ARunIsStoredWholeInItsTables) {
    const store::StoredRun run = SampleRun(store::NewRunId());
    std::string error;
    ASSERT_EQ(store::StoreRun(db, run, &error), store::StoreOutcome::kStored) << error;
    const std::string id = "'" + run.origin.id + "'";
    // The sample run is expected to give nine step rows.
    EXPECT_EQ(Sql("SELECT count(*) FROM steps WHERE run_id = " + id), "9\n");
    // The log byte for byte, the identity, the station and the device.
    std::string hex;
    // Builds lowercase hex the way encode(..., 'hex') prints bytea, so the stored log is compared
    // byte for byte. Byte 0xA3 gives "a" from 0xA3 >> 4 = 10 and "3" from 0xA3 & 0x0F = 3. The
    // cast to unsigned char keeps bytes above 0x7F from shifting as negatives.
    for (const char c : *run.log) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
    }
    EXPECT_EQ(Sql("SELECT encode(log, 'hex') FROM runs WHERE id = " + id), hex + "\n");
    // The station and device are reached back through the run row's foreign keys. The sample run
    // is expected at station line-1 on host-a.
    EXPECT_EQ(Sql("SELECT s.name || ' ' || s.host || ' ' || d.imei || ' ' || r.firmware "
                  "FROM runs r JOIN stations s ON s.id = r.station_id "
                  "JOIN devices d ON d.id = r.device_id WHERE r.id = " +
                  id),
              "line-1 host-a " + run.imei + " " + run.firmware + "\n");
    // The report column is queried as JSON, so its id field must equal the run's id.
    EXPECT_EQ(Sql("SELECT report->>'id' FROM runs WHERE id = " + id), run.origin.id + "\n");
    // Ordered by position, the first five steps passed and the last four were not tested.
    EXPECT_EQ(
        Sql("SELECT string_agg(verdict, ',' ORDER BY position) FROM steps WHERE run_id = " + id),
        "pass,pass,pass,pass,pass,not tested,not tested,not tested,not tested\n");
}

// Sending a run with the same id again must report kAlreadyThere and leave both tables as the
// first store left them.
TEST_F(StoreTest, TheSameRunSentTwiceIsOneRow) {
    const store::StoredRun run = SampleRun(store::NewRunId());
    std::string error;
    ASSERT_EQ(store::StoreRun(db, run, &error), store::StoreOutcome::kStored) << error;
    EXPECT_EQ(store::StoreRun(db, run, &error), store::StoreOutcome::kAlreadyThere) << error;
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "1\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM steps"), "9\n");
}

// PostgreSQL text cannot hold a NUL, and 0xFF is not UTF-8. The check expects each such byte as
// U+FFFD (EF BF BD) in the operator column, while the bytea log keeps 00 ff 0d 0a unchanged.
TEST_F(StoreTest, ModemTextsNoColumnCanHoldAreStoredReadable) {
    store::StoredRun run = SampleRun(store::NewRunId());
    run.operator_name = std::string("T-\0Mobile\xFF", 10);
    // The report carries a JSON-escaped NUL, and the run must still be stored.
    run.report = R"({"operator":"T-\u0000Mobile"})";
    run.log = std::string("\0\xFF\r\n", 4);
    std::string error;
    ASSERT_EQ(store::StoreRun(db, run, &error), store::StoreOutcome::kStored) << error;
    EXPECT_EQ(Sql("SELECT operator FROM runs"), "T-\xEF\xBF\xBDMobile\xEF\xBF\xBD\n");
    EXPECT_EQ(Sql("SELECT encode(log, 'hex') FROM runs"), "00ff0d0a\n");
}

// The first run is delivered while the server is up, then three are kept while it is stopped. One
// of those is stored by hand before the flush, so the flush must count it as already there.
TEST_F(StoreTest, RunsWaitInTheOutboxWhileTheServerIsAwayAndAreFlushedOnce) {
    testing_support::TempHome home;
    const store::Outbox outbox(store::OutboxFolderOf(home.path()));
    std::string error;
    const store::StoredRun first = SampleRun(store::NewRunId());
    ASSERT_EQ(store::DeliverRun(url, outbox, first).problem, "");

    // With the server stopped, each DeliverRun fails to connect and keeps the run in the outbox.
    ASSERT_TRUE(server.Stop());
    std::vector<store::StoredRun> away;
    for (int i = 0; i < 3; ++i) {
        away.push_back(SampleRun(store::NewRunId()));
        const store::Delivery d = store::DeliverRun(url, outbox, away.back());
        EXPECT_FALSE(d.stored);
        EXPECT_TRUE(d.kept);
        // waiting counts the outbox including this run, so the first pass gives 1 and the third
        // gives 3.
        EXPECT_EQ(d.waiting, static_cast<std::size_t>(i + 1));
        // The delivery line must be a single line that names the server as unreachable.
        const std::string line = store::DeliveryLine(d, outbox);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_NE(line.find("unreachable"), std::string::npos) << line;
    }
    // Re-sent by hand meanwhile: the copy in the outbox must not double it.
    ASSERT_TRUE(server.Start());
    // A fresh connection, since the fixture's earlier sessions ended when the server stopped.
    store::Database again;
    ASSERT_TRUE(store::OpenForRuns(again, url, &error)) << error;
    ASSERT_EQ(store::StoreRun(again, away[0], &error), store::StoreOutcome::kStored) << error;
    const store::FlushReport flushed = store::FlushOutbox(again, outbox);
    // away[0] is already stored, so the flush sends two runs and finds one. That makes four runs
    // in all (the first plus three) and 36 step rows at nine each.
    EXPECT_EQ(flushed.sent, 2u);
    EXPECT_EQ(flushed.already, 1u);
    EXPECT_EQ(flushed.waiting, 0u);
    EXPECT_EQ(outbox.Count(), 0u);
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "4\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM steps"), "36\n");
}

// A run put straight into the outbox is flushed along when the next delivery reaches the database,
// so nothing is left waiting.
TEST_F(StoreTest, TheNextRunThatReachesTheDatabaseTakesTheWaitingOnesAlong) {
    testing_support::TempHome home;
    const store::Outbox outbox(store::OutboxFolderOf(home.path()));
    std::string error;
    ASSERT_TRUE(outbox.Put(SampleRun(store::NewRunId()), &error)) << error;
    const store::Delivery d = store::DeliverRun(url, outbox, SampleRun(store::NewRunId()));
    EXPECT_TRUE(d.stored);
    EXPECT_EQ(d.waiting, 0u);
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "2\n");
}

// Another session locks codes, so the delivery blocks inside its transaction after writing the run
// and step rows. The server is killed at that point, nothing of the run is committed, and the
// later flush stores it whole.
TEST_F(StoreTest, AServerKilledInTheMiddleOfARunStoresNothingOfItAndTakesItLater) {
    testing_support::TempHome home;
    const store::Outbox outbox(store::OutboxFolderOf(home.path()));
    // Another session holds the codes: the run waits there, its run row and steps written.
    store::Database holder;
    std::string error;
    ASSERT_TRUE(holder.Connect(url, &error)) << error;
    // ACCESS EXCLUSIVE blocks every access to codes until holder's transaction ends, and here only
    // the kill ends it.
    ASSERT_TRUE(holder.Run("BEGIN", &error) &&
                holder.Run("LOCK TABLE codes IN ACCESS EXCLUSIVE MODE", &error))
        << error;
    store::StoredRun run = SampleRun(store::NewRunId());
    // A code gives the run a row to write into codes, which is where it blocks.
    run.codes.push_back({"0031", "Registration"});
    store::Delivery delivery;
    // DeliverRun blocks, so it runs on its own thread. delivery and run are captured by reference
    // and read only after join.
    std::thread station([&] { delivery = store::DeliverRun(url, outbox, run); });
    const std::string waiting =
        "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'";
    // Polls up to 600 times at 10 ms, about six seconds, until exactly one session is waiting on a
    // lock, which is the station blocked on codes.
    for (int i = 0; i < 600 && Sql(waiting) != "1\n"; ++i) ::usleep(10000);
    ASSERT_EQ(Sql(waiting), "1\n");
    // An immediate stop skips a clean shutdown, so the station's open transaction is lost, never
    // committed.
    ASSERT_TRUE(server.Kill());
    station.join();
    EXPECT_FALSE(delivery.stored);
    EXPECT_TRUE(delivery.kept);
    EXPECT_EQ(delivery.problem.find('\n'), std::string::npos);

    ASSERT_TRUE(server.Start());
    // Zero rows after the restart show that the run and step rows written before the kill were
    // never committed.
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM steps"), "0\n");
    store::Database after;
    ASSERT_TRUE(store::OpenForRuns(after, url, &error)) << error;
    EXPECT_EQ(store::FlushOutbox(after, outbox).sent, 1u);
    EXPECT_EQ(Sql("SELECT count(*) FROM codes WHERE run_id = '" + run.origin.id + "'"), "1\n");
}

// Four forked processes each store 250 runs, each run sent twice. The totals then show nothing was
// lost or doubled.
TEST_F(StoreTest, FourStationsStoringAtOnceLoseAndDoubleNothing) {
    constexpr int kStations = 4, kRuns = 250;
    std::vector<pid_t> children;
    for (int s = 0; s < kStations; ++s) {
        // Each child is a separate process with its own connection opened below, as separate
        // stations would be.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each station sends each run twice: once, and again as after a lost answer.
            store::Database station;
            std::string error;
            // A failed open counts as one failure and skips the loop entirely.
            int failures = !store::OpenForRuns(station, url, &error);
            for (int r = 0; r < kRuns && failures == 0; ++r) {
                store::StoredRun run =
                    SampleRun(store::NewRunId(), "line-" + std::to_string(r % 3));
                run.imei = std::to_string(350000000000000LL + r);
                failures += store::StoreRun(station, run, &error) != store::StoreOutcome::kStored;
                failures +=
                    store::StoreRun(station, run, &error) != store::StoreOutcome::kAlreadyThere;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Exit code 0 means every first send was kStored and every resend was kAlreadyThere.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 4 stations times 250 runs gives 1000 distinct runs, and at nine steps each, 9000 step rows.
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "1000\n");
    EXPECT_EQ(Sql("SELECT count(DISTINCT id) FROM runs"), "1000\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM steps"), "9000\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM stations"), "3\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM devices"), "250\n");
    // The day's counts the report reads lost none of them either.
    EXPECT_EQ(Sql("SELECT sum(runs) FROM daily_runs"), "1000\n");
}

// Three cases are checked: an already current database, an empty one, and one left at version 1.
TEST_F(StoreTest, InitOnEmptyCurrentAndOlderSchemas) {
    const int ours = store::ProgramSchemaVersion();
    std::string error;
    std::vector<std::string> applied;
    // Current: a second init changes nothing.
    const std::string before = Sql("SELECT count(*) FROM pg_class");
    ASSERT_TRUE(store::InitSchema(db, &applied, &error)) << error;
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(Sql("SELECT count(*) FROM pg_class"), before);

    // Empty.
    const std::string empty_url = server.NewDatabase();
    store::Database empty;
    ASSERT_TRUE(empty.Connect(empty_url, &error)) << error;
    int version = -1;
    ASSERT_TRUE(store::DatabaseSchemaVersion(empty, &version, &error));
    // An empty database reads as version 0, and its problem text points to "db init".
    EXPECT_EQ(version, 0);
    EXPECT_NE(store::SchemaProblem(0).find("db init"), std::string::npos);
    ASSERT_TRUE(store::InitSchema(empty, &applied, &error)) << error;
    // Every migration is applied, and each one is named in applied.
    EXPECT_EQ(applied.size(), store::Migrations().size());

    // Older: only the first migration, as an earlier program left it, with a run in it.
    const std::string older_url = server.NewDatabase();
    store::Database older;
    ASSERT_TRUE(older.Connect(older_url, &error)) << error;
    // Builds version 1 by hand: the version table holding 1, then the first migration's SQL.
    ASSERT_TRUE(older.RunScript(std::string("CREATE TABLE modemdiag_schema (version integer "
                                            "PRIMARY KEY, applied timestamptz NOT NULL DEFAULT "
                                            "now()); INSERT INTO modemdiag_schema VALUES (1);") +
                                    store::Migrations().front().sql,
                                &error))
        << error;
    ASSERT_TRUE(store::DatabaseSchemaVersion(older, &version, &error));
    EXPECT_EQ(version, 1);
    EXPECT_NE(store::SchemaProblem(version).find("older"), std::string::npos);
    applied.clear();
    ASSERT_TRUE(store::InitSchema(older, &applied, &error)) << error;
    // All migrations but the first are applied, which ends at the program's own version.
    EXPECT_EQ(applied.size(), store::Migrations().size() - 1);
    ASSERT_TRUE(store::DatabaseSchemaVersion(older, &version, &error));
    EXPECT_EQ(version, ours);
}

// A schema version one above the program's means the run is kept in the outbox, and InitSchema
// refuses with a one-line message.
TEST_F(StoreTest, AProgramOlderThanTheSchemaStoresNothingAndSaysSoInOneLine) {
    Sql("INSERT INTO modemdiag_schema (version) VALUES (" +
        std::to_string(store::ProgramSchemaVersion() + 1) + "); SELECT 1");
    testing_support::TempHome home;
    const store::Outbox outbox(store::OutboxFolderOf(home.path()));
    const store::Delivery d = store::DeliverRun(url, outbox, SampleRun(store::NewRunId()));
    EXPECT_FALSE(d.stored);
    EXPECT_TRUE(d.kept);
    EXPECT_NE(d.problem.find("newer than this program's"), std::string::npos) << d.problem;
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "0\n");
    std::string error;
    std::vector<std::string> applied;
    EXPECT_FALSE(store::InitSchema(db, &applied, &error));
    EXPECT_NE(error.find("update modemdiag"), std::string::npos) << error;
}

}  // namespace
}  // namespace modemdiag
