// A pseudo-terminal that plays the modem's end of a serial port: programs open its slave device
// (through a symbolic link) as if it were the modem's port.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sim/modem_line.h"
#include "sim/pty/poll_loop.h"

namespace modemdiag::sim {

class PtyPort : public ModemLine {
public:
    // Creates the terminal and links its slave device at `link_path`, replacing a stale link.
    // Throws std::runtime_error when the terminal or the link cannot be made.
    PtyPort(PollLoop& loop, std::string link_path);
    ~PtyPort() override;  // removes the link
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    void Write(std::string_view bytes) override;
    // Writes what the terminal takes now, without waiting: the count taken, 0 when its buffer is
    // full. While nobody holds the port the bytes are lost, all of them.
    std::size_t Offer(std::string_view bytes);
    void SetReceiver(std::function<void(std::string)> on_receive) override;
    int ProgramRate() const override;
    void SetCarrier(bool) override {}  // a pseudo-terminal has no carrier line

    const std::string& SlaveName() const { return slave_name_; }
    int Holders() const { return holders_; }  // programs that have the port open

private:
    void OnMasterReadable();
    void OnOpenOrClose();
    void Settle();

    PollLoop& loop_;
    std::string link_path_;
    std::string slave_name_;
    int master_ = -1;
    int slave_ = -1;  // held open by us, so a closing program never hangs the terminal up
    int notify_ = -1;
    int holders_ = 0;
    std::function<void(std::string)> on_receive_;
};

}  // namespace modemdiag::sim
