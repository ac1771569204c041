// The operator's user name and password for pppd, in a file that only this user can read,
// so that they never appear on a command line where any user's ps would show them.
#pragma once

#include <string>
#include <string_view>

namespace modemdiag {

class DialOptionsFile {
public:
    // Writes `user` and `password` as pppd options into a new file of mode 0600 in the
    // temporary folder ($TMPDIR or /tmp). Empty values are left out. A `chat_script` adds the
    // connect option that runs it (the shipped entry read from outside /etc).
    DialOptionsFile(std::string_view user, std::string_view password,
                    std::string_view chat_script = {});
    // The file goes with the dial-up: pppd has read it by the time it returns.
    ~DialOptionsFile();
    DialOptionsFile(const DialOptionsFile&) = delete;
    DialOptionsFile& operator=(const DialOptionsFile&) = delete;

    // Empty when the file could not be written; Problem() then says why.
    const std::string& Path() const { return path_; }
    const std::string& Problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
};

// One pppd option with a quoted value: the value's backslashes and quotation marks escaped.
std::string QuotedOption(std::string_view name, std::string_view value);

}  // namespace modemdiag
