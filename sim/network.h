// A simulated mobile network that carries circuit-switched data calls between the modems
// attached to it, each under its own number, with the delays of a real bearer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "sim/one_shots.h"

namespace modemdiag::sim {

// What the network tells an attached modem about its call.
class Subscriber {
public:
    virtual ~Subscriber() = default;
    virtual void Alert(const std::string& caller) = 0;  // an incoming data call
    virtual void Connect() = 0;                         // the call it made or answered is up
    virtual void Release() = 0;                         // the far end hung up, gave up or refused
    virtual void Carry(const std::string& bytes) = 0;   // data from the far end
};

class Network {
public:
    // Each byte of a call, and the news of a hang-up, take `transit` to reach the far end.
    explicit Network(EventLoop& loop, Millis transit = kTransit);
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // The first subscriber attached under a number takes its calls.
    void Attach(const std::string& number, Subscriber& subscriber);
    // Leaves the network; a call it was in is released at the far end.
    void Detach(Subscriber& subscriber);

    // Places a data call; false when nobody else answers to the number or the called one is busy.
    bool Dial(Subscriber& caller, const std::string& number);
    // Takes the call that alerts `callee`; both ends are connected after the bearer is set up.
    void Answer(Subscriber& callee);
    // Ends the call `party` is in, whatever its state; the far end learns it after the transit.
    void HangUp(Subscriber& party);
    // Data into a connected call; dropped otherwise.
    void Send(Subscriber& from, const std::string& bytes);

    static constexpr Millis kTransit{1200};
    static constexpr Millis kSetupTime{2000};    // from the dial to the alert at the far end
    static constexpr Millis kConnectTime{2000};  // from the answer to CONNECT at both ends

private:
    struct Entry {
        std::string number;
        Subscriber* subscriber;
    };
    struct Call {
        std::uint64_t id;
        Subscriber* caller;
        Subscriber* callee;
        bool answered;
        bool connected;
    };

    Call* CallOf(const Subscriber& party);
    Call* CallById(std::uint64_t id);
    Subscriber* FarEnd(const Call& call, const Subscriber& party) const;
    void Remove(std::uint64_t id);

    OneShots timers_;
    Millis transit_;
    std::vector<Entry> entries_;
    std::vector<Call> calls_;
    std::uint64_t next_id_ = 1;
};

}  // namespace modemdiag::sim
