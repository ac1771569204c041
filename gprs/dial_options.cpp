#include "gprs/dial_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace modemdiag {

namespace {

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) return true;
    }
    return false;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t done = ::write(fd, text.data(), text.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

}  // namespace

std::string QuotedOption(std::string_view name, std::string_view value) {
    std::string line(name);
    line += " \"";
    for (const char c : value) {
        if (c == '\\' || c == '"') line += '\\';
        line += c;
    }
    line += "\"\n";
    return line;
}

DialOptionsFile::DialOptionsFile(std::string_view user, std::string_view password,
                                 std::string_view chat_script) {
    // A line break would end the option and start another one of the operator's choosing.
    if (HasControlCharacter(user) || HasControlCharacter(password)) {
        problem_ = "The user name or the password holds a control character.";
        return;
    }
    const char* folder = std::getenv("TMPDIR");
    std::string name = (folder != nullptr && *folder != '\0' ? folder : "/tmp");
    name += "/modemdiag-dial-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkstemp makes the file with mode 0600, readable by this user alone, and never follows a
    // name that someone else put there first.
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        problem_ =
            std::string("The dial-up's options file cannot be made: ") + std::strerror(errno) + ".";
        return;
    }
    std::string options = "# modemdiag: the operator's credentials for this dial-up\n";
    if (!user.empty()) options += QuotedOption("user", user);
    if (!password.empty()) options += QuotedOption("password", password);
    // pppd hands the connect command to a shell: the path goes in single quotes, and a path that
    // holds one is not used.
    if (!chat_script.empty() && chat_script.find('\'') == std::string_view::npos) {
        options +=
            QuotedOption("connect", "/usr/sbin/chat -v -f '" + std::string(chat_script) + "'");
    }
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, options);
    const int write_error = errno;
    ::close(fd);
    if (!written) {
        ::unlink(buffer.data());
        problem_ = std::string("The dial-up's options file cannot be written: ") +
                   std::strerror(write_error) + ".";
        return;
    }
    path_ = buffer.data();
}

DialOptionsFile::~DialOptionsFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace modemdiag
