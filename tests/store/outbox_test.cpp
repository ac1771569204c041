// The outbox keeps a run whole and every byte of its log; the texts a column cannot hold and
// the URLs that carry a password are caught before they reach the database.
#include "store/outbox.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/database.h"
#include "tests/store/store_fixture.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::SampleRun;

TEST(OutboxTest, ARunComesBackWholeWithEveryByteOfItsLog) {
    testing_support::TempHome home;
    const store::Outbox outbox(store::OutboxFolderOf(home.path()));
    store::StoredRun run = SampleRun(store::NewRunId());
    // What a modem may put in a log: NUL, a lone CR, LF, bytes that are not UTF-8.
    run.log = *run.log + std::string("\0\r\n\xFF\xFE line\n", 12);
    run.imei =
        "35\xFF"
        "1234";
    std::string error;
    ASSERT_TRUE(outbox.Put(run, &error)) << error;
    const store::StoredRun second = SampleRun(store::NewRunId());
    ASSERT_TRUE(outbox.Put(second, &error)) << error;

    const std::vector<std::string> files = outbox.Files();
    ASSERT_EQ(files.size(), 2u);
    store::StoredRun back;
    ASSERT_TRUE(outbox.Read(files[0], &back, &error)) << error;
    EXPECT_EQ(back.origin.id, run.origin.id);
    EXPECT_EQ(back.log, run.log);
    EXPECT_EQ(back.report, run.report);
    EXPECT_EQ(back.steps.size(), run.steps.size());
    EXPECT_EQ(back.codes.size(), run.codes.size());
    EXPECT_EQ(back.origin.started, run.origin.started);
    ASSERT_TRUE(outbox.Read(files[1], &back, &error)) << error;
    EXPECT_EQ(back.origin.id, second.origin.id);
}

TEST(OutboxTest, AFileCutShortIsNoRun) {
    const std::string text = store::OutboxText(SampleRun(store::NewRunId()));
    store::StoredRun run;
    std::string error;
    EXPECT_TRUE(store::ReadOutboxText(text, &run, &error)) << error;
    EXPECT_FALSE(store::ReadOutboxText(text.substr(0, text.size() - 1), &run, &error));
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
    EXPECT_FALSE(store::ReadOutboxText(text.substr(0, 40), &run, &error));
}

TEST(OutboxTest, AMissingFolderHoldsNoRun) {
    EXPECT_TRUE(store::Outbox("/nonexistent/Outbox").Files().empty());
}

TEST(ValidTextTest, OnlyWhatATextColumnHoldsIsKept) {
    const struct {
        std::string given, kept;
    } cases[] = {
        {"SIM800 R14.18", "SIM800 R14.18"},
        {"Telefónica", "Telefónica"},
        {std::string("a\0b", 3),
         "a\xEF\xBF\xBD"
         "b"},
        {"\xFF"
         "x",
         "\xEF\xBF\xBD"
         "x"},
        {"\xC3", "\xEF\xBF\xBD"},                                  // cut short
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF0\x9F\x93\xB6", "\xF0\x9F\x93\xB6"},                  // four bytes
    };
    for (const auto& c : cases) EXPECT_EQ(store::ValidText(c.given), c.kept) << c.given;
}

TEST(DatabaseUrlTest, APasswordInTheUrlIsRefused) {
    const struct {
        const char* url;
        bool refused;
    } cases[] = {
        {"postgresql://station@db.plant/fleet", false},
        {"postgresql://station@db.plant/fleet?sslmode=verify-full&sslrootcert=/etc/root.crt",
         false},
        {"host=db.plant dbname=fleet user=station", false},
        {"postgresql://station:secret@db.plant/fleet", true},
        {"postgresql://station@db.plant/fleet?password=secret", true},
        {"host=db.plant password=secret", true},
    };
    for (const auto& c : cases) {
        const std::string problem = store::UrlProblem(c.url);
        EXPECT_EQ(!problem.empty(), c.refused) << c.url << ": " << problem;
        EXPECT_EQ(problem.find("secret"), std::string::npos) << problem;
    }
    EXPECT_NE(store::UrlProblem("postgresql://[broken").find("not a PostgreSQL"),
              std::string::npos);
}

}  // namespace
}  // namespace modemdiag
