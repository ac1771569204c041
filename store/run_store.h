// Storing runs: one run in one transaction, a run stored twice kept once, and the runs the
// database could not take kept in the outbox until it can.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/outbox.h"
#include "store/stored_run.h"

namespace modemdiag::store {

enum class StoreOutcome { kStored, kAlreadyThere, kFailed };

// Stores the run in one transaction: all of it or nothing. A run whose id (or, for a mailed
// log, whose log's content) the database already holds is left as it is.
StoreOutcome StoreRun(Database& db, const StoredRun& run, std::string* error);

// Connects and checks that this program may store runs there; false with one line in `error`.
bool OpenForRuns(Database& db, const std::string& url, std::string* error);

struct FlushReport {
    std::size_t sent = 0;               // stored now
    std::size_t already = 0;            // the database had them: only their files went
    std::size_t waiting = 0;            // still in the outbox
    std::vector<std::string> problems;  // one line each
};

// Sends the outbox's runs, oldest first, over a connection OpenForRuns opened. Stops at the
// first failure of the connection; a run the database refuses stays and the others go on.
FlushReport FlushOutbox(Database& db, const Outbox& outbox);

struct Delivery {
    bool stored = false;      // the database has the run, now or from before
    bool kept = false;        // the run waits in the outbox
    std::size_t waiting = 0;  // the runs in the outbox afterwards
    std::string problem;      // why the database did not take it (one line); empty when it did
    std::string lost;         // the outbox could not keep it either (one line)
};

// A finished run to the database at `url`, then whatever waited in the outbox; the run goes to
// the outbox when the database is unreachable, refuses the login or fails on the way.
Delivery DeliverRun(const std::string& url, const Outbox& outbox, const StoredRun& run);

// The operator's one line about a delivery that did not reach the database; empty when it did.
std::string DeliveryLine(const Delivery& delivery, const Outbox& outbox);

}  // namespace modemdiag::store
