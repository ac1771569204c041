// The window with the database saved in its settings: the run its screenshot tour makes is stored
// under the saved station's name, with the window started afresh (Qt's offscreen platform).
#include <fstream>

#include "tests/store/store_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::StoreTest;

TEST_F(StoreTest, TheWindowStoresItsRunInTheDatabaseItsSettingsName) {
    testing_support::TempHome home;
    std::ofstream(home.path() + "/modemdiag.ini")
        << "[database]\nurl=" << url << "\nstation=line-window\n";
    testing_support::ProgramStart start;
    start.args = {std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag", "--demo", "--home",
                  home.path()};
    start.env = {{"QT_QPA_PLATFORM", "offscreen"},
                 {"MODEMDIAG_SCREENSHOT_DIR", home.path() + "/shots"},
                 {"MODEMDIAG_DB", std::nullopt}};
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    const auto ending =
        testing_support::Finish(testing_support::Start(start), std::chrono::seconds(300));
    EXPECT_TRUE(ending.exited && ending.code == 0) << home.Read("err");
    EXPECT_EQ(Sql("SELECT s.name || ' ' || r.passed FROM runs r JOIN stations s ON "
                  "s.id = r.station_id"),
              "line-window true\n")
        << home.Read("err");
    EXPECT_EQ(Sql("SELECT report->'steps'->0->>'verdict' FROM runs"), "pass\n");
}

}  // namespace
}  // namespace modemdiag
