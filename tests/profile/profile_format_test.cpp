// The profile's file: read back as written, operator's edits taken, faults refused by line.
#include <gtest/gtest.h>

#include "profile/profile.h"

namespace modemdiag::profile {
namespace {

TEST(ProfileFormatTest, AProfileReadsBackAsItWasWritten) {
    Profile written{
        "sim800l-good",
        {"SIMCOM_Ltd", "SIMCOM_SIM800L", "Revision:1418B04SIM800L24"},
        {{"AT+CSCA?",
          false,
          {{LineRule::kSame, "+CSCA: \"+447785016005\",145"}, {LineRule::kSame, "OK"}}},
         {"AT+CGSN", false, {{LineRule::kVaries, {}}, {LineRule::kSame, "OK"}}},
         {"AT+CCLK?", false, {{LineRule::kPattern, "+CCLK: \"*\""}, {LineRule::kSame, "OK"}}},
         {"AT+CPMS?", true, {}}}};
    Profile read;
    std::string error;
    ASSERT_TRUE(ParseProfile(ProfileText(written), &read, &error)) << error;
    EXPECT_EQ(ProfileText(read), ProfileText(written));
    EXPECT_EQ(read.modem.model, "SIMCOM_SIM800L");
    ASSERT_EQ(read.answers.size(), 4u);
    EXPECT_TRUE(read.answers[3].any_lines);
    EXPECT_EQ(read.answers[2].lines[0].rule, LineRule::kPattern);
}

TEST(ProfileFormatTest, AnEditedFileWithCommentsTabsAndCrLfIsTaken) {
    const std::string text =
        "# edited by hand\r\nprofile m95\r\nmaker Quectel_Ltd\r\n\r\nAT+IPR?\r\n\t"
        "pattern +IPR: *\r\n  same OK\r\n";
    Profile read;
    std::string error;
    ASSERT_TRUE(ParseProfile(text, &read, &error)) << error;
    EXPECT_EQ(read.name, "m95");
    EXPECT_EQ(read.modem.maker, "Quectel_Ltd");
    EXPECT_TRUE(read.modem.firmware.empty());
    ASSERT_EQ(read.answers.size(), 1u);
    EXPECT_TRUE(LineMatches(read.answers[0].lines[0], "+IPR: 115200"));
    EXPECT_FALSE(LineMatches(read.answers[0].lines[0], "+IFC: 2,2"));
}

TEST(ProfileFormatTest, AFaultIsRefusedWithItsLineNumber) {
    struct Case {
        const char* text;
        const char* error_start;
    };
    const Case cases[] = {
        {"profile a\n  same OK\n", "2: an answer line before any command"},
        {"profile a\n\nATE?\n  same 1\n  equal OK\n", "5: expected same TEXT"},
        {"ATI\n  same SIM800 R14.18\nmaker SIMCOM_Ltd\n", "3: maker comes after"},
        {"ATI\n  varies all\n  same OK\n", "3: a line after \"varies all\""},
        {"ATI\n  same OK\n  varies all\n", "3: \"varies all\" after lines"},
        {"AT+CSQ\n  varies\nAT+CSQ\n  varies\n", "3: the command AT+CSQ comes twice"},
        {"# ok\nmodle KL-510\n", "2: expected a command"},
    };
    for (const Case& c : cases) {
        Profile read;
        std::string error;
        EXPECT_FALSE(ParseProfile(c.text, &read, &error)) << c.text;
        EXPECT_TRUE(error.starts_with(c.error_start)) << c.text << " -> " << error;
    }
}

TEST(ProfileFormatTest, PatternsMatchAsGlobs) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"+CCLK: \"24/05/21,14:03:07+08\"", "+CCLK: \"*\"", true},
        {"+CSQ: 17,99", "+CSQ: ??,99", true},
        {"+CSQ: 7,99", "+CSQ: ??,99", false},
        {"+IPR: 0", "+IPR: 0*", true},
        {"", "*", true},
        {"OK", "", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesPattern(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
    }
}

TEST(ProfileFormatTest, OnlyPlainFileNamesAreProfileNames) {
    for (const char* good : {"sim800l", "EC25-EU_1.2"}) EXPECT_TRUE(ValidProfileName(good));
    for (const char* bad : {"", ".hidden", "../x", "a/b", "a b", "x\n"}) {
        EXPECT_FALSE(ValidProfileName(bad)) << bad;
    }
}

}  // namespace
}  // namespace modemdiag::profile
