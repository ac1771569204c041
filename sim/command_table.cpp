// The handlers of every command the modem knows, keyed by name.
#include "sim/command.h"

namespace modemdiag::sim {

const CommandTable& Commands() {
    static const CommandTable table = [] {
        CommandTable all;
        AddBasicCommands(all);
        AddIdentityCommands(all);
        AddNetworkCommands(all);
        AddSmsCommands(all);
        AddPacketCommands(all);
        AddPortCommands(all);
        AddCallCommands(all);
        return all;
    }();
    return table;
}

}  // namespace modemdiag::sim
