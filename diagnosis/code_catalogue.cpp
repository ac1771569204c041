// Every error code with the causes its diagnosis tells apart, and the guide's table made of them.
#include "diagnosis/diagnosis.h"

namespace modemdiag::diagnosis {

namespace {
// "within 30 s": how long a step waits for its reply, as the guide's table says it.
std::string Within(const StepRow& step) {
    // Says "s" where WithinTimeOut says "seconds", keeping the table's cells short; both read the
    // same TimeOutSeconds, so a time-out changed in the step table shows in the guide and in the
    // causes alike.
    return "within " + std::to_string(TimeOutSeconds(step)) + " s";
}
}  // namespace

// Built once, on the first call, and kept for the program's life, so the returned reference stays
// valid; the time-outs in its texts are read from the step table at that first call. The entries'
// order is the order of the guide table's rows.
const std::vector<CodeCauses>& CodeCatalogue() {
    // Each entry holds the code, what happened, the causes its diagnosis tells apart, and what the
    // run does next: "ends" for a step whose failure ends the run, "goes on" for one the run
    // continues after.
    static const std::vector<CodeCauses> catalogue = {
        {"0010",
         "no \"OK\" with the maker's name " + Within(Step("bAT")),
         {"no reply to the identity query", "another maker's modem answered (named)",
          "the identity reply cut short", "the query refused (+CME ERROR decoded)",
          "the port is the modem's GPS or diagnostics port (udev)"},
         "ends"},
        {"0020",
         "the SIM did not report \"READY\" " + Within(Step("bSIM")),
         {"SIM locked with its PIN (+CPIN: SIM PIN)", "SIM blocked, PUK needed (+CPIN: SIM PUK)",
          "SIM missing or not seated (+CME ERROR: 10, +CPIN: NOT READY)",
          "SIM failure or wrong SIM (+CME ERROR: 13, 15)", "no answer"},
         "ends"},
        {"0031",
         "not registered on the home network " + Within(Step("bReg")),
         {"not searching (state 0)", "still searching (state 2)", "denied (state 3)",
          "unknown (state 4)",
          "roaming (state 5): `--roaming-ok` for an IoT SIM that roams by design",
          "LTE-only modem, registered in the packet domain only (LTE access technology, or +CREG "
          "never other than 0, 2, 3): `--lte`",
          "with `--lte`, the EPS state (+CEREG)",
          "SIM missing or not seated (+CPIN: NOT READY, +CME ERROR: 10)",
          "the operator seen is named"},
         "ends"},
        {"0032",
         "no known signal value above 10 " + Within(Step("bCSQ")),
         {"signal too weak (best value and dBm named)",
          "signal never known (99 in every answer, their number named): antenna, coverage",
          "no signal reply"},
         "ends"},
        {"0040",
         "the SMS did not come back " + Within(Step("bSMS")),
         {"refused (+CMS ERROR decoded)", "sent but not received back: network",
          "the number typed is not the SIM's own (when the modem reports it)", "never sent"},
         "goes on"},
        {"0051",
         "the DUT's carrier detect was on before the call",
         {"DCD not following the carrier (AT&C1)", "a call still held", "cable ties DCD on"},
         "goes on"},  // once the call is ended
        {"0052",
         "no RING at the DUT " + Within(Step("bCSD")) + " of the CD's dialling",
         {"wrong number typed", "no data-call service on a SIM", "the CD's SIM or signal"},
         "goes on"},
        {"0053",
         "the DUT rang but the call did not connect",
         {"NO CARRIER, BUSY or ERROR after answering (named)", "bearer settings differ",
          "no data-call service"},
         "goes on"},
        {"0055",
         "the text sent through the call did not come back " + Within(Step("bData")),
         {"flow control or data settings", "line quality"},
         "goes on"},
        {"0056",
         "carrier detect off after CONNECT",
         {"DCD not following the carrier (AT&C1)", "cable without the DCD wire"},
         "goes on"},  // once the call is ended
        {"0061",
         "the dial-up did not connect",
         {"the dial-up output's last words (quoted)", "attach refused (+CME ERROR decoded)",
          "APN, dial-up entry, packet-data service"},
         "goes on"},
        {"0062",
         "no ping answer, neither from your address nor from the default host",
         {"the link carried no traffic (ping's summary quoted)", "APN, operator's data service"},
         "goes on"},
        {"0063",
         "your ping address did not answer, the default host did",
         {"the address typed is wrong or does not answer pings"},
         "goes on"},
        {"0070",
         "the settings query did not end with \"+CLIP: 1\" " + Within(Step("bSet")),
         {"caller-number service not provided (+CLIP: 0,0)", "presentation off (+CLIP: 0)",
          "no answer to AT+CLIP?", "the query lines that got ERROR (listed)"},
         "ends"},
    };
    return catalogue;
}

// The code's step comes from StepRaising and its name from the owner row of that step's panel; a
// code no step raises gets an empty name, and so an empty Step cell in GuideTable.
std::string StepOfCode(std::string_view code) {
    const StepRow* step = StepRaising(code);
    return step == nullptr ? std::string() : std::string(PanelOwner(step->panel).name);
}

std::string WithinTimeOut(const StepRow& step) {
    return "within " + std::to_string(TimeOutSeconds(step)) + " seconds";
}

// The header and separator rows come first, then one row per catalogue entry in catalogue order,
// with the causes joined into one cell by "; ". For 0063, whose only cause is "the address typed
// is wrong or does not answer pings", the cell holds that text alone, with no separator.
std::string GuideTable() {
    std::string table =
        "| Code | Step | What happened | Possible causes | Run |\n|---|---|---|---|---|\n";
    for (const CodeCauses& entry : CodeCatalogue()) {
        std::string causes;
        // The separator goes before every cause but the first, since causes is empty only before
        // the first one is added.
        for (const char* cause : entry.causes)
            causes += (causes.empty() ? "" : "; ") + std::string(cause);
        // Every cell is put in as it stands, so the catalogue's texts, backquotes included, pass
        // into the guide's markup unchanged.
        table += std::string("| ") + entry.code + " | " + StepOfCode(entry.code) + " | " +
                 entry.happened + " | " + causes + " | " + entry.then + " |\n";
    }
    return table;
}

}  // namespace modemdiag::diagnosis
