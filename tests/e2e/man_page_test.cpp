// The manual pages against the programs: every option a program's --help lists is described in
// its page's OPTIONS, and every option described there is one the program knows. Both sides
// are read, so the test speaks only of a real mismatch.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using Names = std::set<std::string>;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The long options named in the heads of the OPTIONS section's tagged paragraphs: the line
// after each .TP, "\-\-" being how a page writes "--".
Names OptionsOfThePage(const std::string& page) {
    Names names;
    std::istringstream lines(page);
    std::string line;
    bool in_options = false, head_next = false;
    const std::regex option(R"(\\-\\-([a-z][a-z\\-]*))");
    while (std::getline(lines, line)) {
        if (line.starts_with(".SH")) in_options = line == ".SH OPTIONS";
        if (!in_options) continue;
        if (line.starts_with(".TP")) {
            head_next = true;
            continue;
        }
        if (!head_next) continue;
        head_next = false;
        for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
            std::string name = (*it)[1];
            std::size_t at;
            while ((at = name.find("\\-")) != std::string::npos) name.replace(at, 2, "-");
            names.insert("--" + name);
        }
    }
    return names;
}

// The options of a usage text: the lines that start with blanks and an option ("  --port COMn",
// "  -h, --help").
Names OptionsOfTheHelp(const std::string& help) {
    Names names;
    std::istringstream lines(help);
    std::string line;
    const std::regex option(R"(^ +(?:-[a-z], )?(--[a-z][a-z-]*))");
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, option)) names.insert(match[1]);
    }
    return names;
}

std::string Help(const std::string& program, const std::vector<std::string>& command) {
    testing_support::TempHome home;
    testing_support::ProgramStart start{{std::string(MODEMDIAG_BINARY_DIR) + "/" + program}};
    start.args.insert(start.args.end(), command.begin(), command.end());
    start.args.push_back("--help");
    start.env = {{"DISPLAY", std::nullopt}, {"HOME", home.path()}};
    start.out_file = home.path() + "/out";
    const auto ending =
        testing_support::Finish(testing_support::Start(start), std::chrono::seconds(30));
    EXPECT_TRUE(ending.exited && ending.code == 0) << program << " --help";
    return home.Read("out");
}

std::string Listed(const Names& names) {
    std::string text;
    for (const std::string& name : names) text += " " + name;
    return text;
}

struct PageCase {
    const char* page;
    const char* program;
    std::vector<std::vector<std::string>> commands;  // each command's --help is read
};

const PageCase kPages[] = {
    {"modemdiag",
     "modemdiag",
     {{},
      {"run"},
      {"configure"},
      {"ports"},
      {"line"},
      {"db", "init"},
      {"db", "flush"},
      {"db", "report"},
      {"ingest"},
      {"profile"}}},
    {"modemsim", "modemsim", {{}}},
};

TEST(ManPageTest, DescribesExactlyTheOptionsOfThePrograms) {
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(c.page);
        const Names documented = OptionsOfThePage(
            ReadFile(std::string(MODEMDIAG_SOURCE_DIR) + "/docs/man/" + c.page + ".1.in"));
        Names known;
        for (const auto& command : c.commands)
            known.merge(OptionsOfTheHelp(Help(c.program, command)));
        ASSERT_FALSE(known.empty());
        Names undocumented, unknown;
        for (const std::string& name : known) {
            if (!documented.contains(name)) undocumented.insert(name);
        }
        for (const std::string& name : documented) {
            if (!known.contains(name)) unknown.insert(name);
        }
        EXPECT_TRUE(undocumented.empty()) << "not in the page's OPTIONS:" << Listed(undocumented);
        EXPECT_TRUE(unknown.empty()) << "in the page but in no --help:" << Listed(unknown);
    }
}

// The pages as the build gives them, formatted by man: groff says nothing against them.
TEST(ManPageTest, FormatsWithoutWarnings) {
    for (const char* page : {"modemdiag.1", "modemsim.1"}) {
        SCOPED_TRACE(page);
        testing_support::TempHome home;
        testing_support::ProgramStart start{{"/usr/bin/man", "--warnings", "-l",
                                             std::string(MODEMDIAG_BINARY_DIR) + "/man/" + page}};
        start.env = {{"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", std::nullopt}};
        start.out_file = home.path() + "/out";
        start.err_file = home.path() + "/err";
        const auto ending =
            testing_support::Finish(testing_support::Start(start), std::chrono::seconds(60));
        EXPECT_TRUE(ending.exited && ending.code == 0) << home.Read("err");
        EXPECT_EQ(home.Read("err"), "");
        EXPECT_NE(home.Read("out").find("OPTIONS"), std::string::npos);
    }
}

}  // namespace
}  // namespace modemdiag
