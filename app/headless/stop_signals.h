// The signals that end a headless run: each is turned into a byte on a pipe that the event loop
// watches, so the run stops between two events, never inside one.
#pragma once

#include <csignal>

namespace modemdiag::app {

// SIGINT, SIGTERM and SIGHUP (the terminal that started the run went away) ask for a stop;
// SIGQUIT asks for a stop and then for the signal's own end. SIGPIPE and SIGXFSZ are caught and
// forgotten: output that nobody reads any more, or a file that reaches the file size limit,
// never ends a run; the write just fails, and a log that fails so is reported and cut back.
// Handlers, not "ignore", so that the programs a run starts get the usual dispositions.
class StopSignals {
public:
    StopSignals();   // installs the handlers; one instance at a time
    ~StopSignals();  // puts the previous handlers back
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The end the loop watches; readable when a signal came.
    int fd() const;
    // Empties the pipe: true when a stop was asked for since the last call.
    bool TakeStopRequest();
    // Whether SIGQUIT came; the program raises it again once its log is written.
    bool QuitRequested() const;
    // Ends the program by SIGQUIT with the default action (a core dump where allowed).
    static void RaiseQuit();
};

}  // namespace modemdiag::app
