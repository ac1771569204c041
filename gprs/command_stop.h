// Ending the console commands of a run from outside the wait that runs them: the stop request
// of a signal handler, and the end of the run's background commands.
#pragma once

#include <sys/types.h>

namespace modemdiag {

// Ends the command the runner waits for at once (politely first) and every command started in
// the background that is still running. Stays requested until ClearCommandStop, so a command
// started after the request ends at once too. Async-signal-safe: a signal handler may call it.
void RequestCommandStop() noexcept;
void ClearCommandStop() noexcept;
bool CommandStopRequested() noexcept;

// A descriptor that becomes readable on a stop request, for a wait's poll; -1 before the first
// call makes it.
int CommandStopDescriptor();

// The process groups of background commands, ended by a stop request or by EndStartedCommands.
void RememberStartedGroup(pid_t group) noexcept;
// Sends SIGTERM to every remembered group that still has a process, and forgets them all.
void EndStartedCommands() noexcept;

}  // namespace modemdiag
