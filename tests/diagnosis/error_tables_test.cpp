// The standard texts of numbered modem errors, and the cutting of a received stream into
// command exchanges.
#include "diagnosis/error_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "diagnosis/exchanges.h"

namespace modemdiag::diagnosis {
namespace {

// A function pointer in each row lets one table cover both the CME and the CMS decoders. The rows
// include numbers in ranges that decode to a shared text, such as 600 and 400.
TEST(ErrorTablesTest, DecodesNumbersAsTheStandardWordsThem) {
    struct Case {
        const char* name;
        std::string (*decode)(int);
        int number;
        const char* text;
    };
    const Case cases[] = {
        {"CmeSimNotInserted", CmeErrorText, 10, "SIM not inserted"},
        {"CmeSimPinRequired", CmeErrorText, 11, "SIM PIN required"},
        {"CmeSimWrong", CmeErrorText, 15, "SIM wrong"},
        {"CmeEmergencyOnly", CmeErrorText, 32, "network not allowed - emergency calls only"},
        {"CmeGprsNotAllowed", CmeErrorText, 107, "GPRS services not allowed"},
        {"CmeMakersOwn", CmeErrorText, 600, "manufacturer specific error"},
        {"CmsUnassignedNumber", CmsErrorText, 1, "Unassigned (unallocated) number"},
        {"CmsNetworkRelayRange", CmsErrorText, 3, "network relay error, unspecified"},
        {"CmsScBusy", CmsErrorText, 192, "SC busy"},
        {"CmsSmscUnknown", CmsErrorText, 330, "SMSC address unknown"},
        {"CmsUnknown", CmsErrorText, 500, "unknown error"},
        {"CmsReserved", CmsErrorText, 400, "reserved error number"},
    };
    for (const Case& c : cases) {
        // Names the failing row, since every row shares a single EXPECT_EQ.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.decode(c.number), c.text);
    }
}

TEST(ExchangesTest, CutsAtEachEchoAndGivesTheStreamBack) {
    // The bytes before the first echo form an exchange with an empty command. The "ATX-looking"
    // line inside the ATI answer must stay part of that answer instead of starting a new exchange.
    const std::string stream =
        "\x7f\x13noise\r\nAT\r\r\nOK\r\nAT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n"
        "ATI\r\r\nATX-looking answer line\r\n\r\nOK\r\nAT+CLIP?\r";
    std::vector<Exchange> exchanges;
    ForEachExchange(stream, [&](const Exchange& exchange) { exchanges.push_back(exchange); });
    ASSERT_EQ(exchanges.size(), 5u);
    EXPECT_EQ(exchanges[0].command, "");
    EXPECT_EQ(exchanges[1].command, "AT");
    EXPECT_EQ(exchanges[1].answer, "\r\nOK\r\n");
    EXPECT_EQ(exchanges[2].command, "AT+CSQ");
    EXPECT_EQ(exchanges[3].answer, "\r\nATX-looking answer line\r\n\r\nOK\r\n");
    EXPECT_EQ(exchanges[4].command, "AT+CLIP?");  // echoed, never answered
    EXPECT_EQ(exchanges[4].answer, "");
    std::string joined;
    // Each exchange's echo followed by its answer must rebuild the stream byte for byte, so no
    // byte is dropped or counted twice.
    for (const Exchange& e : exchanges) joined.append(e.echo).append(e.answer);
    EXPECT_EQ(joined, stream);
    EXPECT_EQ(LastAnswerTo(stream, "AT+CSQ"), "\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
    // A command that never appears in the stream gives no value, which is different from an empty
    // answer.
    EXPECT_FALSE(LastAnswerTo(stream, "AT+CPIN?").has_value());
}

TEST(ExchangesTest, ReadsNumberedAndWordedErrorReports) {
    std::string text_form;
    // When several reports appear, the last one wins: 3 followed by 10 gives 10.
    EXPECT_EQ(LastErrorNumber("\r\n+CME ERROR: 3\r\n\r\n+CME ERROR: 10\r\n", "+CME ERROR: "), 10);
    // A worded report gives no number, and its words go into text_form when a pointer is passed.
    EXPECT_FALSE(
        LastErrorNumber("\r\n+CME ERROR: SIM failure\r\n", "+CME ERROR: ", &text_form).has_value());
    EXPECT_EQ(text_form, "SIM failure");
    // A bare ERROR, or a report under another prefix, gives no number.
    EXPECT_FALSE(LastErrorNumber("\r\nERROR\r\n", "+CMS ERROR: ").has_value());
}

}  // namespace
}  // namespace modemdiag::diagnosis
