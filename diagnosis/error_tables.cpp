/*
 * Turns the numbers of +CME ERROR and +CMS ERROR reports into texts, for the causes that MeError
 * and MessageError write in diagnosis.cpp. Two ordered maps hold the numbers that have a standard
 * text. Each lookup tries its map first; for a number not listed, it falls back to a text for the
 * range the number lies in. The maps are built at start-up and only read after that.
 */
#include "diagnosis/error_tables.h"

#include <map>

namespace modemdiag::diagnosis {

namespace {

// Mobile equipment errors: the general ones and those of packet data.
const std::map<int, const char*> kCmeErrors = {
    {0, "phone failure"},
    {1, "no connection to phone"},
    {2, "phone-adaptor link reserved"},
    {3, "operation not allowed"},
    {4, "operation not supported"},
    {5, "PH-SIM PIN required"},
    {6, "PH-FSIM PIN required"},
    {7, "PH-FSIM PUK required"},
    {10, "SIM not inserted"},
    {11, "SIM PIN required"},
    {12, "SIM PUK required"},
    {13, "SIM failure"},
    {14, "SIM busy"},
    {15, "SIM wrong"},
    {16, "incorrect password"},
    {17, "SIM PIN2 required"},
    {18, "SIM PUK2 required"},
    {20, "memory full"},
    {21, "invalid index"},
    {22, "not found"},
    {23, "memory failure"},
    {24, "text string too long"},
    {25, "invalid characters in text string"},
    {26, "dial string too long"},
    {27, "invalid characters in dial string"},
    {30, "no network service"},
    {31, "network timeout"},
    {32, "network not allowed - emergency calls only"},
    {40, "network personalization PIN required"},
    {41, "network personalization PUK required"},
    {42, "network subset personalization PIN required"},
    {43, "network subset personalization PUK required"},
    {44, "service provider personalization PIN required"},
    {45, "service provider personalization PUK required"},
    {46, "corporate personalization PIN required"},
    {47, "corporate personalization PUK required"},
    {48, "hidden key required"},
    {49, "EAP method not supported"},
    {50, "Incorrect parameters"},
    {100, "unknown"},
    {103, "Illegal MS"},
    {106, "Illegal ME"},
    {107, "GPRS services not allowed"},
    {111, "PLMN not allowed"},
    {112, "Location area not allowed"},
    {113, "Roaming not allowed in this location area"},
    {132, "service option not supported"},
    {133, "requested service option not subscribed"},
    {134, "service option temporarily out of order"},
    {148, "unspecified GPRS error"},
    {149, "PDP authentication failure"},
    {150, "invalid mobile class"},
};

// Message errors: 0-127 are the relay-protocol causes of the network, 128-255 the
// transfer-layer failure causes, 300 and up the terminal's own.
const std::map<int, const char*> kCmsErrors = {
    {1, "Unassigned (unallocated) number"},
    {8, "Operator determined barring"},
    {10, "Call barred"},
    {21, "Short message transfer rejected"},
    {27, "Destination out of service"},
    {28, "Unidentified subscriber"},
    {29, "Facility rejected"},
    {30, "Unknown subscriber"},
    {38, "Network out of order"},
    {41, "Temporary failure"},
    {42, "Congestion"},
    {47, "Resources unavailable, unspecified"},
    {50, "Requested facility not subscribed"},
    {69, "Requested facility not implemented"},
    {81, "Invalid short message transfer reference value"},
    {95, "Invalid message, unspecified"},
    {96, "Invalid mandatory information"},
    {97, "Message type non-existent or not implemented"},
    {98, "Message not compatible with short message protocol state"},
    {99, "Information element non-existent or not implemented"},
    {111, "Protocol error, unspecified"},
    {127, "Interworking, unspecified"},
    {128, "Telematic interworking not supported"},
    {129, "Short message Type 0 not supported"},
    {130, "Cannot replace short message"},
    {143, "Unspecified TP-PID error"},
    {144, "Data coding scheme (alphabet) not supported"},
    {145, "Message class not supported"},
    {159, "Unspecified TP-DCS error"},
    {160, "Command cannot be actioned"},
    {161, "Command unsupported"},
    {175, "Unspecified TP-Command error"},
    {176, "TPDU not supported"},
    {192, "SC busy"},
    {193, "No SC subscription"},
    {194, "SC system failure"},
    {195, "Invalid SME address"},
    {196, "Destination SME barred"},
    {197, "SM Rejected-Duplicate SM"},
    {198, "TP-VPF not supported"},
    {199, "TP-VP not supported"},
    {208, "SIM SMS storage full"},
    {209, "No SMS storage capability in SIM"},
    {210, "Error in MS"},
    {211, "Memory Capacity Exceeded"},
    {212, "SIM Application Toolkit Busy"},
    {213, "SIM data download error"},
    {255, "Unspecified error cause"},
    {300, "ME failure"},
    {301, "SMS service of ME reserved"},
    {302, "operation not allowed"},
    {303, "operation not supported"},
    {304, "invalid PDU mode parameter"},
    {305, "invalid text mode parameter"},
    {310, "SIM not inserted"},
    {311, "SIM PIN required"},
    {312, "PH-SIM PIN required"},
    {313, "SIM failure"},
    {314, "SIM busy"},
    {315, "SIM wrong"},
    {316, "SIM PUK required"},
    {317, "SIM PIN2 required"},
    {318, "SIM PUK2 required"},
    {320, "memory failure"},
    {321, "invalid memory index"},
    {322, "memory full"},
    {330, "SMSC address unknown"},
    {331, "no network service"},
    {332, "network timeout"},
    {340, "no +CNMA acknowledgement expected"},
    {500, "unknown error"},
};

}  // namespace

// A listed number gives its text: 10 gives "SIM not inserted" and 107 gives "GPRS services not
// allowed". Gaps in the list, such as 8 or 60, and negative numbers get the not-in-the-standard
// text; 512 and up is the makers' own range.
std::string CmeErrorText(int number) {
    // Uses find rather than operator[], since the maps are const and a miss must reach the
    // fallbacks below without adding an entry.
    if (const auto it = kCmeErrors.find(number); it != kCmeErrors.end()) return it->second;
    // The map lists nothing at 512 or above, so every such number ends here; 515, for example.
    if (number >= 512) return "manufacturer specific error";
    return "error number not in the standard";
}

// Works in the same order as CmeErrorText, using the ranges named in the comment on kCmsErrors.
// 330 is listed and gives "SMSC address unknown"; 2, in the relay range but not listed, gives the
// unspecified relay text; 200 gives the unspecified transfer text; 400 and any negative number
// give the reserved text; 600 gives the makers' own.
std::string CmsErrorText(int number) {
    if (const auto it = kCmsErrors.find(number); it != kCmsErrors.end()) return it->second;
    // Only reached for numbers the map lacks, so a listed relay cause such as 41 keeps its own
    // text.
    if (number >= 0 && number <= 127) return "network relay error, unspecified";
    if (number >= 128 && number <= 255) return "message transfer error, unspecified";
    // Unlisted numbers from 256 to 511, such as 306 or 400, fall in neither range above nor the
    // makers' range, and get the reserved text below.
    if (number >= 512) return "manufacturer specific error";
    return "reserved error number";
}

}  // namespace modemdiag::diagnosis
