// A run's settings held against a profile made from a good one: real modems' answers, one
// setting changed at a time, found as exactly that difference and explained.
#include <gtest/gtest.h>

#include "profile/comparison.h"
#include "profile/explanations.h"

namespace modemdiag::profile {
namespace {

// A settings section as a run files it: each command's echo, then the modem's answer.
std::string Section(const std::vector<std::pair<std::string, std::string>>& exchanges) {
    std::string text;
    // The command and its answer are joined by a lone "\r", the carriage return that ends a typed
    // command, and the answer keeps its own "\r\n" framing, so each answer follows its echo with
    // no other separator.
    for (const auto& [command, answer] : exchanges) text += command + "\r" + answer;
    return text;
}

// Only the final result row is marked as passed, and every other step keeps its default verdict;
// records built this way are what MakeProfile is given as good runs throughout this file.
RunRecord GoodRun(std::string settings_log) {
    RunRecord record;
    record.settings_log = std::move(settings_log);
    record.steps[kResultRows - 1].verdict = Verdict::kPass;
    return record;
}

// One modem's answer to one command, both as it came from the good unit and with a single setting
// changed. expected and got are the parts of the answer the difference must report, and setting is
// the key whose explanation must be attached.
struct ChangedSetting {
    const char* modem;
    const char* command;
    const char* good;     // the good modem's answer
    const char* changed;  // the same modem with one setting changed
    const char *expected, *got;
    const char* setting;  // whose explanation is given
};

// The answers come in several layouts: one setting per line, settings split by "; " on one line,
// settings run together with spaces, a value with the key glued on, and plain one-line queries.
// The expected and got values show how each is cut: "S0: 0" reports "0", but "E1" reports "E1" and
// "+IPR:115200" keeps its key.
const ChangedSetting kChanged[] = {
    {"SIMCom SIM800L", "AT&V",
     "\r\nDEFAULT PROFILE\r\nS0: 0\r\nS3: 13\r\nS4: 10\r\nS5: 8\r\nV: 1\r\nE: 1\r\nQ: 0\r\n"
     "&C: 1\r\n&D: 1\r\n+IPR: 0\r\n+IFC: 0,0\r\n\r\nOK\r\n",
     "\r\nDEFAULT PROFILE\r\nS0: 1\r\nS3: 13\r\nS4: 10\r\nS5: 8\r\nV: 1\r\nE: 1\r\nQ: 0\r\n"
     "&C: 1\r\n&D: 1\r\n+IPR: 0\r\n+IFC: 0,0\r\n\r\nOK\r\n",
     "0", "1", "S0"},
    {"Quectel M95", "AT&V",
     "\r\nACTIVE PROFILE:\r\n&C: 1; &D: 2; &F: 0; &W: 0; E: 1; L: 0; M: 0; Q: 0; V: 1; X: 4; "
     "Z: 0; S0: 0; S3: 13; S4: 10; S5: 8; +IFC: 2,2; +IPR: 0\r\n\r\nOK\r\n",
     "\r\nACTIVE PROFILE:\r\n&C: 1; &D: 0; &F: 0; &W: 0; E: 1; L: 0; M: 0; Q: 0; V: 1; X: 4; "
     "Z: 0; S0: 0; S3: 13; S4: 10; S5: 8; +IFC: 2,2; +IPR: 0\r\n\r\nOK\r\n",
     "2", "0", "&D"},
    {"Siemens MC35i", "AT&V",
     "\r\nACTIVE PROFILE:\r\nE1 Q0 V1 X4 &C1 &D2 &S0 \\Q0 \\V1\r\nS0:000 S3:013 S4:010 "
     "S5:008 S6:000 S7:060 S8:000 S10:002\r\n+CR: 0\r\n+IFC: 2,2\r\n+IPR: 0\r\n\r\nOK\r\n",
     "\r\nACTIVE PROFILE:\r\nE0 Q0 V1 X4 &C1 &D2 &S0 \\Q0 \\V1\r\nS0:000 S3:013 S4:010 "
     "S5:008 S6:000 S7:060 S8:000 S10:002\r\n+CR: 0\r\n+IFC: 2,2\r\n+IPR: 0\r\n\r\nOK\r\n",
     "E1", "E0", "E"},
    {"Wavecom M1306B", "AT&V",
     "\r\nQ:0 V:1 S0:000 S2:043 S3:013 S4:010 S5:008\r\n+CR:0 +CRC:0 +CMEE:0 +CBST:0,0,1\r\n"
     "&C:1 &D:2 %C:0 +IPR:115200 +ICF:3,4 +IFC:2,2\r\n\r\nOK\r\n",
     "\r\nQ:0 V:1 S0:000 S2:043 S3:013 S4:010 S5:008\r\n+CR:0 +CRC:0 +CMEE:0 +CBST:0,0,1\r\n"
     "&C:1 &D:2 %C:0 +IPR:9600 +ICF:3,4 +IFC:2,2\r\n\r\nOK\r\n",
     "+IPR:115200", "+IPR:9600", "+IPR"},
    {"SIMCom SIM800L", "AT+CSCA?", "\r\n+CSCA: \"+447785016005\",145\r\n\r\nOK\r\n",
     "\r\n+CSCA: \"+447958879879\",145\r\n\r\nOK\r\n", "\"+447785016005\",145",
     "\"+447958879879\",145", "+CSCA"},
    {"Quectel EC25", "AT+CGDCONT?",
     "\r\n+CGDCONT: 1,\"IP\",\"internet\",\"0.0.0.0\",0,0,0,0\r\n\r\nOK\r\n",
     "\r\n+CGDCONT: 1,\"IP\",\"wap.example\",\"0.0.0.0\",0,0,0,0\r\n\r\nOK\r\n",
     "1,\"IP\",\"internet\",\"0.0.0.0\",0,0,0,0", "1,\"IP\",\"wap.example\",\"0.0.0.0\",0,0,0,0",
     "+CGDCONT"},
    {"Huawei E1752", "AT^SYSCFG?", "\r\n^SYSCFG:2,2,3FFFFFFF,1,2\r\n\r\nOK\r\n",
     "\r\n^SYSCFG:13,1,3FFFFFFF,1,2\r\n\r\nOK\r\n", "^SYSCFG:2,2,3FFFFFFF,1,2",
     "^SYSCFG:13,1,3FFFFFFF,1,2", "^SYSCFG"},
    {"SIMCom SIM7600", "AT+CNMP?", "\r\n+CNMP: 2\r\n\r\nOK\r\n", "\r\n+CNMP: 38\r\n\r\nOK\r\n", "2",
     "38", "+CNMP"},
    {"u-blox SARA-G450", "AT+IFC?", "\r\n+IFC: 2,2\r\n\r\nOK\r\n", "\r\n+IFC: 0,0\r\n\r\nOK\r\n",
     "2,2", "0,0", "+IFC"},
};

// For each case a profile is made from one good run. The same log must give no difference at all,
// and the changed log must give exactly one kDiffers entry carrying that setting's nonempty
// explanation, which makes Failed true.
TEST(SettingsCheckTest, OneChangedSettingIsFoundAsExactlyThatDifferenceAndExplained) {
    for (const ChangedSetting& c : kChanged) {
        SCOPED_TRACE(std::string(c.modem) + " " + c.command);
        // A maker and a model section come before the setting in every log, so the profile always
        // holds more than one command and the check has to single out the changed one.
        const std::string identity = Section(
            {{"AT+CGMI", "\r\nMAKER\r\n\r\nOK\r\n"}, {"ATI", "\r\nMODEL R1\r\n\r\nOK\r\n"}});
        const Profile profile =
            MakeProfile("good", {GoodRun(identity + Section({{c.command, c.good}}))});
        const SettingsCheck same =
            CompareSettings(profile, identity + Section({{c.command, c.good}}));
        EXPECT_TRUE(same.differences.empty());
        const SettingsCheck check =
            CompareSettings(profile, identity + Section({{c.command, c.changed}}));
        ASSERT_EQ(check.differences.size(), 1u);
        const Difference& d = check.differences.front();
        EXPECT_EQ(d.kind, DifferenceKind::kDiffers);
        EXPECT_EQ(d.command, c.command);
        EXPECT_EQ(d.expected, c.expected);
        EXPECT_EQ(d.got, c.got);
        EXPECT_EQ(d.explanation, SettingExplanation(c.setting));
        EXPECT_FALSE(d.explanation.empty());
        EXPECT_TRUE(Failed(check));
    }
}

// Two good runs that differ only in the first line of three commands must turn just those lines
// into kVaries, while the OK lines and the other commands stay kSame.
TEST(SettingsCheckTest, GoodLogsThatDifferMakeVaryingLinesAndNothingElse) {
    // Two SIM800L units: their serial numbers, clocks and signal differ, nothing else does.
    const auto unit = [](const char* imei, const char* clock, const char* csq) {
        return GoodRun(
            Section({{"AT+CGMI", "\r\nSIMCOM_Ltd\r\n\r\nOK\r\n"},
                     {"AT+CGSN", std::string("\r\n") + imei + "\r\n\r\nOK\r\n"},
                     {"AT+CCLK?", std::string("\r\n+CCLK: \"") + clock + "\"\r\n\r\nOK\r\n"},
                     {"AT+CSQ", std::string("\r\n+CSQ: ") + csq + "\r\n\r\nOK\r\n"},
                     {"AT+CSCA?", "\r\n+CSCA: \"+447785016005\",145\r\n\r\nOK\r\n"}}));
    };
    const Profile profile =
        MakeProfile("sim800l", {unit("868345037362511", "24/05/21,14:03:07+04", "21,0"),
                                unit("868345037390587", "24/05/22,09:11:52+04", "18,0")});
    // Five commands give five answers, each of two lines: the value line and the final OK.
    ASSERT_EQ(profile.answers.size(), 5u);
    for (const ExpectedAnswer& answer : profile.answers) {
        ASSERT_EQ(answer.lines.size(), 2u) << answer.command;
        const bool varies = answer.command == "AT+CGSN" || answer.command == "AT+CCLK?" ||
                            answer.command == "AT+CSQ";
        EXPECT_EQ(answer.lines[0].rule, varies ? LineRule::kVaries : LineRule::kSame)
            << answer.command;
        EXPECT_EQ(answer.lines[1].rule, LineRule::kSame);
    }
    // The maker is taken from the AT+CGMI answer of the good runs.
    EXPECT_EQ(profile.modem.maker, "SIMCOM_Ltd");
    // A third unit is the same as the profile.
    EXPECT_TRUE(CompareSettings(profile,
                                unit("868345037311112", "24/06/01,08:00:00+04", "9,0").settings_log)
                    .differences.empty());
}

// A command that is in the log but not in the profile is reported as kExtra and does not make the
// check fail.
TEST(SettingsCheckTest, AnOlderFirmwaresExtraCommandsAreShownAsExtraNotAsFailures) {
    // A Quectel M95 on its newer firmware made the profile; a log mailed from an older one
    // was made with a query file that also asked the GPRS class and CLIR.
    const auto common = std::vector<std::pair<std::string, std::string>>{
        {"AT+CGMR", "\r\nRevision: M95FAR02A08\r\n\r\nOK\r\n"},
        {"AT+CSCA?", "\r\n+CSCA: \"+447785016005\",145\r\n\r\nOK\r\n"}};
    const Profile profile = MakeProfile("m95", {GoodRun(Section(common))});
    auto older = common;
    // One extra query goes between the two shared commands and another at the end, so extras are
    // found wherever they fall and are listed in the log's order.
    older.insert(older.begin() + 1, {"AT+CGCLASS?", "\r\n+CGCLASS: \"B\"\r\n\r\nOK\r\n"});
    older.push_back({"AT+CLIR?", "\r\n+CLIR: 0,2\r\n\r\nOK\r\n"});
    const SettingsCheck check = CompareSettings(profile, Section(older));
    ASSERT_EQ(check.differences.size(), 2u);
    EXPECT_EQ(check.differences[0].kind, DifferenceKind::kExtra);
    EXPECT_EQ(check.differences[0].command, "AT+CGCLASS?");
    EXPECT_EQ(check.differences[1].command, "AT+CLIR?");
    EXPECT_FALSE(Failed(check));
    // The line is the command, two spaces, then the reason.
    EXPECT_EQ(DifferenceLine(check.differences[1]), "AT+CLIR?  extra: not in the profile");
}

// A profile command with no answer in the log is kMissing and fails; its line shows the expected
// lines joined by " | ".
TEST(SettingsCheckTest, AMissingAnswerAndAnUnechoedSectionFail) {
    const Profile profile =
        MakeProfile("g450", {GoodRun(Section({{"AT+IFC?", "\r\n+IFC: 2,2\r\n\r\nOK\r\n"},
                                              {"AT+IPR?", "\r\n+IPR: 0\r\n\r\nOK\r\n"}}))});
    const SettingsCheck missing =
        CompareSettings(profile, Section({{"AT+IFC?", "\r\n+IFC: 2,2\r\n\r\nOK\r\n"}}));
    ASSERT_EQ(missing.differences.size(), 1u);
    EXPECT_EQ(missing.differences[0].kind, DifferenceKind::kMissing);
    EXPECT_EQ(DifferenceLine(missing.differences[0]),
              "AT+IPR?  expected +IPR: 0 | OK, got no answer");
    EXPECT_TRUE(Failed(missing));
    // A u-blox SARA-G450 with echo off: its answers come with no command before them.
    const SettingsCheck unechoed =
        CompareSettings(profile, "\r\n+IFC: 2,2\r\n\r\nOK\r\n\r\n+IPR: 0\r\n\r\nOK\r\n");
    // Answers with no echoed command at all yield a single kUnechoed difference, not one kMissing
    // per command, and the check fails.
    ASSERT_EQ(unechoed.differences.size(), 1u);
    EXPECT_EQ(unechoed.differences[0].kind, DifferenceKind::kUnechoed);
    EXPECT_TRUE(Failed(unechoed));
}

// Commands are paired by name, not by position, and the first log's order leads. "* " marks a
// command whose answers differ, "<" and ">" lines belong to the first and second log, unmarked
// lines are shared, and a command found only in the second log is appended with all its lines
// under ">".
TEST(SettingsCheckTest, TwoLogsAreAlignedCommandByCommand) {
    const std::string first =
        Section({{"AT+CSCA?", "\r\n+CSCA: \"+447785016005\",145\r\n\r\nOK\r\n"},
                 {"AT+IPR?", "\r\n+IPR: 0\r\n\r\nOK\r\n"}});
    const std::string second =
        Section({{"AT+IPR?", "\r\n+IPR: 0\r\n\r\nOK\r\n"},
                 {"AT+CSCA?", "\r\n+CSCA: \"+447958879879\",145\r\n\r\nOK\r\n"},
                 {"AT+CGCLASS?", "\r\n+CGCLASS: \"B\"\r\n\r\nOK\r\n"}});
    EXPECT_EQ(AlignedText(AlignSettings(first, second)),
              "* AT+CSCA?\n"
              "    < +CSCA: \"+447785016005\",145\n"
              "    > +CSCA: \"+447958879879\",145\n"
              "      OK\n"
              "  AT+IPR?\n"
              "      +IPR: 0\n"
              "      OK\n"
              "* AT+CGCLASS?  (only in the second log)\n"
              "    > +CGCLASS: \"B\"\n"
              "    > OK\n");
}

}  // namespace
}  // namespace modemdiag::profile
