// Floods and long listings: the receive buffers stay bounded, the awaited reply that ends the
// flood is still recognised, and each section of the log keeps every byte up to its bound and
// then counts, to the byte, what it left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "diagnosis/diagnosis.h"
#include "runs/log_format.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// A buffer between receive events holds at most this much more than one event brought.
constexpr std::size_t kBound = 8192;

struct FloodCase {
    const char* name;
    const char* key;
    std::string line;  // repeated, one receive event each
    int count;
    std::string reply;  // the awaited reply, after the flood
    Label frmMain::*label;
};
const FloodCase kFloodCases[] = {
    {"UnsolicitedRegistrationWhileRegistering", "bReg", "\r\n+CREG: 2\r\n", 20000,
     "\r\n+COPS: 0,0,\"Zolv Net\"\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n", &frmMain::lblReg},
    {"RingWhileTheMessageIsAwaited", "bSMS", "\r\nRING\r\n", 20000,
     "\r\n+CMT: \"0123456789\",,\"26/12/13,03:00:00+00\"\r\nZolv test message\r\n",
     &frmMain::lblSMS},
    {"WeakSignalRepliesThenAGoodOne", "bCSQ", "\r\n+CSQ: 5,99\r\n\r\nOK\r\n", 5000,
     "\r\n+CSQ: 20,99\r\n\r\nOK\r\n", &frmMain::lblCSQ},
    {"ListingInTheSettingsQuery", "bSet", "+CMGL: 1,\"REC READ\",\"+4912345\",,\"26/12/13\"\r\n",
     1000, "\r\n+CLIP: 1,0\r\n\r\nOK\r\n", &frmMain::lblSet},
};

class FloodTest : public EngineTest, public testing::WithParamInterface<FloodCase> {};

TEST_P(FloodTest, BufferStaysBoundedAndTheReplyPasses) {
    const FloodCase& c = GetParam();
    form().btnTest.Caption = "Stop Test";
    IssueStep(c.key);
    std::size_t largest = 0;
    for (int i = 0; i < c.count; ++i) {
        ModemSends(c.line);
        largest = std::max(largest, run().DutBuffer.View().size());
    }
    EXPECT_LE(largest, kBound);
    ModemSends(c.reply);
    EXPECT_EQ((form().*c.label).Caption, "Pass");
    // The command log has every byte of the flood.
    const std::string& log = run().sCmdLog[std::string(c.key) == "bSet" ? 1 : 0];
    std::size_t copies = 0;
    for (auto at = log.find(c.line); at != std::string::npos; at = log.find(c.line, at + 1)) {
        ++copies;
    }
    EXPECT_EQ(copies, static_cast<std::size_t>(c.count));
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const FloodCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Floods, FloodTest, testing::ValuesIn(kFloodCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The settings query's log of 40 KiB ends with a passing run and the whole listing in its log.
TEST_F(FloodTest, QueryListingOfFortyKibPassesTheRun) {
    form().btnTest.Caption = "Stop Test";
    IssueStep("bSet");
    const std::string listing(40 * 1024, 'm');
    for (std::size_t at = 0; at < listing.size(); at += 512) ModemSends(listing.substr(at, 512));
    ModemSends("\r\n+CLIP: 1,0\r\n\r\nOK\r\n");
    EXPECT_EQ(form().lblStatus.Caption, "Completed");
    EXPECT_TRUE(RunEnded());
    ASSERT_EQ(home.LogFiles().size(), 1u);
    EXPECT_NE(home.Read("LogTst/" + home.LogFiles()[0]).find(listing), std::string::npos);
}

// The cooperating device's buffer is bounded the same way; its probe still passes.
TEST_F(FloodTest, CdBufferStaysBounded) {
    form().btnTest.Caption = "Stop Test";
    form().chkCSD.Value = 1;
    IssueStep("bBR");
    ModemSends("\r\nOK\r\n");
    ASSERT_EQ(run().sCurStep, "bBR1");
    std::size_t largest = 0;
    for (int i = 0; i < 5000; ++i) {
        CdSends("\r\nNO CARRIER\r\n");
        largest = std::max(largest, run().CdBuffer.View().size());
    }
    EXPECT_LE(largest, kBound);
    CdSends("\r\nOK\r\n");
    EXPECT_TRUE(run().bBR1.bPassed);
}

// A flood around the bound of a section: the step waits for its time-out under it, and the log
// written then holds the section as described.
struct SectionFloodCase {
    const char* name;
    const char* key;  // the step waiting while the modem floods
    std::string unit;
    std::int64_t past_bound;  // the bytes the section was sent, less the bound
    std::string LogSections::*section;
};
const SectionFloodCase kSectionFloodCases[] = {
    {"RegistrationStormFarPastTheBound", "bCSQ", "\r\n+CREG: 2\r\n\r\nRING\r\n", 3'000'017,
     &LogSections::at_log},
    {"RingsOneBytePastTheBound", "bCSQ", "\r\nRING\r\n", 1, &LogSections::at_log},
    {"RingsUpToTheBound", "bCSQ", "\r\nRING\r\n", 0, &LogSections::at_log},
    {"NulBytesInTheSettingsQueryPastTheBound", "bSet", std::string(7, '\0'), 65'537,
     &LogSections::settings_log},
    {"NulBytesInTheSettingsQueryBelowTheBound", "bSet", std::string(7, '\0'), -1,
     &LogSections::settings_log},
};

class SectionFloodTest : public EngineTest, public testing::WithParamInterface<SectionFloodCase> {};

TEST_P(SectionFloodTest, TheSectionKeepsItsFirstBytesAndCountsTheRest) {
    const SectionFloodCase& c = GetParam();
    form().btnTest.Caption = "Stop Test";
    IssueStep(c.key);
    const std::size_t bound = engine->hooks.log_section_bound;
    ASSERT_EQ(bound, kLogSectionBound);
    const auto length = static_cast<std::size_t>(static_cast<std::int64_t>(bound) + c.past_bound);
    std::string pattern;
    while (pattern.size() < 4096) pattern += c.unit;
    std::string sent;
    sent.reserve(length);
    while (sent.size() < length) {
        const std::string piece =
            pattern.substr(0, std::min<std::size_t>(4096, length - sent.size()));
        ModemSends(piece);
        sent += piece;
    }
    Advance(Millis{31000});  // the step's time-out writes the log
    ASSERT_TRUE(RunEnded());
    ASSERT_EQ(home.LogFiles().size(), 1u);
    LogSections sections;
    std::string error;
    ASSERT_TRUE(ReadLogSections(home.Read("LogTst/" + home.LogFiles()[0]), &sections, &error))
        << error;
    const std::string& logged = sections.*c.section;
    std::string expected = sent.substr(0, bound);
    if (c.past_bound > 0) {
        expected +=
            "\r\n[... " + std::to_string(c.past_bound) + " more bytes from the modem not kept]\r\n";
    }
    EXPECT_EQ(logged.size(), expected.size());
    EXPECT_TRUE(logged == expected) << logged.substr(std::min(logged.size(), bound - 64));
    // The step's diagnosis says that what it rests on was cut.
    const std::vector<diagnosis::Diagnosis> diagnoses = engine->diagnoses();
    ASSERT_EQ(diagnoses.size(), 1u);
    EXPECT_EQ(diagnoses[0].cause.find("cut short by a flood (" + std::to_string(c.past_bound) +
                                      " bytes left out)") != std::string::npos,
              c.past_bound > 0)
        << diagnoses[0].cause;
}

void PrintTo(const SectionFloodCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Sections, SectionFloodTest, testing::ValuesIn(kSectionFloodCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
