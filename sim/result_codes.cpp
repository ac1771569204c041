/*
 * Turns a command's outcome into the bytes the simulated modem sends, shaped by its profile. The
 * verbose form wraps text in CR LF on both sides, and the numeric form sends digit codes ended by
 * a lone CR. Error codes are reported as names from two lookup tables or as bare numbers, and
 * unsolicited codes share the error reports' framing.
 */
#include "sim/result_codes.h"

#include <map>

namespace modemdiag::sim {

namespace {
const std::map<int, const char*> kCmeTexts = {
    {kCmeNotAllowed, "operation not allowed"},   {kCmeNotSupported, "operation not supported"},
    {kCmeSimNotInserted, "SIM not inserted"},    {kCmeSimPin, "SIM PIN required"},
    {kCmeWrongPassword, "incorrect password"},   {kCmeNoNetwork, "no network service"},
    {kCmeBadParameters, "Incorrect parameters"}, {kCmeUnknown, "unknown"},
};

const std::map<int, const char*> kCmsTexts = {
    {302, "operation not allowed"},
    {304, "invalid PDU mode parameter"},
    {305, "invalid text mode parameter"},
    {310, "SIM not inserted"},
    {311, "SIM PIN required"},
    {321, "invalid memory index"},
    {331, "no network service"},
    {500, "unknown error"},
};

// Falls back to the bare number for a code the table lacks: 303 in the +CMS table gives "303".
std::string Verbose(const std::map<int, const char*>& texts, int code) {
    const auto it = texts.find(code);
    return it != texts.end() ? it->second : std::to_string(code);
}

// Verbose framing puts CR LF before and after the text, and numeric framing keeps only the
// trailing CR LF. The reserve covers both pairs.
std::string Framed(const std::string& text, const Profile& profile) {
    std::string framed;
    framed.reserve(text.size() + 4);
    if (profile.verbose) framed += "\r\n";
    return framed.append(text).append("\r\n");
}
}  // namespace

std::string InformationText(const std::vector<std::string>& lines, const Profile& profile) {
    std::string text;
    AppendInformationText(text, lines, profile);
    return text;
}

void AppendInformationText(std::string& text, const std::vector<std::string>& lines,
                           const Profile& profile) {
    if (lines.empty()) return;
    if (profile.verbose) text += "\r\n";
    // Lines are joined by CR LF with one more at the end: {"a","b"} in verbose form gives
    // "\r\na\r\nb\r\n".
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    text += "\r\n";
}

std::string FinalResult(const Outcome& outcome, const Profile& profile) {
    const bool plain_error = profile.cmee == 0 && (outcome.kind == Outcome::kCmeError ||
                                                   outcome.kind == Outcome::kCmsError);
    // Quiet mode drops every result, errors included, before any other case is checked.
    if (profile.quiet) return {};
    if (outcome.kind == Outcome::kOk) return profile.verbose ? "\r\nOK\r\n" : "0\r";
    if (outcome.kind == Outcome::kNoCarrier) return profile.verbose ? "\r\nNO CARRIER\r\n" : "3\r";
    if (outcome.kind == Outcome::kConnect) return profile.verbose ? "\r\nCONNECT 9600\r\n" : "12\r";
    if (outcome.kind == Outcome::kPending) return {};
    // With cmee 0, both +CME and +CMS errors collapse to plain ERROR, or 4 in numeric form.
    if (plain_error) return profile.verbose ? "\r\nERROR\r\n" : "4\r";
    const bool cme = outcome.kind == Outcome::kCmeError;
    // A cmee of 2 names the error from the tables, and any other nonzero cmee sends its number.
    const std::string code = profile.cmee == 2 ? Verbose(cme ? kCmeTexts : kCmsTexts, outcome.code)
                                               : std::to_string(outcome.code);
    return Framed((cme ? "+CME ERROR: " : "+CMS ERROR: ") + code, profile);
}

std::string Unsolicited(const std::string& text, const Profile& profile) {
    return Framed(text, profile);
}

}  // namespace modemdiag::sim
