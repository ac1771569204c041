// Which folder becomes the program's home, and how a new home is given its command files.
#include "runs/program_home.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace modemdiag {
namespace {

namespace fs = std::filesystem;

// Each test gets a scratch root holding an empty exe folder and a defaults folder. The defaults
// folder contains the two seed files whose contents a new home receives.
class ProgramHomeTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "program_home_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/exe");
        fs::create_directories(root_ + "/defaults");
        Put("defaults/Set0.txt", "AT+CGMR\r\n");
        Put("defaults/UDSet.txt", "AT+IPR=115200\r\n");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::string At(const std::string& name) const { return root_ + "/" + name; }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(At(name), std::ios::binary) << bytes;
    }
    std::string Bytes(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    HomeInputs Inputs() const {
        // Points the executable, XDG data and defaults folders into the scratch root. home_option
        // and home_env stay empty unless a test sets them.
        return {.exe_dir = At("exe"), .xdg_data_home = At("xdg"), .defaults_dir = At("defaults")};
    }
    // Checks that exactly one of home and error is non-empty, so every call either finds a home or
    // says why it could not.
    std::string Resolve(const HomeInputs& in) {
        std::string error;
        std::string home = ResolveProgramHome(in, &error);
        EXPECT_EQ(error.empty(), !home.empty()) << error;
        return home;
    }

    std::string root_;
};

TEST_F(ProgramHomeTest, TheFirstChoiceThatAppliesWins) {
    struct PrecedenceCase {
        const char* name;
        const char* option;
        const char* env;
        bool portable;  // the executable's folder holds LogSet/
        bool has_xdg;
        const char* home;  // under the scratch folder; empty when no home can be found
    };
    // The order of choices is: the option, then the environment value, then an exe folder holding
    // LogSet/, then the XDG data home plus "modemdiag". A trailing separator on the option is
    // dropped.
    const PrecedenceCase cases[] = {
        {"OptionWinsOverEverything", "opt", "env", true, true, "opt"},
        {"OptionWithTrailingSeparator", "opt/", "", false, true, "opt"},
        {"EnvironmentBeforeThePortableFolder", "", "env", true, true, "env"},
        {"PortableFolderBeforeXdg", "", "", true, true, "exe"},
        {"XdgWithoutPortableFolder", "", "", false, true, "xdg/modemdiag"},
        {"NothingUsable", "", "", false, false, ""},
    };
    for (const PrecedenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row may have made exe/LogSet or a seeded home, which would change this row's
        // result. Each row therefore starts with a fresh scratch root.
        TearDown();  // a fresh scratch folder for each row
        SetUp();
        HomeInputs in = Inputs();
        if (*c.option != '\0') in.home_option = At(c.option);
        if (*c.env != '\0') in.home_env = At(c.env);
        if (c.portable) fs::create_directories(At("exe/LogSet"));
        // Clearing xdg_data_home removes the last fallback. With no option, environment value or
        // portable folder, the result is empty and an error is expected.
        if (!c.has_xdg) in.xdg_data_home.clear();
        const std::string expected = *c.home == '\0' ? "" : At(c.home);
        EXPECT_EQ(Resolve(in), expected);
    }
}

// A portable home is used unseeded: neither LogTst nor the seed files are created.
TEST_F(ProgramHomeTest, ThePortableFolderIsUsedAsItIs) {
    fs::create_directories(At("exe/LogSet"));
    EXPECT_EQ(Resolve(Inputs()), At("exe"));
    EXPECT_FALSE(fs::exists(At("exe/LogTst")));
    EXPECT_FALSE(fs::exists(At("exe/LogSet/Set0.txt")));
}

TEST_F(ProgramHomeTest, ANewHomeIsSeededOnceAndKeepsTheOperatorsFiles) {
    const std::string home = Resolve(Inputs());
    ASSERT_EQ(home, At("xdg/modemdiag"));
    EXPECT_TRUE(fs::is_directory(home + "/LogTst"));
    const ProgramPaths paths = ProgramPathsOf(home);
    EXPECT_EQ(Bytes(paths.sQueryFile), "AT+CGMR\r\n");
    EXPECT_EQ(Bytes(paths.sUserCmdFile), "AT+IPR=115200\r\n");

    // On the second resolve the existing files are kept. Both the operator's edit and the older
    // default survive.
    std::ofstream(paths.sUserCmdFile, std::ios::binary) << "AT+IPR=9600\r\n";
    Put("defaults/Set0.txt", "AT+CGSN\r\n");  // a newer default does not replace the file
    EXPECT_EQ(Resolve(Inputs()), home);
    EXPECT_EQ(Bytes(paths.sQueryFile), "AT+CGMR\r\n");
    EXPECT_EQ(Bytes(paths.sUserCmdFile), "AT+IPR=9600\r\n");
}

// Each seed file is checked separately. The present UDSet.txt is kept, and the missing
// LogSet/Set0.txt is copied.
TEST_F(ProgramHomeTest, AnExplicitHomeGetsOnlyTheFilesItLacks) {
    fs::create_directories(At("mine/UDSet"));
    Put("mine/UDSet/UDSet.txt", "ATE0\r\n");
    HomeInputs in = Inputs();
    in.home_option = At("mine");
    EXPECT_EQ(Resolve(in), At("mine"));
    EXPECT_EQ(Bytes(At("mine/UDSet/UDSet.txt")), "ATE0\r\n");
    EXPECT_EQ(Bytes(At("mine/LogSet/Set0.txt")), "AT+CGMR\r\n");
}

// A missing defaults folder is not an error. The home's folders are still made; only the seed
// files are absent.
TEST_F(ProgramHomeTest, MissingDefaultsLeaveTheHomeUsable) {
    HomeInputs in = Inputs();
    in.defaults_dir = At("no-defaults");
    const std::string home = Resolve(in);
    ASSERT_EQ(home, At("xdg/modemdiag"));
    EXPECT_TRUE(fs::is_directory(home + "/LogSet"));
    EXPECT_FALSE(fs::exists(home + "/LogSet/Set0.txt"));
}

TEST_F(ProgramHomeTest, AFileInPlaceOfTheHomeIsAnError) {
    Put("taken", "");
    HomeInputs in = Inputs();
    in.home_env = At("taken");
    std::string error;
    // Resolution fails with a message even though an XDG home was available, so a bad choice does
    // not fall through to the next one.
    EXPECT_EQ(ResolveProgramHome(in, &error), "");
    EXPECT_NE(error, "");
}

TEST(ProgramHomeXdgTest, UsesOnlyAbsolutePaths) {
    struct XdgCase {
        const char* name;
        const char* xdg;
        const char* home;
        const char* result;
    };
    // An absolute XDG value is used as is. Otherwise the result is home plus "/.local/share". If
    // home is empty or relative, the result is empty.
    const XdgCase cases[] = {
        {"XdgSet", "/data", "/home/op", "/data"},
        {"XdgUnset", "", "/home/op", "/home/op/.local/share"},
        {"XdgRelativeIsIgnored", "data", "/home/op", "/home/op/.local/share"},
        {"NeitherSet", "", "", ""},
        {"HomeRelative", "", "op", ""},
    };
    for (const XdgCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XdgDataHome(c.xdg, c.home), c.result);
    }
}

// The build tree holds its shipped files beside the program; an installed program finds them in
// the data folder and the guide in the documentation folder, wherever the installation's prefix
// is.
TEST_F(ProgramHomeTest, FindsTheShippedFilesBesideTheProgramOrInTheDataFolder) {
    fs::create_directories(At("tree/defaults"));
    // tree/defaults exists beside the program, so the build-tree layout is chosen and the two
    // relative folders go unused.
    const ShippedFiles tree = ShippedFilesOf(At("tree"), "../share/modemdiag", "../share/doc/x");
    EXPECT_EQ(tree.defaults_dir, At("tree/defaults"));
    EXPECT_EQ(tree.demo_dir, At("tree/demo"));
    EXPECT_EQ(tree.guide, At("tree/User Guide.pdf"));

    fs::create_directories(At("usr/bin"));
    // With no defaults folder beside the program, the relative folders are joined to usr/bin and
    // ".." is resolved. For example, usr/bin/../share/modemdiag becomes usr/share/modemdiag.
    const ShippedFiles installed =
        ShippedFilesOf(At("usr/bin"), "../share/modemdiag", "../share/doc/modemdiag");
    EXPECT_EQ(installed.defaults_dir, At("usr/share/modemdiag"));
    EXPECT_EQ(installed.demo_dir, At("usr/share/modemdiag/demo"));
    EXPECT_EQ(installed.guide, At("usr/share/doc/modemdiag/User Guide.pdf"));
}

}  // namespace
}  // namespace modemdiag
