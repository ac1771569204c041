// The failures of the program's components, and running a statement that may fail on its own.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace modemdiag {

// A component member that could not do what it was asked: the number and text its users know.
struct ComponentError : std::runtime_error {
    ComponentError(int error_number, const std::string& text)
        : std::runtime_error(text), number(error_number) {}
    int number;
};

// Runs one statement of a procedure; if it fails, the procedure goes on with the next one.
template <typename Statement>
bool Attempt(Statement&& statement) try {
    std::forward<Statement>(statement)();
    return true;
} catch (const ComponentError&) {
    return false;
}

// "Error 8002: Invalid Port Number", the text of every box that reports a component failure.
inline std::string ErrorBoxText(const ComponentError& error) {
    return "Error " + std::to_string(error.number) + ": " + error.what();
}

}  // namespace modemdiag
