// A database that cannot be used is told in one line, and the run waits in the outbox: a wrong
// password, an unknown host, a refused connection, and TLS with the right and a wrong root.
#include <cstdlib>
#include <fstream>

#include "store/run_store.h"
#include "tests/store/store_fixture.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::SampleRun;
using testing_support::StoreTest;

// Sets PGPASSFILE for one case and puts the test program's own back afterwards.
class PassFile {
public:
    explicit PassFile(const std::string& path) : saved_(std::getenv("PGPASSFILE")) {
        ::setenv("PGPASSFILE", path.c_str(), 1);
    }
    ~PassFile() { ::setenv("PGPASSFILE", saved_.c_str(), 1); }

private:
    std::string saved_;
};

TEST_F(StoreTest, EachRefusalIsOneLineAndTheRunWaits) {
    testing_support::TempHome home;
    const std::string wrong = home.path() + "/wrong-pgpass";
    std::ofstream(wrong) << "*:*:*:station:not-the-password\n";
    std::filesystem::permissions(wrong, std::filesystem::perms::owner_read);
    const struct {
        const char* name;
        std::string url;
        std::string passfile;
        const char* said;
    } cases[] = {
        {"wrong password", url, wrong, "refused the login"},
        {"unknown host", "postgresql://station@no-such-host.invalid/fleet", "", "unreachable"},
        {"refused connection", "postgresql://station@127.0.0.1:1/fleet", "", "unreachable"},
    };
    const store::Outbox outbox(store::OutboxFolderOf(home.path()));
    std::size_t waiting = 0;
    for (const auto& c : cases) {
        const PassFile pass(c.passfile.empty() ? server.passfile() : c.passfile);
        const store::Delivery d = store::DeliverRun(c.url, outbox, SampleRun(store::NewRunId()));
        EXPECT_FALSE(d.stored) << c.name;
        EXPECT_TRUE(d.kept) << c.name;
        EXPECT_EQ(d.waiting, ++waiting) << c.name;
        const std::string line = store::DeliveryLine(d, outbox);
        EXPECT_NE(line.find(c.said), std::string::npos) << c.name << ": " << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << c.name << ": " << line;
        EXPECT_EQ(line.find("station-secret"), std::string::npos) << line;
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "0\n");
}

TEST_F(StoreTest, TlsWithItsRootStoresTheRunAndWithAnotherRootIsRefused) {
    ASSERT_TRUE(server.EnableTls());
    const std::string host_url = server.Url(name, "localhost");
    testing_support::TempHome home;
    const store::Outbox outbox(store::OutboxFolderOf(home.path()));

    const std::string trusted =
        host_url + "?sslmode=verify-full&sslrootcert=" + server.folder() + "/root.crt";
    const store::Delivery stored = store::DeliverRun(trusted, outbox, SampleRun(store::NewRunId()));
    EXPECT_TRUE(stored.stored) << stored.problem;

    const std::string other =
        host_url + "?sslmode=verify-full&sslrootcert=" + server.folder() + "/other-root.crt";
    const store::Delivery refused = store::DeliverRun(other, outbox, SampleRun(store::NewRunId()));
    EXPECT_FALSE(refused.stored);
    EXPECT_TRUE(refused.kept);
    EXPECT_EQ(refused.waiting, 1u);
    const std::string line = store::DeliveryLine(refused, outbox);
    EXPECT_NE(line.find("TLS was refused"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(Sql("SELECT count(*) FROM runs"), "1\n");
}

}  // namespace
}  // namespace modemdiag
