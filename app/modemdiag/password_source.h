// Where the GPRS password comes from without a command line that every user of the machine can
// read: a file only its owner may read, or the environment.
#pragma once

#include <string>

namespace modemdiag::app {

// The password's first line from `path`: its end of line taken off, the rest of the file ignored.
// False with `error` set to one line naming the file when it cannot be read, or when users
// other than its owner may read it (the mode is named, with the way to mend it).
bool ReadPasswordFile(const std::string& path, std::string* password, std::string* error);

}  // namespace modemdiag::app
