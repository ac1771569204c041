// A fresh database with the schema on the test program's server, and runs to store in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "diagnosis/diagnosis.h"
#include "runs/log_format.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/stored_run.h"
#include "tests/support/file_text.h"
#include "tests/support/pg_server.h"

namespace modemdiag::testing_support {

// The log of a passing run, as the program wrote it.
inline std::string GoldenLog() {
    return FileText(std::string(MODEMDIAG_SOURCE_DIR) + "/tests/runs/golden/passing_run.log");
}

// A station's run made from the golden log, under `id`, with a report naming it.
inline store::StoredRun SampleRun(const std::string& id, const std::string& station = "line-1") {
    RunRecord record;
    std::string error;
    const std::string log = GoldenLog();
    EXPECT_TRUE(ReadLog(log, &record, &error)) << error;
    record.log.written = record.log.saved = true;
    store::RunOrigin origin{id,
                            station,
                            "host-a",
                            "COM1",
                            "/dev/ttyUSB0",
                            "2024-05-06T10:00:00+02:00",
                            "2024-05-06T10:01:00+02:00",
                            "1.0.1",
                            0};
    return store::StoredRunOf(record, diagnosis::Diagnose(record), origin,
                              R"({"program":"modemdiag","id":")" + id + R"("})", log);
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.started()) GTEST_SKIP() << "no PostgreSQL server: " << server.why_not();
        url = server.NewDatabase();
        name = url.substr(url.rfind('/') + 1);
        std::string error;
        std::vector<std::string> applied;
        ASSERT_TRUE(db.Connect(url, &error)) << error;
        ASSERT_TRUE(store::InitSchema(db, &applied, &error)) << error;
    }
    std::string Sql(const std::string& sql) const { return server.Sql(name, sql); }

    PgServer& server = PgServer::Shared();
    std::string url, name;
    store::Database db;
};

}  // namespace modemdiag::testing_support
