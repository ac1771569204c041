// The bash completion as bash runs it: the completion file sourced, the words of a command line
// in COMP_WORDS (split as bash splits them, "--fault=sim" as "--fault" "=" "sim"), and the
// function the file registered for the program asked for its candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using Strings = std::vector<std::string>;

// "{dir}" in a word or a candidate: the test's folder.
std::string InFolder(std::string text, const std::string& folder) {
    // Only the first "{dir}" is replaced, 5 being its length; a second one would stay as it is.
    if (const auto at = text.find("{dir}"); at != std::string::npos) text.replace(at, 5, folder);
    return text;
}

// Each quote closes the quoting, adds an escaped quote and reopens it, so bash reads the word
// literally: it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The candidates for the last of `words`; words[0] is the program's name in the build.
Strings Complete(const Strings& words, const testing_support::TempHome& home) {
    std::string script =
        "source " +
        Quoted(std::string(MODEMDIAG_SOURCE_DIR) + "/packaging/completions/modemdiag.bash") +
        "\nCOMP_WORDS=(";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = InFolder(words[i], home.path());
        // words[0] becomes the build path so bash sees the program as it is run from the build.
        // The completion function is still looked up by the bare name in words[0], the name the
        // file registers.
        script += " " + Quoted(i == 0 ? std::string(MODEMDIAG_BINARY_DIR) + "/" + word : word);
    }
    // COMP_CWORD points at the last word, the one being completed. sed takes the function name
    // after -F from the output of complete -p. The function is called with no arguments and no
    // COMP_LINE, so only COMP_WORDS and COMP_CWORD inform it. printf prints one candidate per
    // line.
    script += " )\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\nfunction=$(complete -p " +
              words[0] +
              " | sed -n 's/.* -F \\([^ ]*\\) .*/\\1/p')\n"
              "\"$function\"\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // The temporary stream is flushed and closed at the end of the statement, before bash starts.
    std::ofstream(home.path() + "/complete.sh") << script;
    testing_support::ProgramStart start{{"/bin/bash", home.path() + "/complete.sh"}};
    start.out_file = home.path() + "/candidates";
    start.err_file = home.path() + "/err";
    // The exit status is not checked: candidates come only from stdout, and stderr is kept for the
    // failure messages.
    testing_support::Finish(testing_support::Start(start), std::chrono::seconds(30));
    Strings candidates;
    std::istringstream lines(home.Read("candidates"));
    for (std::string line; std::getline(lines, line);) {
        // Empty lines are dropped because printf prints one empty line when COMPREPLY is empty, so
        // no candidates gives an empty list.
        if (!line.empty()) candidates.push_back(line);
    }
    return candidates;
}

struct CompletionCase {
    const char* name;
    Strings words;     // the last one is the word being completed
    Strings offered;   // among the candidates
    Strings left_out;  // not among them
};

// Words with "{dir}/tty" or "{dir}/rep" rely on the files the test makes. A lone "=" word stands
// where bash splits an option from its value.
const CompletionCase kCases[] = {
    {"Commands", {"modemdiag", "r"}, {"run"}, {"ports", "--demo"}},
    {"ProfileCommand", {"modemdiag", "p"}, {"ports", "profile"}, {"run"}},
    {"ProfileActions", {"modemdiag", "profile", "m"}, {"make"}, {"diff"}},
    {"OptionsOfProfile", {"modemdiag", "profile", "make", "--"}, {"--name", "--home"}, {"--port"}},
    {"OptionsOfRunWithProfiles",
     {"modemdiag", "run", "--profile"},
     {"--profile", "--profile-strict"},
     {}},
    {"OptionsOfTheWindow", {"modemdiag", "--d"}, {"--demo"}, {"run"}},
    {"OptionsOfRun", {"modemdiag", "run", "--pa"}, {"--password", "--password-file"}, {"--port"}},
    {"OptionsOfPorts",
     {"modemdiag", "ports", "--"},
     {"--map", "--version", "--help"},
     {"--number"}},
    {"ComNames", {"modemdiag", "run", "--port", "COM1"}, {"COM1", "COM10", "COM19"}, {"COM2"}},
    {"DevicesOnceAPathIsBegun",
     {"modemdiag", "run", "--cd-port", "{dir}/tty"},
     {"{dir}/ttyUSB7"},
     {"COM1"}},
    {"MapNumbersThenDevices", {"modemdiag", "ports", "--map", "COM2"}, {"COM2=", "COM29="}, {}},
    {"TheDeviceOfAMap",
     {"modemdiag", "configure", "--map", "COM3", "=", "{dir}/tty"},
     {"{dir}/ttyUSB7"},
     {}},
    {"Faults", {"modemdiag", "run", "--fault", "lte"}, {"lte-only"}, {"roaming"}},
    {"FaultsOfTheWindow", {"modemdiag", "--fault", "sim-"}, {"sim-pin", "sim-not-ready"}, {}},
    {"Files", {"modemdiag", "run", "--json", "{dir}/rep"}, {"{dir}/report.json"}, {}},
    {"NothingToOfferForANumber", {"modemdiag", "run", "--number", ""}, {}, {"COM1", "run"}},
    {"OptionsOfTheSimulator", {"modemsim", "--ve"}, {"--verbose", "--version"}, {}},
    {"FaultsAfterEquals", {"modemsim", "--fault", "=", "sim-"}, {"sim-pin", "sim-not-ready"}, {}},
    {"TheSimulatorsLinkAfterEquals",
     {"modemsim", "--dut", "=", "{dir}/tty"},
     {"{dir}/ttyUSB7"},
     {}},
    {"DatabaseCommands", {"modemdiag", "d"}, {"db"}, {"run"}},
    {"CommandsOfDb", {"modemdiag", "db", ""}, {"init", "flush", "report"}, {"run", "--db"}},
    {"OptionsOfDbReport",
     {"modemdiag", "db", "report", "--s"},
     {"--since", "--station"},
     {"--port", "--demo"}},
    {"LogsToIngest", {"modemdiag", "ingest", "{dir}/rep"}, {"{dir}/report.json"}, {}},
    {"NothingToOfferForAUrl", {"modemdiag", "run", "--db", ""}, {}, {"COM1", "run"}},
};

class ShellCompletionTest : public testing::TestWithParam<CompletionCase> {};

TEST_P(ShellCompletionTest, OffersWhatTheWordCanBe) {
    if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "no bash";
    const CompletionCase& c = GetParam();
    testing_support::TempHome home;
    // Each one-byte file gives path completion something to find: ttyUSB7 for "{dir}/tty" and
    // report.json for "{dir}/rep".
    std::ofstream(home.path() + "/ttyUSB7").put('\0');
    std::ofstream(home.path() + "/report.json").put('\0');
    const Strings candidates = Complete(c.words, home);
    // The expected text gets the same folder substitution as the words, so "{dir}/ttyUSB7" matches
    // the real path.
    const auto has = [&](const std::string& text) {
        return std::find(candidates.begin(), candidates.end(), InFolder(text, home.path())) !=
               candidates.end();
    };
    for (const std::string& text : c.offered)
        EXPECT_TRUE(has(text)) << text << "\n" << home.Read("err");
    for (const std::string& text : c.left_out) EXPECT_FALSE(has(text)) << text;
    // An empty offered list means the case wants no candidates at all, which is stricter than its
    // left_out list alone.
    if (c.offered.empty()) {
        EXPECT_EQ(candidates, Strings{});
    }
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const CompletionCase& row, std::ostream* os) { *os << row.name; }
// Each instance is named after its case, so a failure reads as a case name such as Faults.
INSTANTIATE_TEST_SUITE_P(Bash, ShellCompletionTest, testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
