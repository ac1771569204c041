// What the headless run knows of the terminal it prints to: whether it may draw in place, how
// wide it is, and when its size changes.
#pragma once

namespace modemdiag::app {

// Whether `fd` is a terminal that moves its cursor as told: a terminal whose TERM is set and is
// not "dumb". A pipe, a file or a dumb terminal gets plain lines.
bool DrawsInPlace(int fd);

// The terminal's width in columns; 80 when it does not say.
int TerminalColumns(int fd);

// SIGWINCH as a byte on a pipe that the event loop watches; one instance at a time.
class ResizeSignal {
public:
    ResizeSignal();   // installs the handler
    ~ResizeSignal();  // puts the previous one back
    ResizeSignal(const ResizeSignal&) = delete;
    ResizeSignal& operator=(const ResizeSignal&) = delete;

    // The end the loop watches; readable when the terminal changed its size.
    int fd() const;
    // Empties the pipe: true when the size changed since the last call.
    bool TakeResize();
};

}  // namespace modemdiag::app
