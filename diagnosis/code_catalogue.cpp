// Every error code with the causes its diagnosis tells apart, and the guide's table made of them.
#include "diagnosis/diagnosis.h"

namespace modemdiag::diagnosis {

const std::vector<CodeCauses>& CodeCatalogue() {
    static const std::vector<CodeCauses> catalogue = {
        {"0010",
         "Check Modem",
         "no \"OK\" with the maker's name within 3 s",
         {"no reply to the identity query", "another maker's modem answered (named)",
          "the identity reply cut short", "the query refused (+CME ERROR decoded)",
          "the port is the modem's GPS or diagnostics port (udev)"},
         "ends"},
        {"0020",
         "SIM Detection",
         "the SIM did not report \"READY\" within 5 s",
         {"SIM locked with its PIN (+CPIN: SIM PIN)", "SIM blocked, PUK needed (+CPIN: SIM PUK)",
          "SIM missing or not seated (+CME ERROR: 10, +CPIN: NOT READY)",
          "SIM failure or wrong SIM (+CME ERROR: 13, 15)", "no answer"},
         "ends"},
        {"0031",
         "Registration",
         "not registered on the home network within 30 s",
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
         "Signal Strength",
         "no known signal value above 10 within 10 s",
         {"signal too weak (best value and dBm named)",
          "signal never known (99 in every answer, their number named): antenna, coverage",
          "no signal reply"},
         "ends"},
        {"0040",
         "Short Message",
         "the SMS did not come back within 30 s",
         {"refused (+CMS ERROR decoded)", "sent but not received back: network",
          "the number typed is not the SIM's own (when the modem reports it)", "never sent"},
         "goes on"},
        {"0051",
         "CSD",
         "the DUT's carrier detect was on before the call",
         {"DCD not following the carrier (AT&C1)", "a call still held", "cable ties DCD on"},
         "halts: press Stop"},
        {"0052",
         "CSD",
         "no RING at the DUT within 50 s of the CD's dialling",
         {"wrong number typed", "no data-call service on a SIM", "the CD's SIM or signal"},
         "goes on"},
        {"0053",
         "CSD",
         "the DUT rang but the call did not connect",
         {"NO CARRIER, BUSY or ERROR after answering (named)", "bearer settings differ",
          "no data-call service"},
         "goes on"},
        {"0055",
         "Data transfer",
         "the text sent through the call did not come back within 15 s",
         {"flow control or data settings", "line quality"},
         "goes on"},
        {"0056",
         "CSD",
         "carrier detect off after CONNECT",
         {"DCD not following the carrier (AT&C1)", "cable without the DCD wire"},
         "halts: press Stop"},
        {"0061",
         "GPRS",
         "the dial-up did not connect",
         {"the dial-up output's last words (quoted)", "attach refused (+CME ERROR decoded)",
          "APN, dial-up entry, packet-data service"},
         "goes on"},
        {"0062",
         "GPRS",
         "no ping answer, neither from your address nor from the default host",
         {"the link carried no traffic (ping's summary quoted)", "APN, operator's data service"},
         "goes on"},
        {"0063",
         "GPRS",
         "your ping address did not answer, the default host did",
         {"the address typed is wrong or does not answer pings"},
         "goes on"},
        {"0070",
         "Modem Settings",
         "the settings query did not end with \"+CLIP: 1\" within 30 s",
         {"caller-number service not provided (+CLIP: 0,0)", "presentation off (+CLIP: 0)",
          "no answer to AT+CLIP?", "the query lines that got ERROR (listed)"},
         "ends"},
    };
    return catalogue;
}

std::string StepOfCode(std::string_view code) {
    for (const CodeCauses& entry : CodeCatalogue()) {
        if (code == entry.code) return entry.step;
    }
    return {};
}

std::string GuideTable() {
    std::string table =
        "| Code | Step | What happened | Possible causes | Run |\n|---|---|---|---|---|\n";
    for (const CodeCauses& entry : CodeCatalogue()) {
        std::string causes;
        for (const char* cause : entry.causes)
            causes += (causes.empty() ? "" : "; ") + std::string(cause);
        table += std::string("| ") + entry.code + " | " + entry.step + " | " + entry.happened +
                 " | " + causes + " | " + entry.then + " |\n";
    }
    return table;
}

}  // namespace modemdiag::diagnosis
