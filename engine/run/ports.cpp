// Finding the ports of the machine for the two port lists, and opening and closing the links.
#include <optional>
#include <string>

#include "engine/mod_test.h"
#include "serial/port_directory.h"
#include "serial/port_discovery.h"

namespace modemdiag {

void modTest::FindSerialPorts() {
    ClosePorts();
    ComboBox& dut_list = form.cmbPort[0];
    ComboBox& cd_list = form.cmbPort[1];
    dut_list.Clear();
    cd_list.Clear();
    // A refresh looks for devices plugged in since: they take the next free numbers.
    if (hooks.ports != nullptr) hooks.ports->Rescan();
    // Every probe runs on the DUT's control: the window does not answer until all thirty are done.
    // Where the machine's scan knows the device, the scan is the probe and nothing is opened.
    for (std::int16_t n = kFirstProbedPort; n <= kLastProbedPort; ++n) {
        const std::optional<bool> present =
            hooks.ports != nullptr ? hooks.ports->Present(n) : std::nullopt;
        if (present ? !*present : !PortIsListed(MSComm0(), n)) continue;
        const std::string name = "COM" + std::to_string(n);
        dut_list.AddItem(name);
        cd_list.AddItem(name);
    }
    if (!dut_list.List.empty()) dut_list.ListIndex = 0;
    if (!cd_list.List.empty()) cd_list.ListIndex = 0;
    if (dut_list.List.empty()) {
        dialogs().Warning("Unable to find any availiable serial port from local machine!");
    }
    // With fewer than two ports the data call has no second modem to dial from.
    if (dut_list.List.size() < 2) {
        form.chkCSD.Value = 0;
        form.chkCSD.Enabled = false;
    } else {
        form.chkCSD.Enabled = true;
    }
}

void modTest::ApplyPortSettings(std::int16_t index) {
    if (index != 0 && index != 1) return;
    MSComm& comm = index == 0 ? MSComm0() : MSComm1();
    const clsCOMPort& settings = index == 0 ? run.DutPort : run.CdPort;
    if (comm.PortOpen()) comm.SetPortOpen(false);
    if (comm.PortOpen()) return;
    // No handling here: the first failure ends the procedure and goes to the caller.
    comm.SetCommPort(settings.PortNo);
    comm.SetHandshaking(settings.FlowControl);
    comm.SetSettings(settings.BaudRate + ",N,8,1");
    comm.SetRThreshold(1);
    comm.SetInputLen(0);
    comm.SetPortOpen(true);
}

void modTest::ClosePorts() {
    if (MSComm0().PortOpen()) MSComm0().SetPortOpen(false);
    if (MSComm1().PortOpen()) MSComm1().SetPortOpen(false);
}

}  // namespace modemdiag
