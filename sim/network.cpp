/*
 * Keeps the attached subscribers, each with a number, and the calls between them, and moves each
 * call on by the event loop's timers. Dial records the call and alerts the callee after
 * kSetupTime. Answer connects both ends after kConnectTime. HangUp removes the call at once but
 * tells the far end only after the transit. Timers hold call ids rather than pointers and look the
 * call up again when they fire, so a call ended meanwhile makes them do nothing.
 */
#include "sim/network.h"

#include <algorithm>

#include "sim/numbers.h"

namespace modemdiag::sim {

Network::Network(EventLoop& loop, Millis transit) : timers_(loop), transit_(transit) {}

void Network::Attach(const std::string& number, Subscriber& subscriber) {
    // Duplicate numbers are accepted; Dial's search stops at the earliest entry, so a later
    // subscriber under the same number is never called.
    entries_.push_back({number, &subscriber});
}

void Network::Detach(Subscriber& subscriber) {
    // The hang-up comes before the erase, while the entry is still there, so the far end still
    // learns of the call's end.
    HangUp(subscriber);
    std::erase_if(entries_, [&](const Entry& entry) { return entry.subscriber == &subscriber; });
}

bool Network::Dial(Subscriber& caller, const std::string& number) {
    const auto called = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.subscriber != &caller && SameNumber(entry.number, number);
    });
    // A party in any call, even one still alerting, is busy whether it calls or is called.
    if (called == entries_.end() || CallOf(caller) != nullptr ||
        CallOf(*called->subscriber) != nullptr)
        return false;
    const std::uint64_t id = next_id_++;
    calls_.push_back({id, &caller, called->subscriber, false, false});
    const std::string caller_number = std::find_if(entries_.begin(), entries_.end(), [&](auto& e) {
                                          return e.subscriber == &caller;
                                      })->number;
    timers_.After(kSetupTime, [this, id, caller_number] {
        if (Call* call = CallById(id)) call->callee->Alert(caller_number);
    });
    return true;
}

void Network::Answer(Subscriber& callee) {
    Call* call = CallOf(callee);
    // Only the called party may answer, and only once, so a repeated Answer cannot schedule a
    // second connect.
    if (call == nullptr || call->callee != &callee || call->answered) return;
    call->answered = true;
    timers_.After(kConnectTime, [this, id = call->id] {
        Call* up = CallById(id);
        if (up == nullptr) return;
        up->connected = true;
        Subscriber* caller = up->caller;
        Subscriber* answerer = up->callee;
        caller->Connect();  // may hang up at once, which removes the call
        if (CallById(id) != nullptr) answerer->Connect();
    });
}

void Network::HangUp(Subscriber& party) {
    Call* call = CallOf(party);
    if (call == nullptr) return;
    Subscriber* far_end = FarEnd(*call, party);
    // With the call gone, Send from either end is dropped from now on, and bytes already in flight
    // are lost because their timers find no call.
    Remove(call->id);
    // The far end may leave the network before the news arrives.
    timers_.After(transit_, [this, far_end] {
        const bool attached = std::any_of(entries_.begin(), entries_.end(),
                                          [&](const Entry& e) { return e.subscriber == far_end; });
        if (attached) far_end->Release();
    });
}

void Network::Send(Subscriber& from, const std::string& bytes) {
    Call* call = CallOf(from);
    if (call == nullptr || !call->connected || bytes.empty()) return;
    Subscriber* far_end = FarEnd(*call, from);
    timers_.After(transit_, [this, id = call->id, far_end, bytes] {
        if (CallById(id) != nullptr) far_end->Carry(bytes);
    });
}

Network::Call* Network::CallOf(const Subscriber& party) {
    const auto it = std::find_if(calls_.begin(), calls_.end(), [&](const Call& call) {
        return call.caller == &party || call.callee == &party;
    });
    // The pointer is into calls_ and lasts only until that vector changes, which is why the timers
    // keep ids.
    return it != calls_.end() ? &*it : nullptr;
}

Network::Call* Network::CallById(std::uint64_t id) {
    const auto it =
        std::find_if(calls_.begin(), calls_.end(), [&](const Call& call) { return call.id == id; });
    return it != calls_.end() ? &*it : nullptr;
}

Subscriber* Network::FarEnd(const Call& call, const Subscriber& party) const {
    return call.caller == &party ? call.callee : call.caller;
}

void Network::Remove(std::uint64_t id) {
    std::erase_if(calls_, [&](const Call& call) { return call.id == id; });
}

}  // namespace modemdiag::sim
